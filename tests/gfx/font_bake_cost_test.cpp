// Fonts sound in every table whose bake would still cost minutes and
// gigabytes are refused before stb_truetype bakes them (the loader logs its
// costly-bake line and the game falls back to its text fallback), and the
// fonts as they are shipped and installed bake exactly as stb_truetype
// bakes them unguarded.
#include "gfx/text/font_bake_cost.h"

#include <SDL3/SDL_render.h>
#include <SDL3/SDL_surface.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/gfx/font_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kAssets = std::string(WOLDRUN_BINARY_DIR) + "/app/assets";

// Each unguarded bake runs for a minute or more, or grows past a gigabyte.
struct Hostile {
    const char* what;
    const char* args;
};
const Hostile kHostile[] = {
    {"2,000 tall curves, one unit high", "--points 2000"},
    {"20,000 tall curves, one unit high", "--points 20000"},
    {"65,535 tall curves at an ordinary em", "--points 65535 --normal-height"},
    {"2,000 tall curves drawn as a component", "--points 2000 --composite"},
};

TEST_F(FontTest, CostlyBakesAreRefused) {
    const TempDir tmp("woldrun-font-bake-cost");
    setenv("KAVRIN_ASSET_ROOT", tmp.path().c_str(), 1);
    int32_t n = 0;
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.what);
        const std::string name = "hostile-" + std::to_string(n++) + ".ttf";
        ASSERT_TRUE(make_hostile_font(tmp.file(name), h.args));
        // The body and the heading size, at the least and the largest
        // raster ratio.
        for (const float ratio : {2.0f, 8.0f}) {
            set_fit(1600.0f * ratio, 720.0f * ratio);
            for (const int32_t logical : {18, 96}) {
                std::string log;
                EXPECT_EQ(load(name.c_str(), logical, &log), 0);
                const std::string line = "kavrin_load_font: bake too costly size=" +
                                         std::to_string(static_cast<int32_t>(logical * ratio)) + " atlas=";
                EXPECT_EQ(log.rfind(line, 0), 0u) << log;
                EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
                EXPECT_EQ(gfx_font_slot(0)->in_use, 0);
            }
        }
    }
}

// The alpha of a font's atlas texture, copied to a target of its size with
// blending off and read back.
std::vector<uint8_t> atlas_alpha(SDL_Texture* atlas, int32_t side) {
    SDL_Renderer* r = gfx_renderer();
    std::vector<uint8_t> out;
    SDL_Texture* target =
        SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, side, side);
    if (target == nullptr) return out;
    SDL_Texture* const previous = SDL_GetRenderTarget(r);
    SDL_SetRenderTarget(r, target);
    SDL_SetTextureBlendMode(atlas, SDL_BLENDMODE_NONE);
    SDL_RenderTexture(r, atlas, nullptr, nullptr);
    SDL_SetTextureBlendMode(atlas, SDL_BLENDMODE_BLEND);
    SDL_Surface* read = SDL_RenderReadPixels(r, nullptr);
    SDL_SetRenderTarget(r, previous);
    SDL_DestroyTexture(target);
    SDL_Surface* rgba = read != nullptr ? SDL_ConvertSurface(read, SDL_PIXELFORMAT_RGBA32) : nullptr;
    SDL_DestroySurface(read);
    if (rgba == nullptr) return out;
    out.resize(static_cast<size_t>(side) * side);
    for (int32_t y = 0; y < side; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
        for (int32_t x = 0; x < side; ++x) out[static_cast<size_t>(y) * side + x] = row[4 * x + 3];
    }
    SDL_DestroySurface(rgba);
    return out;
}

TEST_F(FontTest, ShippedAndInstalledFontsBakeAsUnguarded) {
    const TempDir tmp("woldrun-font-bake-same");
    setenv("KAVRIN_ASSET_ROOT", tmp.path().c_str(), 1);
    const std::string fonts[] = {kAssets + "/cinzel.ttf", kAssets + "/woldrun_font.ttf", dejavu_file(kSans),
                                 dejavu_file(kSerif)};
    struct Size {
        float ratio;
        int32_t logical;
    };
    // The body size at the least ratio, and headings at the least and the
    // largest: the atlas starts at each of its first sides and grows.
    const Size sizes[] = {{2.0f, 18}, {2.0f, 96}, {8.0f, 48}};
    int32_t n = 0;
    for (const std::string& file : fonts) {
        SCOPED_TRACE(file);
        const std::vector<uint8_t> bytes = read_bytes(file);
        ASSERT_FALSE(bytes.empty());
        const std::string name = "font-" + std::to_string(n++) + ".ttf";
        FILE* const out = fopen(tmp.file(name).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        fclose(out);
        for (const Size& s : sizes) {
            SCOPED_TRACE(s.logical * s.ratio);
            set_fit(1600.0f * s.ratio, 720.0f * s.ratio);
            std::string log;
            const int32_t h = load(name.c_str(), s.logical, &log);
            ASSERT_GT(h, 0) << log;
            const FontSlot* f = slot_of(h);
            std::vector<uint8_t> bitmap(static_cast<size_t>(f->atlas_side) * f->atlas_side);
            stbtt_bakedchar baked[kFontCharCount];
            ASSERT_GT(stbtt_BakeFontBitmap(bytes.data(), 0, static_cast<float>(f->raster_size), bitmap.data(),
                                           f->atlas_side, f->atlas_side, kFontFirstChar, kFontCharCount, baked),
                      0);
            EXPECT_EQ(memcmp(f->baked, baked, sizeof baked), 0);
            EXPECT_TRUE(atlas_alpha(f->atlas, f->atlas_side) == bitmap);
            kavrin_gfx_release_font(h);
        }
    }
}

}  // namespace
