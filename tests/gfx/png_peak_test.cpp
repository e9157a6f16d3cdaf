#include "gfx/decoder/png_peak.h"

#include <SDL3/SDL.h>
#include <SDL3_image/SDL_image.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "tests/gfx/png_test_support.h"

namespace {

using namespace png_test;

struct Form {
    uint32_t width, height;
    uint8_t depth, colour_type, interlace;
    bool transparency;
};

uint32_t channels(uint8_t colour_type) {
    return colour_type == 3 ? 1 : (colour_type & 2 ? 3 : 1) + (colour_type & 4 ? 1 : 0);
}

// The rows of the form, each pass's rows after the other, with varied
// bytes behind filter type 0, compressed in one chunk.
Bytes png(const Form& f) {
    static constexpr uint32_t kX0[7] = {0, 4, 0, 2, 0, 1, 0};
    static constexpr uint32_t kY0[7] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr uint32_t kDx[7] = {8, 8, 4, 4, 2, 2, 1};
    static constexpr uint32_t kDy[7] = {8, 8, 8, 4, 4, 2, 2};
    const uint32_t bits = channels(f.colour_type) * f.depth;
    Bytes raw;
    for (int32_t p = 0; p < (f.interlace ? 7 : 1); ++p) {
        const uint32_t x0 = f.interlace ? kX0[p] : 0, y0 = f.interlace ? kY0[p] : 0;
        const uint32_t dx = f.interlace ? kDx[p] : 1, dy = f.interlace ? kDy[p] : 1;
        const uint32_t pw = f.width > x0 ? (f.width - x0 + dx - 1) / dx : 0;
        const uint32_t ph = f.height > y0 ? (f.height - y0 + dy - 1) / dy : 0;
        if (pw == 0 || ph == 0) continue;
        for (uint32_t y = 0; y < ph; ++y) {
            raw.push_back(0);
            for (uint32_t i = 0; i < (pw * bits + 7) / 8; ++i) raw.push_back(static_cast<uint8_t>((i * 7 + y * 3) & 0x0F));
        }
    }
    uLongf n = compressBound(static_cast<uLong>(raw.size()));
    Bytes stream(n);
    EXPECT_EQ(compress2(stream.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 6), Z_OK);
    stream.resize(n);
    Bytes out = png_head(f.width, f.height, f.depth, f.colour_type, f.interlace);
    if (f.colour_type == 3) {
        Bytes palette;
        for (int32_t i = 0; i < 16; ++i) palette.insert(palette.end(), {uint8_t(i * 16), uint8_t(255 - i), 7});
        put_chunk(&out, "PLTE", palette);
    }
    if (f.transparency) put_chunk(&out, "tRNS", f.colour_type == 3 ? Bytes{0, 128} : Bytes(channels(f.colour_type) * 2, 1));
    put_chunk(&out, "IDAT", stream);
    put_chunk(&out, "IEND", {});
    return out;
}

// SDL's allocations, counted by their usable sizes as they come and go,
// and the most held at once since the count was last reset.
struct Tally {
    SDL_malloc_func malloc_fn;
    SDL_calloc_func calloc_fn;
    SDL_realloc_func realloc_fn;
    SDL_free_func free_fn;
    int64_t held;
    int64_t most;
};
Tally g_tally;

void note(int64_t change) {
    g_tally.held += change;
    if (g_tally.held > g_tally.most) g_tally.most = g_tally.held;
}
void* tally_malloc(size_t n) {
    void* const p = g_tally.malloc_fn(n);
    if (p != nullptr) note(static_cast<int64_t>(malloc_usable_size(p)));
    return p;
}
void* tally_calloc(size_t n, size_t size) {
    void* const p = g_tally.calloc_fn(n, size);
    if (p != nullptr) note(static_cast<int64_t>(malloc_usable_size(p)));
    return p;
}
void* tally_realloc(void* old, size_t n) {
    const int64_t before = old != nullptr ? static_cast<int64_t>(malloc_usable_size(old)) : 0;
    void* const p = g_tally.realloc_fn(old, n);
    if (p != nullptr) note(static_cast<int64_t>(malloc_usable_size(p)) - before);
    return p;
}
void tally_free(void* p) {
    if (p != nullptr) note(-static_cast<int64_t>(malloc_usable_size(p)));
    g_tally.free_fn(p);
}

// The most SDL and the PNG decoder hold at once while the file is decoded,
// and while the decoded surface is converted to the sprite's RGBA copy.
void measure(const Bytes& file, int64_t* decoding, int64_t* converting) {
    SDL_GetMemoryFunctions(&g_tally.malloc_fn, &g_tally.calloc_fn, &g_tally.realloc_fn, &g_tally.free_fn);
    ASSERT_TRUE(SDL_SetMemoryFunctions(tally_malloc, tally_calloc, tally_realloc, tally_free));
    g_tally.held = 0;
    g_tally.most = 0;
    SDL_IOStream* const io = SDL_IOFromConstMem(file.data(), file.size());
    SDL_Surface* const loaded = io != nullptr ? IMG_LoadPNG_IO(io) : nullptr;
    if (io != nullptr) SDL_CloseIO(io);
    *decoding = g_tally.most;
    g_tally.most = g_tally.held;
    SDL_Surface* const rgba = loaded != nullptr ? SDL_ConvertSurface(loaded, SDL_PIXELFORMAT_ABGR8888) : nullptr;
    *converting = g_tally.most;
    SDL_DestroySurface(rgba);
    SDL_DestroySurface(loaded);
    SDL_SetMemoryFunctions(g_tally.malloc_fn, g_tally.calloc_fn, g_tally.realloc_fn, g_tally.free_fn);
    EXPECT_NE(loaded, nullptr) << SDL_GetError();
    EXPECT_NE(rgba, nullptr) << SDL_GetError();
}

// The predicted peak holds what the decoder really allocates, at every
// depth, colour type, interlacing and transparency, for the decode with
// the file beside it and for the conversion after it: never less, and
// never so much more that sound pictures would be refused for nothing.
TEST(PngPeak, PredictionHoldsWhatTheDecoderAllocates) {
    const Form forms[] = {
        {300, 200, 8, 6, 0, false}, {300, 200, 8, 6, 1, false}, {300, 200, 16, 6, 1, false},
        {301, 199, 16, 2, 1, true}, {250, 190, 16, 4, 1, false}, {333, 171, 1, 0, 0, true},
        {257, 203, 4, 3, 1, true},  {300, 200, 8, 2, 0, false},  {299, 201, 2, 0, 1, false},
        {1, 900, 16, 6, 1, false},  {900, 1, 8, 4, 1, false},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(std::to_string(f.width) + "x" + std::to_string(f.height) + " depth " + std::to_string(f.depth) +
                     " type " + std::to_string(f.colour_type) + " interlace " + std::to_string(f.interlace) +
                     (f.transparency ? " tRNS" : ""));
        const Bytes file = png(f);
        int64_t decoding = 0;
        int64_t converting = 0;
        measure(file, &decoding, &converting);
        const PngDecodePeak peak = gfx_png_decode_peak(file.data(), file.size(), 1, 1);
        const uint64_t decode_phases = std::max({peak.reading, peak.inflating, peak.filtering, peak.reducing, peak.wrapping});
        EXPECT_GE(decode_phases - file.size() + 64 * 1024, static_cast<uint64_t>(decoding));
        EXPECT_GE(peak.converting + 64 * 1024, static_cast<uint64_t>(converting));
        EXPECT_GE(peak.peak, static_cast<uint64_t>(decoding) + file.size());
        EXPECT_LE(peak.peak, 2 * (static_cast<uint64_t>(decoding) + file.size()) + 128 * 1024);
    }
}

// The dearest pictures the sprite limits let through are told apart by
// what they hold: 16 bits interlaced at the largest size is refused, and
// 16-bit RGBA with image data at the file bound; 8 bits, interlaced or
// not, and 16 bits with less data admitted, whatever the raster drawn from
// it. Mapped buffers count what is written: 8-bit RGBA interlaced at the
// file bound allocates 300 MB but holds 235 MB.
TEST(PngPeak, LargestPicturesAgainstTheLimit) {
    struct Case {
        Form form;
        uint64_t image_data;
        bool fits;
    };
    const Case cases[] = {
        {{4096, 4096, 16, 6, 1, false}, 1 << 20, false},
        {{4096, 4096, 16, 6, 0, false}, 1 << 20, true},
        {{4096, 4096, 16, 6, 0, false}, 64 << 20, false},
        {{4096, 4096, 8, 6, 1, false}, 1 << 20, true},
        {{4096, 4096, 8, 6, 1, false}, 64 << 20, true},
        {{4096, 4096, 16, 2, 0, false}, 60 << 20, true},
        {{2508, 2508, 8, 2, 0, false}, 5 << 20, true},
        {{16384, 1024, 16, 6, 0, false}, 1 << 20, true},
        {{16384, 1024, 16, 6, 1, false}, 1 << 20, false},
    };
    for (const Case& c : cases) {
        const Form& f = c.form;
        SCOPED_TRACE(std::to_string(f.width) + "x" + std::to_string(f.height) + " depth " + std::to_string(f.depth) +
                     " interlace " + std::to_string(f.interlace) + " data " + std::to_string(c.image_data));
        // The header and one IDAT chunk of that length, as far as the
        // prediction reads a file: the data itself is never looked at.
        Bytes file = png_head(f.width, f.height, f.depth, f.colour_type, f.interlace);
        // Its checksum is left out: the prediction reads lengths and types.
        put_be32(&file, static_cast<uint32_t>(c.image_data));
        file.insert(file.end(), {'I', 'D', 'A', 'T'});
        file.resize(file.size() + c.image_data + 4, 0);
        put_chunk(&file, "IEND", {});
        for (const uint32_t side : {1u, 512u}) {
            const PngDecodePeak peak = gfx_png_decode_peak(file.data(), file.size(), side, side);
            EXPECT_EQ(peak.peak <= kPngDecodePeakLimit, c.fits) << peak.peak;
            EXPECT_TRUE(peak.header_read);
        }
    }
    // A header the decoder refuses is no peak at all, whatever it claims:
    // the rows check names what is wrong with it.
    for (const Form& f : {Form{4096, 4096, 16, 3, 1, false}, Form{4096, 4096, 7, 6, 0, false},
                          Form{4096, 4096, 8, 6, 2, false}, Form{0, 4096, 8, 6, 0, false}}) {
        Bytes file = png(Form{1, 1, 8, 6, 0, false});
        file[16 + 0] = static_cast<uint8_t>(f.width >> 24);
        file[16 + 1] = static_cast<uint8_t>(f.width >> 16);
        file[16 + 2] = static_cast<uint8_t>(f.width >> 8);
        file[16 + 3] = static_cast<uint8_t>(f.width);
        file[16 + 6] = static_cast<uint8_t>(f.height >> 8);
        file[16 + 8] = f.depth;
        file[16 + 9] = f.colour_type;
        file[16 + 12] = f.interlace;
        const PngDecodePeak peak = gfx_png_decode_peak(file.data(), file.size(), 64, 64);
        EXPECT_FALSE(peak.header_read) << int(f.depth) << " " << int(f.colour_type) << " " << int(f.interlace);
        EXPECT_EQ(peak.peak, 0u);
    }
}

}  // namespace
