#include "gfx/decoder/png_peak.h"

#include <cstring>

#include "gfx/decoder/png_rows.h"

namespace {

uint32_t read_be32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

uint64_t larger(uint64_t a, uint64_t b) { return a > b ? a : b; }

// Below this size (glibc's mmap threshold rises to it with use) a block
// is carved from the heap: all of it may be held, and growing it may copy
// it, old and new held at once for that moment. A larger one is mapped:
// only the pages written are ever held, and it grows by remapping, never
// copied.
constexpr uint64_t kMappedBlock = uint64_t{32} << 20;

// The bytes a buffer that the decoder grows by doubling from `first`,
// until `needed` are written, holds at its dearest moment: its last size,
// or only what is written once it is mapped, and the size before when
// growing from that one may have copied it.
uint64_t grown(uint64_t needed, uint64_t first) {
    uint64_t size = first > 0 ? first : 1;
    uint64_t before = 0;
    while (size < needed) {
        before = size;
        size *= 2;
    }
    const uint64_t held = size < kMappedBlock ? size : needed;
    return before > 0 && before < kMappedBlock ? held + before : held;
}

// SDL's surface records, a palette, a blit map, and what the allocator
// rounds each buffer up to: a few kilobytes, held within this.
constexpr uint64_t kBookkeeping = 64 * 1024;

// The pixels of the largest of the seven interlace passes: the last one,
// every other row, but for pictures of a row or two.
uint64_t largest_pass(uint64_t w, uint64_t h) {
    uint64_t largest = 0;
    for (int32_t p = 0; p < 7; ++p) {
        uint64_t pw = 0;
        uint64_t ph = 0;
        gfx_png_adam7_pass(w, h, p, &pw, &ph);
        largest = larger(largest, pw * ph);
    }
    return largest;
}

struct ImageData {
    uint64_t bytes;     // the IDAT chunks' data, joined
    uint64_t first;     // the first IDAT chunk's length
    bool transparency;  // a tRNS chunk, which adds an alpha channel to grey and RGB
};

// The image data as the decoder joins it: every IDAT chunk before IEND,
// each as far as the file holds it.
ImageData image_data(const uint8_t* bytes, uint64_t size) {
    ImageData d{0, 0, false};
    for (uint64_t at = 8; at + 8 <= size;) {
        const uint64_t length = read_be32(bytes + at);
        const uint8_t* const type = bytes + at + 4;
        if (memcmp(type, "IEND", 4) == 0) break;
        const uint64_t held = length < size - at - 8 ? length : size - at - 8;
        if (memcmp(type, "IDAT", 4) == 0) {
            if (d.bytes == 0) d.first = held;
            d.bytes += held;
        } else if (memcmp(type, "tRNS", 4) == 0) {
            d.transparency = true;
        }
        if (length > size - at - 8) break;
        at += 8 + length + 4;
    }
    return d;
}

}  // namespace

PngDecodePeak gfx_png_decode_peak(const uint8_t* bytes, uint64_t size, uint32_t raster_width,
                                  uint32_t raster_height) {
    PngDecodePeak p{};
    if (bytes == nullptr || size < 8 + 8 + 13) return p;
    const uint8_t* const ihdr = bytes + 16;
    const uint64_t w = read_be32(ihdr);
    const uint64_t h = read_be32(ihdr + 4);
    const uint32_t depth = ihdr[8];
    const uint32_t colour = ihdr[9];
    const uint32_t interlace = ihdr[12];
    const uint64_t rows = gfx_png_declared_row_bytes(static_cast<uint32_t>(w), static_cast<uint32_t>(h), depth,
                                                     colour, interlace);
    // The decoder reads no picture past 2^24 pixels a side.
    if (rows == 0 || rows == UINT64_MAX || w == 0 || h == 0 || w > (1u << 24) || h > (1u << 24)) return p;
    const ImageData data = image_data(bytes, size);
    p.header_read = true;

    // The channels the decoder inflates and filters, and those of the
    // picture it gives: a palette stays one index a pixel (SDL asks for
    // the palette beside it), grey and RGB gain alpha with tRNS. Depths
    // below 8 come out a byte a channel, 16 two.
    const uint64_t channels = colour == 3 ? 1 : (colour & 2 ? 3 : 1) + (colour & 4 ? 1 : 0);
    const uint64_t out_channels = colour != 3 && data.transparency && (channels & 1) != 0 ? channels + 1 : channels;
    const uint64_t sample = depth == 16 ? 2 : 1;
    const uint64_t picture = w * h * out_channels * sample;
    // Its first guess at the inflated size, which it doubles as the rows
    // outgrow it: exactly the rows of a picture that is not interlaced.
    const uint64_t guess = h * ((w * depth + 7) / 8 * channels + 1);
    // An interlaced picture is filtered one pass at a time into a buffer
    // of that pass, and copied pixel by pixel into the whole.
    const uint64_t pass = interlace == 1 ? largest_pass(w, h) * out_channels * sample : 0;
    // 16-bit pictures are cut to 8 bits into a new buffer.
    const uint64_t decoded = w * h * out_channels;
    // SDL wraps the decoded pixels as a surface, but grey with alpha,
    // which it copies into a new RGBA one and then lets go; the sprite's
    // RGBA copy of the surface is another, and the raster drawn from that
    // the last.
    const uint64_t rgba = h * ((w * 4 + 15) / 16 * 16);
    const bool copied = out_channels == 2;
    const uint64_t surface = copied ? rgba : decoded;
    const uint64_t raster = static_cast<uint64_t>(raster_width) * raster_height * 4;

    // Two rows of filter workspace beside each picture it filters.
    const uint64_t workspace = 2 * ((w * channels * depth + 7) / 8);
    const uint64_t file = size;
    const uint64_t image = grown(data.bytes, data.first > 4096 ? data.first : 4096);
    const uint64_t inflated = grown(rows, guess);
    p.reading = file + image;
    p.inflating = file + image + inflated;
    p.filtering = file + inflated + picture + pass + workspace;
    p.reducing = depth == 16 ? file + picture + decoded : 0;
    p.wrapping = copied ? file + decoded + rgba : 0;
    // The file is given back once the decoder returns.
    p.converting = surface + rgba;
    p.drawing = rgba + raster;
    p.peak = larger(larger(larger(p.reading, p.inflating), larger(p.filtering, p.reducing)),
                    larger(larger(p.wrapping, p.converting), p.drawing)) +
             kBookkeeping;
    return p;
}
