/*
 * Holds the software blending rows to the very pixels SDL produces, and the vectorised rows to the
 * portable ones. Each comparison with SDL starts from the same computed background twice, once in
 * a surface SDL draws on and once in a plain vector our rows work on, and then compares them pixel
 * by pixel for a format with alpha and one without. The suite runs once with wide lanes allowed
 * and once without, through a switch that lives outside the fixture and is turned on again after
 * each test.
 */
#include "gfx/primitives/soft_blend.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Every byte value turns up in every channel of some pixel, against every
// colour of a table of colours and alphas.
constexpr int32_t kWidth = 256;
constexpr int32_t kHeight = 8;

// Blue is x itself, and the others step by an odd amount per column, which modulo 256 visits each
// byte value once in a row of 256. At x = 10, y = 1: blue 10, green 101, red 258 & 255 = 2, alpha
// 80, so 0x5002650A.
uint32_t background(int32_t x, int32_t y) {
    const uint32_t b = static_cast<uint32_t>(x);
    const uint32_t g = static_cast<uint32_t>((x * 7 + y * 31) & 0xff);
    const uint32_t r = static_cast<uint32_t>((255 - x + y * 13) & 0xff);
    const uint32_t a = static_cast<uint32_t>((x * 3 + y * 50) & 0xff);
    return a << 24 | r << 16 | g << 8 | b;
}

struct Colour {
    uint8_t r, g, b, a;
};

// The alphas take in both ends, 1 and 254, values around the middle, and a single 255, which the
// fill test leaves out.
const Colour kColours[] = {
    {0, 0, 0, 1},       {255, 255, 255, 254}, {10, 25, 17, 56},   {255, 0, 128, 128}, {1, 254, 127, 200},
    {229, 51, 76, 127}, {20, 43, 36, 112},    {200, 100, 50, 37}, {255, 255, 255, 1}, {3, 7, 250, 255},
};

// A surface of the format with the background in it.
SDL_Surface* painted(SDL_PixelFormat format) {
    // The caller owns the surface. For XRGB8888 the background's alpha lands in the unused byte,
    // which is why comparisons go through seen().
    SDL_Surface* const s = SDL_CreateSurface(kWidth, kHeight, format);
    for (int32_t y = 0; y < kHeight; ++y) {
        // The pitch is in bytes and may exceed kWidth * 4, so the row is found on a byte pointer
        // before the cast.
        uint32_t* const row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int32_t x = 0; x < kWidth; ++x) row[x] = background(x, y);
    }
    return s;
}

// What a picture shows of a pixel: its colour, and its alpha where the
// format has one (the unused byte of XRGB8888 is no part of it).
uint32_t seen(uint32_t pixel, SDL_PixelFormat format) {
    return format == SDL_PIXELFORMAT_ARGB8888 ? pixel : pixel & 0x00ffffffu;
}

// The surface is walked by its pitch, while ours must be packed, kWidth pixels to a row without
// padding.
void expect_rows_equal(const SDL_Surface* sdl, const std::vector<uint32_t>& ours, SDL_PixelFormat format,
                       const char* what, const Colour& c) {
    int32_t differing = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        const uint32_t* const row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(sdl->pixels) + y * sdl->pitch);
        for (int32_t x = 0; x < kWidth; ++x) {
            if (seen(row[x], format) != seen(ours[y * kWidth + x], format)) {
                // Only the first three differing pixels are spelled out; the count goes on and is
                // reported whole at the end.
                if (differing++ < 3) {
                    ADD_FAILURE() << what << " colour " << int(c.r) << "," << int(c.g) << "," << int(c.b) << " alpha "
                                  << int(c.a) << " format " << SDL_GetPixelFormatName(format) << " at " << x << ","
                                  << y << ": SDL " << std::hex << row[x] << " ours " << ours[y * kWidth + x];
                }
            }
        }
    }
    EXPECT_EQ(differing, 0) << what;
}

// The same pixels as painted() writes, but packed, as expect_rows_equal indexes them.
std::vector<uint32_t> background_rows() {
    std::vector<uint32_t> rows(kWidth * kHeight);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) rows[y * kWidth + x] = background(x, y);
    }
    return rows;
}

// The renderer's product of its modulated copy, as it writes it.
uint32_t modulated_byte(uint32_t a, uint32_t b) {
    // Equals a * b / 255 cut toward zero, without a division. For 255 and 255: q = 65026, q >> 8 =
    // 254, and 65280 >> 8 = 255, so a modulation of 255 leaves a byte unchanged.
    const uint32_t q = a * b + 1;
    return (q + (q >> 8)) >> 8;
}

class SoftBlendTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // No subsystem is asked for: surfaces and the software renderer over them need no video
        // driver.
        ASSERT_TRUE(SDL_Init(0));
        gfx_soft_blend_allow_wide(GetParam());
    }
    void TearDown() override {
        // Turned on whatever the parameter was, so that a narrow run does not slow or alter what
        // follows in the same process.
        gfx_soft_blend_allow_wide(true);
        SDL_Quit();
    }
};

const SDL_PixelFormat kFormats[] = {SDL_PIXELFORMAT_XRGB8888, SDL_PIXELFORMAT_ARGB8888};

// The renderer's own blended fill of a rectangle against the fill's rows.
TEST_P(SoftBlendTest, FillRowsMatchTheRenderersBlendedFill) {
    for (const SDL_PixelFormat format : kFormats) {
        for (const Colour& c : kColours) {
            // The fill rows are compared only for alphas from 1 to 254, here and in the vector
            // test below.
            if (c.a == 255) continue;
            SDL_Surface* const surface = painted(format);
            SDL_Renderer* const renderer = SDL_CreateSoftwareRenderer(surface);
            ASSERT_NE(renderer, nullptr) << SDL_GetError();
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
            SDL_RenderFillRect(renderer, nullptr);
            // The fill is only queued until now; without the flush the surface could still show
            // the bare background.
            SDL_FlushRenderer(renderer);
            std::vector<uint32_t> ours = background_rows();
            for (int32_t y = 0; y < kHeight; ++y) {
                // The last argument says whether the destination has an alpha channel to be
                // blended too, and so follows the format.
                gfx_soft_fill_row(&ours[y * kWidth], kWidth, c.r, c.g, c.b, c.a, SOFT_BLEND_CUT,
                                  format == SDL_PIXELFORMAT_ARGB8888);
            }
            expect_rows_equal(surface, ours, format, "fill", c);
            SDL_DestroyRenderer(renderer);
            SDL_DestroySurface(surface);
        }
    }
}

// A picture of texels (each row a different mix of colour and alpha)
// copied blended by SDL, with a colour and alpha modulation or none,
// against the rows blending the texels with the modulation baked in.
TEST_P(SoftBlendTest, BlendRowsMatchTheRenderersCopies) {
    for (const SDL_PixelFormat format : kFormats) {
        for (const Colour& mod : kColours) {
            for (const bool modulated : {true, false}) {
                SDL_Surface* const texels = SDL_CreateSurface(kWidth, kHeight, SDL_PIXELFORMAT_ARGB8888);
                std::vector<uint32_t> baked(kWidth * kHeight);
                for (int32_t y = 0; y < kHeight; ++y) {
                    uint32_t* const row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texels->pixels) + y * texels->pitch);
                    for (int32_t x = 0; x < kWidth; ++x) {
                        // Alphas of every value, some wholly transparent or opaque.
                        const uint32_t a = y == 0 ? 0u : y == 1 ? 255u : static_cast<uint32_t>((x * (y + 3)) & 0xff);
                        // Taking the colour from column 255 - x and another row keeps source and
                        // destination apart: blue 255 - x is blended over blue x.
                        const uint32_t t = a << 24 | (background(255 - x, y + 5) & 0x00ffffffu);
                        row[x] = t;
                        uint32_t b = t;
                        if (modulated) {
                            // Alpha is scaled like the colours, and the colours are not multiplied
                            // by it: the blend applies the alpha afterwards. A texel alpha of 200
                            // under a modulation of 128 gives 25600 / 255, cut to 100.
                            b = modulated_byte(t >> 24, mod.a) << 24 | modulated_byte((t >> 16) & 0xff, mod.r) << 16 |
                                modulated_byte((t >> 8) & 0xff, mod.g) << 8 | modulated_byte(t & 0xff, mod.b);
                        }
                        baked[y * kWidth + x] = b;
                    }
                }
                SDL_SetSurfaceBlendMode(texels, SDL_BLENDMODE_BLEND);
                if (modulated) {
                    SDL_SetSurfaceColorMod(texels, mod.r, mod.g, mod.b);
                    SDL_SetSurfaceAlphaMod(texels, mod.a);
                }
                SDL_Surface* const surface = painted(format);
                // A surface blit writes at once, so there is nothing to flush here.
                ASSERT_TRUE(SDL_BlitSurface(texels, nullptr, surface, nullptr));
                std::vector<uint32_t> ours = background_rows();
                for (int32_t y = 0; y < kHeight; ++y) {
                    // The two kinds of copy are matched by different roundings: SOFT_BLEND_CUT for
                    // the modulated one, SOFT_BLEND_VECTOR for the plain one. The mode has to
                    // follow the way SDL copies.
                    gfx_soft_blend_row(&ours[y * kWidth], &baked[y * kWidth], kWidth,
                                       modulated ? SOFT_BLEND_CUT : SOFT_BLEND_VECTOR,
                                       format == SDL_PIXELFORMAT_ARGB8888);
                }
                expect_rows_equal(surface, ours, format, modulated ? "modulated copy" : "plain copy", mod);
                if (modulated) {
                    // The texels as they are, modulated while they are
                    // blended into a canvas.
                    SDL_Surface* const canvas_surface = painted(format);
                    const GfxSoftCanvas canvas{canvas_surface, 0, 0, SDL_Rect{0, 0, kWidth, kHeight},
                                               format == SDL_PIXELFORMAT_ARGB8888};
                    // The order is red, green, blue, alpha, not that of the bytes in an ARGB8888
                    // pixel.
                    const uint8_t modulate[4] = {mod.r, mod.g, mod.b, mod.a};
                    gfx_soft_blend_modulated(canvas, texels->pixels, texels->pitch, 0, 0, 0, 0, kWidth, kHeight, modulate);
                    std::vector<uint32_t> blended(kWidth * kHeight);
                    for (int32_t y = 0; y < kHeight; ++y) {
                        // Takes the canvas out of its pitch into packed rows for the comparison.
                        memcpy(&blended[y * kWidth], static_cast<uint8_t*>(canvas_surface->pixels) + y * canvas_surface->pitch,
                               kWidth * 4);
                    }
                    // Compared with the same SDL surface as the baked rows, so baking first and
                    // modulating on the way must agree with each other too.
                    expect_rows_equal(surface, blended, format, "modulated while blended", mod);
                    SDL_DestroySurface(canvas_surface);
                }
                SDL_DestroySurface(surface);
                SDL_DestroySurface(texels);
            }
        }
    }
}

// A triangle covering the whole surface, textured by one texel and tinted,
// drawn by the renderer, against the rows blending that texel tinted as
// the renderer tints an unblended triangle (each share cut).
TEST_P(SoftBlendTest, CutRowsMatchTheRenderersTriangles) {
    for (const SDL_PixelFormat format : kFormats) {
        for (const Colour& texel : kColours) {
            // The first tint is opaque white, which leaves the texel as it is.
            for (const Colour& tint : {Colour{255, 255, 255, 255}, Colour{229, 51, 76, 127}, Colour{20, 200, 36, 254}}) {
                SDL_Surface* const surface = painted(format);
                SDL_Renderer* const renderer = SDL_CreateSoftwareRenderer(surface);
                ASSERT_NE(renderer, nullptr) << SDL_GetError();
                SDL_Surface* const one = SDL_CreateSurface(1, 1, SDL_PIXELFORMAT_ARGB8888);
                const uint32_t t = static_cast<uint32_t>(texel.a) << 24 | static_cast<uint32_t>(texel.r) << 16 |
                                   static_cast<uint32_t>(texel.g) << 8 | texel.b;
                *static_cast<uint32_t*>(one->pixels) = t;
                SDL_Texture* const texture = SDL_CreateTextureFromSurface(renderer, one);
                ASSERT_NE(texture, nullptr) << SDL_GetError();
                SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
                const SDL_FColor colour{tint.r / 255.0f, tint.g / 255.0f, tint.b / 255.0f, tint.a / 255.0f};
                // Corners at (0, 0), (512, 0) and (0, 17). At the surface's far corner, 256 / 512
                // + 8 / 17 is about 0.97, still below 1, so the slanted edge passes outside and no
                // pixel is missed. All three texture coordinates are the middle of the one texel.
                const SDL_Vertex v[3] = {{{0.0f, 0.0f}, colour, {0.5f, 0.5f}},
                                         {{2.0f * kWidth, 0.0f}, colour, {0.5f, 0.5f}},
                                         {{0.0f, 2.0f * kHeight + 1.0f}, colour, {0.5f, 0.5f}}};
                ASSERT_TRUE(SDL_RenderGeometry(renderer, texture, v, 3, nullptr, 0));
                SDL_FlushRenderer(renderer);
                // Integer division drops the remainder: texel alpha 200 under tint alpha 127 is
                // 25400 / 255, cut to 99.
                const auto cut = [](uint32_t a, uint32_t b) { return a * b / 255u; };
                const uint32_t baked = cut(texel.a, tint.a) << 24 | cut(texel.r, tint.r) << 16 |
                                       cut(texel.g, tint.g) << 8 | cut(texel.b, tint.b);
                // One row serves for the whole height, as each pixel is blended with the same
                // texel.
                const std::vector<uint32_t> texels(kWidth, baked);
                std::vector<uint32_t> ours = background_rows();
                for (int32_t y = 0; y < kHeight; ++y) {
                    gfx_soft_blend_row(&ours[y * kWidth], texels.data(), kWidth, SOFT_BLEND_CUT,
                                       format == SDL_PIXELFORMAT_ARGB8888);
                }
                expect_rows_equal(surface, ours, format, "triangle", texel);
                // Destroying a renderer also destroys its textures, so the texture has to be
                // released before it.
                SDL_DestroyTexture(texture);
                SDL_DestroySurface(one);
                SDL_DestroyRenderer(renderer);
                SDL_DestroySurface(surface);
            }
        }
    }
}

// The vectorised rows against the portable ones, bit for bit (the unused
// byte too), at every length up to a few lanes and every offset into them.
TEST_P(SoftBlendTest, VectorRowsMatchThePortableRows) {
    // Room for the largest offset and length, 6 + 40 = 46, with pixels left over behind them to
    // show a write past the end.
    std::vector<uint32_t> texels(64);
    std::vector<uint32_t> base(64);
    // A fixed seed, so a failing round comes out the same on the next run.
    uint32_t seed = 12345;
    const auto next = [&seed] {
        // The product wraps modulo 2^32, as unsigned arithmetic does. The shift drops the lowest
        // bit, which merely alternates in such a generator, and leaves the top bit clear: alphas
        // reach 127 at most until the runs below set them to 255.
        seed = seed * 1103515245u + 12345u;
        return seed >> 1;
    };
    for (int32_t round = 0; round < 40; ++round) {
        for (size_t i = 0; i < texels.size(); ++i) {
            texels[i] = next();
            // Runs of wholly transparent and of opaque texels.
            if ((i / 9 + static_cast<size_t>(round)) % 4 == 0) texels[i] &= 0x00ffffffu;
            // Set after the clearing above, so opaque wins where the runs overlap: in round 0
            // texels 0 to 8 are cleared and then made opaque. The round shifts both patterns along
            // the row.
            if ((i / 11 + static_cast<size_t>(round)) % 5 == 0) texels[i] |= 0xff000000u;
            base[i] = next();
        }
        for (const bool alpha : {false, true}) {
            // The premultiplied mode is checked only here, against the portable rows and not
            // against SDL.
            for (const GfxSoftBlend blend : {SOFT_BLEND_CUT, SOFT_BLEND_VECTOR, SOFT_BLEND_PREMULTIPLIED}) {
                // Starts at 0, so the empty row is covered, and the steps of one leave remainders
                // of different sizes after the full lanes.
                for (int32_t n = 0; n <= 40; ++n) {
                    const int32_t at = round % 7;
                    // The whole vectors are compared later, not just the n pixels, so a stray
                    // write before or after the row shows as well.
                    std::vector<uint32_t> fast = base;
                    std::vector<uint32_t> plain = base;
                    gfx_soft_blend_row(&fast[at], &texels[at], n, blend, alpha);
                    gfx_soft_blend_row_portable(&plain[at], &texels[at], n, blend, alpha);
                    ASSERT_EQ(fast, plain) << "blend " << blend << " n " << n << " alpha " << alpha;
                    const uint32_t c = texels[at] | 0x01000000u;  // a fill is never wholly transparent
                    // With the bit set above, the alpha lies between 1 and 254: 0 has become 1,
                    // and 255 is lowered to 254.
                    const uint8_t a = static_cast<uint8_t>(c >> 24 == 255 ? 254 : c >> 24);
                    // Back to the untouched pixels, so that the fill is judged apart from the
                    // blend before it.
                    fast = base;
                    plain = base;
                    gfx_soft_fill_row(&fast[at], n, (c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff, a, blend, alpha);
                    gfx_soft_fill_row_portable(&plain[at], n, (c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff, a, blend,
                                               alpha);
                    ASSERT_EQ(fast, plain) << "fill " << blend << " n " << n << " alpha " << alpha;
                }
            }
        }
    }
}

// Runs each test above with both settings of the switch and names the runs, so a failure tells
// which lanes it came from.
INSTANTIATE_TEST_SUITE_P(Lanes, SoftBlendTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Wide" : "Narrow"; });

}  // namespace
