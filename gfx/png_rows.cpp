#include "gfx/png_rows.h"

#include <zlib.h>

#include <cstring>

namespace {

uint32_t read_be32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Bits of one pixel, 0 for a combination a PNG may not have.
uint32_t bits_per_pixel(uint32_t depth, uint32_t colour_type) {
    switch (colour_type) {
        case 0:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 ? depth : 0;
        case 3:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 ? depth : 0;
        case 2:
            return depth == 8 || depth == 16 ? 3 * depth : 0;
        case 4:
            return depth == 8 || depth == 16 ? 2 * depth : 0;
        case 6:
            return depth == 8 || depth == 16 ? 4 * depth : 0;
        default:
            return 0;
    }
}

// A pass of `width` x `height` pixels: its rows, each a filter byte and the
// row's bytes; nothing at all when the pass is empty. Held at the largest
// value past 64 bits, which no header that reaches here declares.
uint64_t pass_bytes(uint64_t width, uint64_t height, uint32_t bits) {
    if (width == 0 || height == 0) return 0;
    const uint64_t row = 1 + (width * bits + 7) / 8;  // width < 2^32, bits <= 64
    return height > UINT64_MAX / row ? UINT64_MAX : height * row;
}

constexpr uint64_t kHeaderEnd = 8 + 8 + 13 + 4;  // signature, then the IHDR chunk with its CRC

// Whether a chunk, anywhere from the signature to the end of the file (past
// IEND too), has the decoder read other image data than the stream
// measured here. Two do. CgBI anywhere before IEND has it read the joined
// image data as raw deflate from its first byte, with no zlib header, so
// that it sees other blocks from the start. A length of 2^31 or more, which
// no PNG chunk has, it does not skip at all: it drops its read buffer and
// goes on reading chunks from wherever that buffer ended, in the middle of
// this one, where image data this walk never reaches may stand. A chunk
// that claims less than that but more than the file ends the walk, as it
// ends the decoder's.
bool framing_differs(const uint8_t* bytes, uint64_t size) {
    for (uint64_t at = 8; at + 8 <= size;) {
        const uint64_t length = read_be32(bytes + at);
        if (length >= (uint64_t{1} << 31) || memcmp(bytes + at + 4, "CgBI", 4) == 0) return true;
        if (length > size - at - 8) break;
        at += 8 + length + 4;
    }
    return false;
}

}  // namespace

uint64_t gfx_png_declared_row_bytes(uint32_t width, uint32_t height, uint32_t depth, uint32_t colour_type,
                                    uint32_t interlace) {
    const uint32_t bits = bits_per_pixel(depth, colour_type);
    if (bits == 0 || interlace > 1) return 0;
    const uint64_t w = width;
    const uint64_t h = height;
    if (interlace == 0) return pass_bytes(w, h, bits);
    // Adam7: the first column and row of each pass within its 8 x 8 block,
    // and the steps between them.
    static constexpr uint32_t kX0[7] = {0, 4, 0, 2, 0, 1, 0};
    static constexpr uint32_t kY0[7] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr uint32_t kDx[7] = {8, 8, 4, 4, 2, 2, 1};
    static constexpr uint32_t kDy[7] = {8, 8, 8, 4, 4, 2, 2};
    uint64_t total = 0;
    for (int32_t p = 0; p < 7; ++p) {
        const uint64_t pw = w > kX0[p] ? (w - kX0[p] + kDx[p] - 1) / kDx[p] : 0;
        const uint64_t ph = h > kY0[p] ? (h - kY0[p] + kDy[p] - 1) / kDy[p] : 0;
        const uint64_t pass = pass_bytes(pw, ph, bits);
        total = pass > UINT64_MAX - total ? UINT64_MAX : total + pass;
    }
    return total;
}

PngRowsStatus gfx_png_rows_fit(const uint8_t* bytes, uint64_t size, uint64_t* declared) {
    if (declared != nullptr) *declared = 0;
    if (bytes == nullptr || size < kHeaderEnd) return PNG_ROWS_BAD_HEADER;
    const uint8_t* const ihdr = bytes + 16;
    const uint64_t limit =
        gfx_png_declared_row_bytes(read_be32(ihdr), read_be32(ihdr + 4), ihdr[8], ihdr[9], ihdr[12]);
    if (declared != nullptr) *declared = limit;
    if (limit == 0) return PNG_ROWS_BAD_HEADER;
    if (framing_differs(bytes, size)) return PNG_ROWS_FRAMING;

    // Raw inflate after the stream's two-byte header, which the decoder
    // checks itself: how the decoder frames the data of a file with neither
    // of those chunks. Like the decoder, this holds the stream to its
    // length, not to its checksum.
    z_stream z;
    memset(&z, 0, sizeof z);
    if (inflateInit2(&z, -15) != Z_OK) return PNG_ROWS_UNREADABLE;
    uint8_t out[16384];
    uint64_t inflated = 0;
    uint64_t header_left = 2;
    PngRowsStatus status = PNG_ROWS_FIT;
    bool ended = false;
    // Every IDAT chunk up to IEND, in file order, is one stream, as the
    // decoder joins them.
    uint64_t at = kHeaderEnd;
    while (!ended && status == PNG_ROWS_FIT && at + 8 <= size) {
        const uint64_t length = read_be32(bytes + at);
        const uint8_t* const type = bytes + at + 4;
        const uint64_t begin = at + 8;
        if (memcmp(type, "IEND", 4) == 0) break;
        // A chunk that claims more than the file is read as far as it goes.
        const uint64_t end = length <= size - begin ? begin + length : size;
        if (memcmp(type, "IDAT", 4) == 0) {
            const uint64_t skipped = end - begin < header_left ? end - begin : header_left;
            header_left -= skipped;
            z.next_in = const_cast<Bytef*>(bytes + begin + skipped);
            z.avail_in = static_cast<uInt>(end - begin - skipped);  // a chunk's length has 32 bits
            while (z.avail_in > 0 && status == PNG_ROWS_FIT && !ended) {
                z.next_out = out;
                z.avail_out = sizeof out;
                const int r = inflate(&z, Z_NO_FLUSH);
                inflated += sizeof out - z.avail_out;
                if (inflated > limit) {
                    status = PNG_ROWS_PAST_HEADER;
                } else if (r == Z_STREAM_END) {
                    ended = true;
                } else if (r != Z_OK) {
                    status = PNG_ROWS_UNREADABLE;
                }
            }
        }
        if (end == size) break;
        at = end + 4;
    }
    // Output held back when the last input ran out counts too: a stream
    // cut short is the decoder's to refuse, but never one that would have
    // gone on past the rows.
    while (status == PNG_ROWS_FIT && !ended) {
        z.next_in = nullptr;
        z.avail_in = 0;
        z.next_out = out;
        z.avail_out = sizeof out;
        const int r = inflate(&z, Z_SYNC_FLUSH);
        const uint64_t produced = sizeof out - z.avail_out;
        inflated += produced;
        if (inflated > limit) status = PNG_ROWS_PAST_HEADER;
        if (produced == 0 || r != Z_OK) break;
    }
    inflateEnd(&z);
    return status;
}
