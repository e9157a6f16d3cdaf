#include "gfx/decoder/png_rows.h"

#include <SDL3/SDL.h>
#include <SDL3_image/SDL_image.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/gfx/png_test_support.h"

namespace {

using namespace png_test;

Bytes zlib_stream(size_t raw_bytes) {
    // Varying bytes, so the stream is not one long run, each of them a
    // filter type wherever a row begins.
    Bytes raw(raw_bytes);
    for (size_t i = 0; i < raw_bytes; ++i) raw[i] = static_cast<uint8_t>((i * 7 + i / 5) % 5);
    uLongf n = compressBound(static_cast<uLong>(raw_bytes));
    Bytes out(n);
    EXPECT_EQ(compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw_bytes), 9), Z_OK);
    out.resize(n);
    return out;
}

struct Header {
    uint32_t width, height;
    uint8_t depth, colour_type, interlace;
};

// A PNG of the given header whose image data is `stream`, split into IDAT
// chunks of at most `split` bytes with an ancillary chunk between the first
// two, as encoders may write them.
Bytes png(const Header& h, const Bytes& stream, size_t split) {
    Bytes out = png_head(h.width, h.height, h.depth, h.colour_type, h.interlace);
    if (h.colour_type == 3) {
        Bytes palette;
        for (int32_t i = 0; i < 256; ++i) palette.insert(palette.end(), {uint8_t(i), uint8_t(255 - i), 7});
        put_chunk(&out, "PLTE", palette);
    }
    for (size_t at = 0; at < stream.size(); at += split) {
        const size_t n = stream.size() - at < split ? stream.size() - at : split;
        put_chunk(&out, "IDAT", Bytes(stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(at + n)));
        if (at == 0) put_chunk(&out, "tEXt", Bytes{'a', 0, 'b'});
    }
    put_chunk(&out, "IEND", {});
    return out;
}

// `file` with one more chunk, whose length field holds `length`, put at
// byte `at`.
Bytes with_chunk(Bytes file, size_t at, const char* type, const Bytes& data, uint32_t length) {
    Bytes chunk;
    put_chunk(&chunk, type, data);
    chunk[0] = static_cast<uint8_t>(length >> 24);
    chunk[1] = static_cast<uint8_t>(length >> 16);
    chunk[2] = static_cast<uint8_t>(length >> 8);
    chunk[3] = static_cast<uint8_t>(length);
    file.insert(file.begin() + static_cast<long>(at), chunk.begin(), chunk.end());
    return file;
}

// The bytes of an interlaced picture counted pixel by pixel: each pass's
// pixels found by walking the whole picture, not by the passes' formula.
uint64_t adam7_by_pixels(const Header& h, uint32_t bits) {
    static const int32_t kPassOf[8][8] = {
        {1, 6, 4, 6, 2, 6, 4, 6}, {7, 7, 7, 7, 7, 7, 7, 7}, {5, 6, 5, 6, 5, 6, 5, 6}, {7, 7, 7, 7, 7, 7, 7, 7},
        {3, 6, 4, 6, 3, 6, 4, 6}, {7, 7, 7, 7, 7, 7, 7, 7}, {5, 6, 5, 6, 5, 6, 5, 6}, {7, 7, 7, 7, 7, 7, 7, 7},
    };
    uint64_t total = 0;
    for (int32_t pass = 1; pass <= 7; ++pass) {
        uint64_t rows = 0;
        uint64_t columns = 0;
        for (uint32_t y = 0; y < h.height; ++y) {
            uint64_t in_row = 0;
            for (uint32_t x = 0; x < h.width; ++x) in_row += kPassOf[y % 8][x % 8] == pass ? 1 : 0;
            if (in_row > 0) {
                rows += 1;
                columns = in_row;
            }
        }
        if (rows > 0) total += rows * (1 + (columns * bits + 7) / 8);
    }
    return total;
}

struct Form {
    Header header;
    uint32_t bits;  // of one pixel
};

const Form kForms[] = {
    {{1, 1, 8, 6, 0}, 32},  {{3, 2, 8, 6, 0}, 32},  {{9, 3, 1, 0, 0}, 1},   {{13, 5, 2, 3, 0}, 2},
    {{7, 4, 16, 2, 0}, 48}, {{5, 5, 8, 2, 1}, 24},  {{1, 1, 8, 6, 1}, 32},  {{11, 9, 4, 3, 1}, 4},
    {{17, 10, 16, 4, 1}, 32}, {{40, 33, 8, 0, 1}, 8},
};

uint64_t expected_rows(const Form& f) {
    const Header& h = f.header;
    if (h.interlace) return adam7_by_pixels(h, f.bits);
    return static_cast<uint64_t>(h.height) * (1 + (static_cast<uint64_t>(h.width) * f.bits + 7) / 8);
}

bool decodes(const Bytes& file) {
    SDL_IOStream* const io = SDL_IOFromConstMem(file.data(), file.size());
    SDL_Surface* const s = io != nullptr ? IMG_LoadPNG_IO(io) : nullptr;
    if (io != nullptr) SDL_CloseIO(io);
    if (s == nullptr) return false;
    SDL_DestroySurface(s);
    return true;
}

// The declared rows are exactly what the PNG decoder needs: a stream of
// that many bytes fits and decodes, one byte fewer is too short for the
// decoder and one more goes past the header, across depths, colour types
// and interlacing, however the stream is split into chunks.
TEST(PngRows, DeclaredRowsAreWhatTheDecoderReads) {
    for (const Form& f : kForms) {
        const Header& h = f.header;
        const uint64_t rows = expected_rows(f);
        SCOPED_TRACE(std::to_string(h.width) + "x" + std::to_string(h.height) + " depth " +
                     std::to_string(h.depth) + " type " + std::to_string(h.colour_type) + " interlace " +
                     std::to_string(h.interlace));
        EXPECT_EQ(gfx_png_declared_row_bytes(h.width, h.height, h.depth, h.colour_type, h.interlace), rows);
        for (const size_t split : {size_t{1}, size_t{7}, size_t{1} << 20}) {
            uint64_t declared = 0;
            const Bytes exact = png(h, zlib_stream(rows), split);
            EXPECT_EQ(gfx_png_rows_fit(exact.data(), exact.size(), &declared), PNG_ROWS_FIT) << split;
            EXPECT_EQ(declared, rows);
            EXPECT_TRUE(decodes(exact)) << split << ": " << SDL_GetError();
            const Bytes short_rows = png(h, zlib_stream(rows - 1), split);
            EXPECT_EQ(gfx_png_rows_fit(short_rows.data(), short_rows.size(), nullptr), PNG_ROWS_FIT);
            EXPECT_FALSE(decodes(short_rows)) << split;
            const Bytes past = png(h, zlib_stream(rows + 1), split);
            EXPECT_EQ(gfx_png_rows_fit(past.data(), past.size(), nullptr), PNG_ROWS_PAST_HEADER) << split;
        }
    }
}

// What is not a PNG's image data: refused for what it is, without reading
// past the file; a stream that goes on far past its rows is refused however
// much it would inflate to, and a truncated file is left to the decoder. A
// chunk that has the decoder read other data than the check is refused
// wherever it stands, whatever the check would read.
TEST(PngRows, StreamsThatAreNotRowsOfTheHeader) {
    const Header rgba{4, 4, 8, 6, 0};
    const uint64_t rows = 4 * (1 + 16);
    struct Case {
        const char* name;
        Bytes file;
        PngRowsStatus want;
    };
    Bytes garbage = png(rgba, Bytes{0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1 << 20);
    Bytes bomb;
    {
        // 64 MiB of zeros, compressed in pieces to stay quick to build.
        z_stream z{};
        EXPECT_EQ(deflateInit(&z, 9), Z_OK);
        const Bytes zeros(1 << 20, 0);
        Bytes out(1 << 20);
        for (int32_t i = 0; i < 64; ++i) {
            z.next_in = const_cast<Bytef*>(zeros.data());
            z.avail_in = static_cast<uInt>(zeros.size());
            do {
                z.next_out = out.data();
                z.avail_out = static_cast<uInt>(out.size());
                deflate(&z, i == 63 ? Z_FINISH : Z_NO_FLUSH);
                bomb.insert(bomb.end(), out.data(), out.data() + (out.size() - z.avail_out));
            } while (z.avail_out == 0);
        }
        deflateEnd(&z);
    }
    Bytes truncated = png(rgba, zlib_stream(rows), 1 << 20);
    truncated.resize(truncated.size() - 20);
    Bytes overlong_chunk = png(rgba, zlib_stream(rows), 1 << 20);
    overlong_chunk[33] = 0x7F;  // the IDAT's length byte: far past the file's end
    // Image data read in two framings. From byte 2 on, after what would be
    // a zlib header, 03 00 is a final block that ends at once: no rows. From
    // byte 0 on, as raw deflate, 00 is a stored block, not the last, of
    // FF 03 = 1023 bytes (00 FC its complement), then come the rows.
    Bytes two_framings = {0x00, 0xFF, 0x03, 0x00, 0xFC};
    two_framings.resize(two_framings.size() + 1023, 0);
    const Bytes stream = zlib_stream(rows);
    two_framings.insert(two_framings.end(), stream.begin() + 2, stream.end() - 4);
    const Bytes as_zlib = png(rgba, two_framings, 1 << 20);
    const Bytes apple = {0x50, 0x00, 0x20, 0x06};
    const Bytes as_raw = with_chunk(as_zlib, 33, "CgBI", apple, 4);
    const Bytes sound = png(rgba, zlib_stream(rows), 1 << 20);
    const Case cases[] = {
        {"bad depth", png({4, 4, 3, 6, 0}, zlib_stream(rows), 1 << 20), PNG_ROWS_BAD_HEADER},
        {"bad colour type", png({4, 4, 8, 5, 0}, zlib_stream(rows), 1 << 20), PNG_ROWS_BAD_HEADER},
        {"bad interlace", png({4, 4, 8, 6, 2}, zlib_stream(rows), 1 << 20), PNG_ROWS_BAD_HEADER},
        {"palette of 16 bits", png({4, 4, 16, 3, 0}, zlib_stream(rows), 1 << 20), PNG_ROWS_BAD_HEADER},
        {"no deflate stream", garbage, PNG_ROWS_UNREADABLE},
        {"64 MiB of rows", png(rgba, bomb, 1 << 16), PNG_ROWS_PAST_HEADER},
        {"no image data", png(rgba, Bytes{}, 1), PNG_ROWS_FIT},
        {"truncated", truncated, PNG_ROWS_FIT},
        {"chunk past the file", overlong_chunk, PNG_ROWS_FIT},
        {"signature and header only", Bytes(truncated.begin(), truncated.begin() + 33), PNG_ROWS_FIT},
        {"shorter than a header", Bytes(truncated.begin(), truncated.begin() + 20), PNG_ROWS_BAD_HEADER},
        {"no rows as a zlib stream", as_zlib, PNG_ROWS_FIT},
        {"CgBI after the header", as_raw, PNG_ROWS_FRAMING},
        {"CgBI after IEND", with_chunk(sound, sound.size(), "CgBI", apple, 4), PNG_ROWS_FRAMING},
        {"a chunk after IEND", with_chunk(sound, sound.size(), "tEXt", Bytes{'a', 0, 'b'}, 3), PNG_ROWS_FIT},
        {"a length of 2^31", with_chunk(sound, 33, "tEXt", Bytes{'a', 0, 'b'}, 1u << 31), PNG_ROWS_FRAMING},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gfx_png_rows_fit(c.file.data(), c.file.size(), nullptr), c.want) << c.name;
    }
    // The decoder reads the data of the file with CgBI as raw deflate, the
    // same data without it as a zlib stream, whose header 00 FF it refuses.
    EXPECT_TRUE(decodes(as_raw)) << SDL_GetError();
    EXPECT_FALSE(decodes(as_zlib));
    // The largest header there is declares more than 64 bits of rows: held
    // at the largest count, not wrapped to a small one.
    EXPECT_EQ(gfx_png_declared_row_bytes(UINT32_MAX, UINT32_MAX, 16, 6, 0), UINT64_MAX);
    EXPECT_EQ(gfx_png_declared_row_bytes(UINT32_MAX, UINT32_MAX, 16, 6, 1), UINT64_MAX);
}

// The decoder gathers the image data into a buffer it allocates at the
// first IDAT chunk with bytes, copying an empty chunk before it to a null
// pointer: such a chunk, first or after other empty ones, is refused before
// anything inflates. Empty chunks once the data has begun, and after IEND,
// are harmless to the decoder and admitted.
TEST(PngRows, EmptyImageDataChunkBeforeTheData) {
    const Header rgb{2, 1, 8, 2, 0};
    const Bytes stream = zlib_stream(1 + 2 * 3);
    const Bytes head = png_head(rgb.width, rgb.height, rgb.depth, rgb.colour_type, rgb.interlace);
    // The file of head, then these IDAT chunks ("" an empty one, "s" the
    // stream, "a" and "b" its two halves), then IEND, then `after`.
    auto file = [&](std::initializer_list<const char*> idats, const char* after) {
        Bytes out = head;
        const size_t half = stream.size() / 2;
        for (const char* part : idats) {
            const std::string p = part;
            const Bytes data = p == "s"   ? stream
                               : p == "a" ? Bytes(stream.begin(), stream.begin() + static_cast<long>(half))
                               : p == "b" ? Bytes(stream.begin() + static_cast<long>(half), stream.end())
                                          : Bytes{};
            put_chunk(&out, "IDAT", data);
        }
        put_chunk(&out, "IEND", {});
        if (after != nullptr) put_chunk(&out, after, {});
        return out;
    };
    struct Case {
        const char* name;
        Bytes file;
        PngRowsStatus want;
    };
    const Case cases[] = {
        {"empty first", file({"", "s"}, nullptr), PNG_ROWS_EMPTY_IDAT},
        {"two empty first", file({"", "", "s"}, nullptr), PNG_ROWS_EMPTY_IDAT},
        {"only an empty one", file({""}, nullptr), PNG_ROWS_EMPTY_IDAT},
        {"empty between the halves", file({"a", "", "b"}, nullptr), PNG_ROWS_FIT},
        {"empty last", file({"s", ""}, nullptr), PNG_ROWS_FIT},
        {"empty after IEND", file({"s"}, "IDAT"), PNG_ROWS_FIT},
    };
    for (const Case& c : cases) {
        PngRowsCount count{};
        EXPECT_EQ(gfx_png_rows_count(c.file.data(), c.file.size(), &count), c.want) << c.name;
        EXPECT_EQ(count.declared, 7u) << c.name;
        if (c.want == PNG_ROWS_EMPTY_IDAT) {
            EXPECT_EQ(count.inflated, 0u) << c.name;
        } else {
            EXPECT_TRUE(decodes(c.file)) << c.name << ": " << SDL_GetError();
        }
    }
}

// The work the check gives a block of that kind with a header of `bits`.
uint64_t work_of(Empty kind, uint64_t bits) {
    switch (kind) {
        case Empty::kStored:
            return kPngStoredBlockWork;
        case Empty::kFixed:
            return kPngFixedBlockWork;
        default:
            return kPngDynamicBlockWork + bits / kPngDynamicHeaderBitsPerWork;
    }
}

// A zlib stream of `count` empty blocks of one kind, then `rows` in one
// last stored block.
Bytes empty_blocks_then(Empty kind, uint64_t count, const Bytes& rows) {
    BitWriter w;
    for (uint64_t i = 0; i < count; ++i) empty_block(&w, kind);
    w.put(1, 3);
    w.align();
    w.put(static_cast<uint32_t>(rows.size()), 16);
    w.put(static_cast<uint32_t>(rows.size()) ^ 0xFFFF, 16);
    Bytes stream = {0x78, 0x01};
    stream.insert(stream.end(), w.out.begin(), w.out.end());
    stream.insert(stream.end(), rows.begin(), rows.end());
    put_be32(&stream, static_cast<uint32_t>(adler32(1, rows.data(), static_cast<uInt>(rows.size()))));
    return stream;
}

Bytes varied_rows(size_t n) {
    Bytes raw(n);
    for (size_t i = 0; i < n; ++i) raw[i] = static_cast<uint8_t>((i * 7 + i / 5) % 5);
    return raw;
}

// The block work a stream may cost is what its declared rows are worth:
// the most empty blocks of each kind that the budget leaves room for,
// before rows in a stored block of their own, are admitted and decode;
// one block more is refused, whatever the kind, however the stream is
// split into chunks (headers cut across them included). Each block is
// counted as the kind it is.
TEST(PngRows, BlocksCostNoMoreThanTheRowsAreWorth) {
    const Header rgba{128, 72, 8, 6, 0};
    const uint64_t declared = 72 * (1 + 128 * 4);
    const Bytes rows = varied_rows(declared);
    const uint64_t budget = gfx_png_block_work_budget(declared);
    // A 128 x 72 picture earns its budget's base and one fixed block per
    // 256 bytes of its rows.
    EXPECT_EQ(budget, 1024 * kPngFixedBlockWork + declared * kPngFixedBlockWork / 256);
    for (const Empty kind : {Empty::kStored, Empty::kFixed, Empty::kSmallDynamic, Empty::kFullDynamic}) {
        BitWriter probe;
        const uint64_t each = work_of(kind, empty_block(&probe, kind));
        // The rows' own stored block costs one unit.
        const uint64_t most = (budget - kPngStoredBlockWork) / each;
        SCOPED_TRACE("kind " + std::to_string(static_cast<int32_t>(kind)) + ", " + std::to_string(most) + " blocks");
        for (const size_t split : {size_t{1}, size_t{7}, size_t{1} << 20}) {
            if (split == 1 && kind == Empty::kFullDynamic) continue;  // 50 KB in chunks of a byte: slow, no news
            const Bytes admitted = png(rgba, empty_blocks_then(kind, most, rows), split);
            PngRowsCount count{};
            EXPECT_EQ(gfx_png_rows_count(admitted.data(), admitted.size(), &count), PNG_ROWS_FIT) << split;
            EXPECT_EQ(count.inflated, declared);
            EXPECT_EQ(count.work, most * each + kPngStoredBlockWork) << split;
            EXPECT_LE(count.work, count.budget);
            const uint64_t of_kind = kind == Empty::kStored  ? count.stored_blocks - 1
                                     : kind == Empty::kFixed ? count.fixed_blocks
                                                             : count.dynamic_blocks;
            EXPECT_EQ(of_kind, most) << split;
            EXPECT_EQ(count.stored_blocks + count.fixed_blocks + count.dynamic_blocks, most + 1) << split;
            if (split != 1) {
                EXPECT_TRUE(decodes(admitted)) << SDL_GetError();
            }
            const Bytes refused = png(rgba, empty_blocks_then(kind, most + 1, rows), split);
            EXPECT_EQ(gfx_png_rows_count(refused.data(), refused.size(), &count), PNG_ROWS_BLOCK_WORK) << split;
            EXPECT_GT(count.work, count.budget);
            // Refused as soon as the work passes the budget: no rows read.
            EXPECT_EQ(count.inflated, 0u);
        }
    }
    // 1 MiB of empty fixed blocks before a small picture's rows stops the
    // check within its budget, not after a million blocks.
    Bytes stream = {0x78, 0x01};
    for (int32_t i = 0; i < (1 << 20) / 5; ++i) stream.insert(stream.end(), {0x02, 0x08, 0x20, 0x80, 0x00});
    const Bytes lead = png(rgba, stream, 1 << 20);
    PngRowsCount count{};
    EXPECT_EQ(gfx_png_rows_count(lead.data(), lead.size(), &count), PNG_ROWS_BLOCK_WORK);
    EXPECT_EQ(count.fixed_blocks, budget / kPngFixedBlockWork + 1);
}

// What real encoders write fits within the budget: zlib at its least
// memory, which closes a block every 128 symbols or so, at every level,
// on grainy rows that need literals (a block per 260 bytes of rows at
// level 1, 61% of the budget), is admitted and decodes.
TEST(PngRows, SmallZlibBlocksAreAdmitted) {
    const Header rgba{256, 256, 8, 6, 0};
    const uint64_t declared = 256 * (1 + 256 * 4);
    Bytes raw(declared);
    // Rows of a picture with grain, each led by its filter type.
    uint64_t grain = 1;
    for (size_t i = 0; i < raw.size(); ++i) {
        grain = grain * 6364136223846793005u + 1442695040888963407u;
        raw[i] = i % (1 + 256 * 4) == 0 ? static_cast<uint8_t>(i % 5)
                                        : static_cast<uint8_t>((grain >> 61) + 40 * ((i / 1025) % 3));
    }
    for (const int32_t level : {1, 6, 9}) {
        z_stream z{};
        ASSERT_EQ(deflateInit2(&z, level, Z_DEFLATED, 15, 1, Z_DEFAULT_STRATEGY), Z_OK);
        Bytes stream(deflateBound(&z, static_cast<uLong>(raw.size())));
        z.next_in = raw.data();
        z.avail_in = static_cast<uInt>(raw.size());
        z.next_out = stream.data();
        z.avail_out = static_cast<uInt>(stream.size());
        ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        stream.resize(z.total_out);
        deflateEnd(&z);
        const Bytes file = png(rgba, stream, 8192);
        PngRowsCount count{};
        EXPECT_EQ(gfx_png_rows_count(file.data(), file.size(), &count), PNG_ROWS_FIT) << level;
        EXPECT_GT(count.stored_blocks + count.fixed_blocks + count.dynamic_blocks, 100u) << level;
        EXPECT_LE(count.work, count.budget) << level << ": " << count.stored_blocks << " stored, "
                                            << count.fixed_blocks << " fixed, " << count.dynamic_blocks << " dynamic";
        EXPECT_TRUE(decodes(file)) << level << ": " << SDL_GetError();
    }
}

}  // namespace
