// How many bytes a PNG's image data inflates to, and how many deflate
// blocks it takes to get them, against what its header declares. The PNG
// decoder grows its inflate buffer until the stream ends, so a few
// kilobytes of rows that go on past the picture would cost it gigabytes;
// and it builds its code tables afresh for every block, so megabytes of
// empty blocks before the rows cost it minutes while giving no bytes at
// all. The stream is inflated here first, into a small fixed buffer, no
// further than the declared rows allow and no further than the blocks the
// rows are worth.
#pragma once

#include <cstdint>

enum PngRowsStatus : int32_t {
    PNG_ROWS_FIT = 0,            // the rows end within the declared size
    PNG_ROWS_PAST_HEADER = 1,    // the image data goes on past the declared rows
    PNG_ROWS_BAD_HEADER = 2,     // no depth and colour type a PNG may have
    PNG_ROWS_UNREADABLE = 3,     // the image data is no deflate stream
    PNG_ROWS_FRAMING = 4,        // a chunk has the decoder read other image data
    PNG_ROWS_BLOCK_WORK = 5,     // its blocks cost the decoder more than its rows are worth
    PNG_ROWS_EMPTY_IDAT = 6,     // an IDAT chunk of no bytes before any image data
};

// What the decoder does per block, in units of about half a microsecond
// of its inflate on this machine (bench/png_decode_bench.cpp, thousands
// of empty blocks of each shape before a 128 x 72 picture's rows): a
// stored block only checks its lengths (0.03 us, counted far above it),
// a fixed block rebuilds the fixed tables (2.3 us), a dynamic block reads
// its code lengths and builds three tables, which grows with its header
// (1.5 us for the smallest zlib takes, 93 bits; 3.9 us for one that spells
// out all 316 lengths, 685 bits, counted as 9 units).
constexpr uint64_t kPngStoredBlockWork = 1;
constexpr uint64_t kPngFixedBlockWork = 4;
constexpr uint64_t kPngDynamicBlockWork = 4;           // and one more per
constexpr uint64_t kPngDynamicHeaderBitsPerWork = 128;  // this many header bits

// The block work the declared rows are worth: a base that any small
// picture may spend, and a share of the rows' bytes.
uint64_t gfx_png_block_work_budget(uint64_t declared_rows);

// What the check found in a stream: the bytes it inflated to and the
// blocks it began, by kind, with their work; as far as the check read.
struct PngRowsCount {
    uint64_t declared;
    uint64_t inflated;
    uint64_t stored_blocks;
    uint64_t fixed_blocks;
    uint64_t dynamic_blocks;
    uint64_t work;
    uint64_t budget;
};

// The pixel size of Adam7 pass `pass` (0 to 6) of a width x height
// picture: the pass's first column and row within each 8 x 8 block and the
// steps between them; 0 on a side the pass does not reach.
void gfx_png_adam7_pass(uint64_t width, uint64_t height, int32_t pass, uint64_t* pass_width,
                        uint64_t* pass_height);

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
// anything is inflated. A stream whose blocks' work passes the budget of
// its declared rows is refused as soon as it does, and one whose image
// data starts with an IDAT chunk of no bytes before anything is inflated.
// `declared`, when not null, receives the declared size.
PngRowsStatus gfx_png_rows_fit(const uint8_t* bytes, uint64_t size, uint64_t* declared);

// The same check, with what it counted.
PngRowsStatus gfx_png_rows_count(const uint8_t* bytes, uint64_t size, PngRowsCount* count);
