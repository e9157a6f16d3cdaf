#include <gtest/gtest.h>

#include <SDL3/SDL_render.h>
#include <SDL3/SDL_surface.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "gfx/device/gfx_state.h"
#include "gfx/device/loading_screen.h"

namespace {

TEST(LoadingScreenTest, DotSizeAndOrigin) {
    const struct {
        int32_t w, h, dot, x0, y0;
    } cases[] = {
        {1600, 720, 12, 554, 270},
        {1280, 720, 12, 394, 270},
        // Both quotients below 2: dots of 2, and the picture overhangs.
        {60, 20, 2, -11, -5},
        {0, 0, 2, -41, -15},
        {490, 600, 10, 40, 225},
        {3840, 2160, 36, 1182, 810},
    };
    for (const auto& c : cases) {
        const LoadingLayout l = gfx_loading_layout(c.w, c.h);
        EXPECT_EQ(l.dot, c.dot) << c.w << "x" << c.h;
        EXPECT_EQ(l.x0, c.x0) << c.w << "x" << c.h;
        EXPECT_EQ(l.y0, c.y0) << c.w << "x" << c.h;
    }
}

TEST(LoadingScreenTest, RowsAreAlignedAndTheWordmarkHasMargins) {
    for (int32_t r = 0; r < kLoadingRows; ++r) {
        const std::string row = gfx_loading_row(r);
        ASSERT_EQ(row.size(), 41u) << r;
        EXPECT_EQ(row.find_first_not_of("1 0"), std::string::npos) << r;
        // Letters of five columns with one empty column between them.
        const size_t first = r < 7 ? 3 : 0;
        const size_t letters = r < 7 ? 6 : 7;
        for (size_t gap = 1; gap < letters; ++gap) EXPECT_NE(row[first + gap * 6 - 1], '1') << r;
        if (r < 7) {
            EXPECT_EQ(row.substr(0, 3) + row.substr(38), "      ") << r;
        }
    }
    EXPECT_EQ(std::string(gfx_loading_row(7)).find('1'), std::string::npos);
    EXPECT_STREQ(gfx_loading_row(14), "11111 01110 10001 11110 11111 10001 01110");
}

// Draws the picture with a software renderer on a plain surface and reads
// the dots back.
TEST(LoadingScreenTest, DrawsDotsOnTheBackground) {
    SDL_Surface* surface = SDL_CreateSurface(490, 600, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    GfxState* g = gfx_state();
    const GfxState saved = *g;
    g->window = reinterpret_cast<SDL_Window*>(surface);  // only tested for presence
    g->renderer = renderer;
    g->presentation.logical_width = 490;
    g->presentation.logical_height = 600;
    testing::internal::CaptureStderr();
    gfx_show_loading_screen();
    const std::string log = testing::internal::GetCapturedStderr();
    *g = saved;

    auto pixel = [&](int x, int y) {
        Uint8 r = 0, gg = 0, b = 0, a = 0;
        EXPECT_TRUE(SDL_ReadSurfacePixel(surface, x, y, &r, &gg, &b, &a));
        return (uint32_t{r} << 24) | (uint32_t{gg} << 16) | (uint32_t{b} << 8) | a;
    };
    const uint32_t background = 0x0F141CFFu;
    const uint32_t dot = 0x4299E1FFu;
    const LoadingLayout l = gfx_loading_layout(490, 600);
    for (int32_t r = 0; r < kLoadingRows; ++r) {
        for (int32_t c = 0; c < kLoadingColumns; ++c) {
            const uint32_t want = gfx_loading_row(r)[c] == '1' ? dot : background;
            const int x = l.x0 + c * l.dot;
            const int y = l.y0 + r * l.dot;
            ASSERT_EQ(pixel(x, y), want) << "row " << r << " column " << c;
            ASSERT_EQ(pixel(x + l.dot - 1, y + l.dot - 1), want) << "row " << r << " column " << c;
        }
    }
    EXPECT_EQ(pixel(0, 0), background);
    EXPECT_EQ(pixel(489, 599), background);
    EXPECT_EQ(log, "Kavrin renderer loading screen presented: backend=sdl reason=none surface_generation=" +
                       std::to_string(saved.surface_generation) +
                       " renderer_generation=" + std::to_string(saved.renderer_generation) + "\n");
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}

TEST(LoadingScreenTest, NothingWithoutARenderer) {
    testing::internal::CaptureStderr();
    gfx_show_loading_screen();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
