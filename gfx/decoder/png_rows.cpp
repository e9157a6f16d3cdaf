#include "gfx/decoder/png_rows.h"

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

// The block work any picture may spend, and the bytes of declared rows
// that earn one unit more: 1024 fixed blocks (2.4 ms of the decoder's
// time) and one fixed block per 256 bytes of rows. Real encoders write few
// blocks: the packaged art, written by rsvg-convert through libpng and
// zlib, is one block for each of its small sprites and a block per 73 KB
// of rows or more for the larger (the 2508 x 2508 pasture tile 257 blocks
// for 18.9 MB), and spends at most 0.7% of its budget; zlib at its default memory writes one per 14 KB or
// more at any level. Only zlib at its least memory (memLevel 1) comes
// near: the pasture tile's rows at level 1 spend 66% of their budget,
// grainy rows 61% (a block per 260 bytes). At the largest rows the sprite
// limits admit (16777216 pixels of 64 bits, 134 MB) the budget is half a
// million fixed blocks, about 1.2 s of the decoder's inflate, beside the
// 4 to 5 s it takes to decode such a picture at all; at the 64 MiB file
// bound, 394 thousand fixed blocks before 101 MB of 16-bit RGB rows add
// 0.8 s to their 4.3 s.
constexpr uint64_t kBaseBlockWork = 1024 * kPngFixedBlockWork;
constexpr uint64_t kRowBytesPerBlockWork = 256 / kPngFixedBlockWork;

// One inflate of the rows check, with what it has found so far.
struct Inflation {
    z_stream z;
    PngRowsCount* count = nullptr;
    uint64_t limit = 0;
    // Where the block being read began, and how far inflate has read, in
    // bits of the deflate data.
    uint64_t block_start = 0;
    uint64_t read_bits = 0;
    int32_t stop = 0;  // where inflate last stopped: 128 between blocks, 256 after a header
    PngRowsStatus status = PNG_ROWS_FIT;
    bool ended = false;
};

// A block header of this many bits. A fixed block's is its three type
// bits; a stored block's runs on to the next byte and its two lengths
// (35 to 42 bits, ending on a byte); a dynamic one's, with the code
// lengths zlib accepts (complete codes, or one code of one bit), never
// has fewer than 43: 17 bits of counts, at least five code length codes
// of three bits each, and a complete code of the rows' symbols spelled
// out in them.
void count_block(Inflation* f, uint64_t header_bits, uint32_t bits_left) {
    PngRowsCount& c = *f->count;
    uint64_t work = 0;
    if (header_bits == 3) {
        c.fixed_blocks += 1;
        work = kPngFixedBlockWork;
    } else if (header_bits >= 35 && header_bits <= 42 && bits_left == 0) {
        c.stored_blocks += 1;
        work = kPngStoredBlockWork;
    } else {
        c.dynamic_blocks += 1;
        work = kPngDynamicBlockWork + header_bits / kPngDynamicHeaderBitsPerWork;
    }
    c.work += work;
    if (c.work > c.budget) f->status = PNG_ROWS_BLOCK_WORK;
}

// One call of inflate into a small buffer that is thrown away, stopping at
// every block's start and at the end of its header (Z_TREES), so that each
// block is counted as it begins, before any of its work is done. False
// when inflate refused the data or could go no further: a call that
// decodes a header from bits it already holds takes no byte and gives
// none, which inflate reports as no progress, but it has read on; so does
// one that ends an empty stored block. One that takes a byte into the bits
// it holds has moved on too, though no bit of it is used yet.
bool inflate_step(Inflation* f) {
    uint8_t out[16384];
    z_stream& z = f->z;
    z.next_out = out;
    z.avail_out = sizeof out;
    const uLong taken = z.total_in;
    const int r = inflate(&z, Z_TREES);
    PngRowsCount& c = *f->count;
    const uint64_t produced = sizeof out - z.avail_out;
    c.inflated += produced;
    // The bits read so far: every byte taken but the bits of the last ones
    // that inflate holds unused.
    const uint32_t unused = static_cast<uint32_t>(z.data_type) & 63;
    const uint64_t at = static_cast<uint64_t>(z.total_in) * 8 - unused;
    const int32_t stop = z.data_type & (128 | 256);
    const bool moved = produced > 0 || z.total_in != taken || at != f->read_bits || stop != f->stop;
    f->read_bits = at;
    f->stop = stop;
    if (c.inflated > f->limit) {
        f->status = PNG_ROWS_PAST_HEADER;
        return false;
    }
    if (r == Z_STREAM_END) {
        f->ended = true;
        return true;
    }
    if (r != Z_OK && r != Z_BUF_ERROR) return false;
    if ((z.data_type & 128) != 0) {
        f->block_start = at;
    } else if ((z.data_type & 256) != 0) {
        count_block(f, at - f->block_start, unused);
    }
    return moved;
}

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

void gfx_png_adam7_pass(uint64_t width, uint64_t height, int32_t pass, uint64_t* pass_width,
                        uint64_t* pass_height) {
    static constexpr uint32_t kX0[7] = {0, 4, 0, 2, 0, 1, 0};
    static constexpr uint32_t kY0[7] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr uint32_t kDx[7] = {8, 8, 4, 4, 2, 2, 1};
    static constexpr uint32_t kDy[7] = {8, 8, 8, 4, 4, 2, 2};
    *pass_width = width > kX0[pass] ? (width - kX0[pass] + kDx[pass] - 1) / kDx[pass] : 0;
    *pass_height = height > kY0[pass] ? (height - kY0[pass] + kDy[pass] - 1) / kDy[pass] : 0;
}

uint64_t gfx_png_declared_row_bytes(uint32_t width, uint32_t height, uint32_t depth, uint32_t colour_type,
                                    uint32_t interlace) {
    const uint32_t bits = bits_per_pixel(depth, colour_type);
    if (bits == 0 || interlace > 1) return 0;
    const uint64_t w = width;
    const uint64_t h = height;
    if (interlace == 0) return pass_bytes(w, h, bits);
    uint64_t total = 0;
    for (int32_t p = 0; p < 7; ++p) {
        uint64_t pw = 0;
        uint64_t ph = 0;
        gfx_png_adam7_pass(w, h, p, &pw, &ph);
        const uint64_t pass = pass_bytes(pw, ph, bits);
        total = pass > UINT64_MAX - total ? UINT64_MAX : total + pass;
    }
    return total;
}

uint64_t gfx_png_block_work_budget(uint64_t declared_rows) {
    return kBaseBlockWork + declared_rows / kRowBytesPerBlockWork;
}

PngRowsStatus gfx_png_rows_fit(const uint8_t* bytes, uint64_t size, uint64_t* declared) {
    PngRowsCount count{};
    const PngRowsStatus status = gfx_png_rows_count(bytes, size, &count);
    if (declared != nullptr) *declared = count.declared;
    return status;
}

PngRowsStatus gfx_png_rows_count(const uint8_t* bytes, uint64_t size, PngRowsCount* count) {
    PngRowsCount local{};
    PngRowsCount& c = count != nullptr ? *count : local;
    c = PngRowsCount{};
    if (bytes == nullptr || size < kHeaderEnd) return PNG_ROWS_BAD_HEADER;
    const uint8_t* const ihdr = bytes + 16;
    const uint64_t limit =
        gfx_png_declared_row_bytes(read_be32(ihdr), read_be32(ihdr + 4), ihdr[8], ihdr[9], ihdr[12]);
    c.declared = limit;
    if (limit == 0) return PNG_ROWS_BAD_HEADER;
    c.budget = gfx_png_block_work_budget(limit);
    if (framing_differs(bytes, size)) return PNG_ROWS_FRAMING;

    // Raw inflate after the stream's two-byte header, which the decoder
    // checks itself: how the decoder frames the data of a file with neither
    // of those chunks. Like the decoder, this holds the stream to its
    // length, not to its checksum.
    Inflation f;
    memset(&f.z, 0, sizeof f.z);
    if (inflateInit2(&f.z, -15) != Z_OK) return PNG_ROWS_UNREADABLE;
    f.count = &c;
    f.limit = limit;
    uint64_t header_left = 2;
    // The decoder copies each IDAT chunk to the end of the data it has
    // gathered, a buffer it allocates at the first chunk that has bytes:
    // an empty chunk before that one is copied to a null pointer (null + 0,
    // then memcpy(NULL, src, 0)), undefined in C however harmless it looks.
    // Empty chunks after it are copied to a real buffer and are admitted.
    // No encoder writes an empty IDAT.
    bool data_begun = false;
    // Every IDAT chunk up to IEND, in file order, is one stream, as the
    // decoder joins them.
    uint64_t at = kHeaderEnd;
    while (!f.ended && f.status == PNG_ROWS_FIT && at + 8 <= size) {
        const uint64_t length = read_be32(bytes + at);
        const uint8_t* const type = bytes + at + 4;
        const uint64_t begin = at + 8;
        if (memcmp(type, "IEND", 4) == 0) break;
        // A chunk that claims more than the file is read as far as it goes.
        const uint64_t end = length <= size - begin ? begin + length : size;
        if (memcmp(type, "IDAT", 4) == 0) {
            // The length the chunk claims, not what the file holds of it:
            // the decoder allocates for that before it reads.
            if (length == 0 && !data_begun) {
                f.status = PNG_ROWS_EMPTY_IDAT;
                break;
            }
            data_begun = true;
            const uint64_t skipped = end - begin < header_left ? end - begin : header_left;
            header_left -= skipped;
            f.z.next_in = const_cast<Bytef*>(bytes + begin + skipped);
            f.z.avail_in = static_cast<uInt>(end - begin - skipped);  // a chunk's length has 32 bits
            while (f.z.avail_in > 0 && f.status == PNG_ROWS_FIT && !f.ended) {
                if (!inflate_step(&f) && f.status == PNG_ROWS_FIT) f.status = PNG_ROWS_UNREADABLE;
            }
        }
        if (end == size) break;
        at = end + 4;
    }
    // Output and blocks held back when the last input ran out count too: a
    // stream cut short is the decoder's to refuse, but never one that would
    // have gone on past the rows or the work they are worth.
    while (f.status == PNG_ROWS_FIT && !f.ended) {
        f.z.next_in = nullptr;
        f.z.avail_in = 0;
        if (!inflate_step(&f)) break;
    }
    inflateEnd(&f.z);
    return f.status;
}
