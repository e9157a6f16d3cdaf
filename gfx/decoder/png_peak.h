// The most memory decoding a PNG sprite holds at once, as its header
// predicts it. The PNG decoder keeps the inflated rows, the picture they
// filter into and, for an interlaced picture, one pass at a time besides,
// all at the header's depth: a 16-bit interlaced picture of the largest
// size the sprite limits admit, with 64 MiB of image data, holds 400 MB at
// once. The sum is known from the header,
// the file's size and its image data's length before any of it is
// allocated, so a picture too dear to decode is refused unread.
#pragma once

#include <cstdint>

// What one PNG sprite's decode may hold at once, beside the game's own
// 190 to 250 MB at a clean start: the largest pictures of 8 bits fit,
// interlaced or not, at any file size, and those of 16 bits that are not
// interlaced, but for RGBA at the 64 MiB file bound; no 16-bit interlaced
// picture of the largest size does.
constexpr uint64_t kPngDecodePeakLimit = 300000000;

// The memory of each step of the decode, in bytes, as the decoder and its
// callers hold it, and the largest of them.
struct PngDecodePeak {
    uint64_t reading;      // the file, and the joined image data
    uint64_t inflating;    // the file, the image data and the inflated rows
    uint64_t filtering;    // the file, the rows and the picture (and a pass)
    uint64_t reducing;     // the file, the 16-bit picture and its 8-bit copy
    uint64_t wrapping;     // the file, grey and alpha and SDL's RGBA surface of it
    uint64_t converting;   // the decoded surface and the sprite's RGBA copy
    uint64_t drawing;      // the RGBA copy and the raster drawn from it
    uint64_t peak;
    bool header_read;  // false for a header the decoder refuses, held at no peak
};

// The decode of the PNG at bytes[0..size) (signature and a leading IHDR
// already checked) drawn to a raster of raster_width x raster_height;
// nothing when the header is not one the decoder reads, which is refused
// for that.
PngDecodePeak gfx_png_decode_peak(const uint8_t* bytes, uint64_t size, uint32_t raster_width,
                                  uint32_t raster_height);
