// How many bytes a PNG's image data inflates to, against what its header
// declares. The PNG decoder grows its inflate buffer until the stream ends,
// so a few kilobytes of rows that go on past the picture would cost it
// gigabytes; the stream is inflated here first, into a small fixed buffer,
// and no further than the declared rows allow.
#pragma once

#include <cstdint>

enum PngRowsStatus : int32_t {
    PNG_ROWS_FIT = 0,            // the rows end within the declared size
    PNG_ROWS_PAST_HEADER = 1,    // the image data goes on past the declared rows
    PNG_ROWS_BAD_HEADER = 2,     // no depth and colour type a PNG may have
    PNG_ROWS_UNREADABLE = 3,     // the image data is no deflate stream
    PNG_ROWS_FRAMING = 4,        // a chunk has the decoder read other image data
};

// The rows with their filter bytes, interlace passes included, that the
// header declares; 0 when its depth and colour type are not a PNG's.
uint64_t gfx_png_declared_row_bytes(uint32_t width, uint32_t height, uint32_t depth, uint32_t colour_type,
                                    uint32_t interlace);

// Inflates the concatenated IDAT chunks of the PNG at bytes[0..size), whose
// header has been read (the signature and a leading IHDR), counting the
// bytes out and stopping as soon as they pass the declared rows. The work
// is bounded by the declared rows, whatever the file holds. A file with a
// chunk that has the decoder read other image data than this stream
// (Apple's CgBI, which has it read raw deflate from the first byte on, or a
// length no PNG chunk has) is refused wherever that chunk stands, before
// anything is inflated. `declared`, when not null, receives the declared
// size.
PngRowsStatus gfx_png_rows_fit(const uint8_t* bytes, uint64_t size, uint64_t* declared);
