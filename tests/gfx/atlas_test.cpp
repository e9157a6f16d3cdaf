#include "gfx/sprites/atlas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/gfx/sprite_test_support.h"

namespace {

AtlasPage blank_page(int32_t w, int32_t h) {
    AtlasPage p{};
    p.width = w;
    p.height = h;
    p.shelf_x = GFX_ATLAS_SHELF_X;
    p.shelf_y = GFX_ATLAS_SHELF_Y;
    return p;
}

struct Placed {
    int32_t x, y;
};

Placed place(AtlasPage* p, int32_t w, int32_t h) {
    Placed at{-1, -1};
    EXPECT_EQ(gfx_atlas_page_allocate(p, w, h, &at.x, &at.y), 1) << w << "x" << h;
    return at;
}

TEST(AtlasSize, EffectivePageSide) {
    struct Case {
        int32_t configured;
        int64_t device_max;
        int32_t side;
    };
    const Case cases[] = {
        {2048, 16384, 2048}, {2048, 1500, 1024}, {2048, 200, 0},  {2048, 0, 2048},
        {256, 0, 256},       {4096, 4096, 4096}, {3000, 16384, 0}, {8192, 16384, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gfx_atlas_effective_size(c.configured, c.device_max), c.side)
            << c.configured << " under " << c.device_max;
    }
}

// Images sit one pixel inside their padded rectangle; shelves start at
// (1, 6) and open a new row when the next one does not fit across.
TEST(AtlasPacker, ShelvesAndBestFitOfGivenBackRectangles) {
    AtlasPage p = blank_page(256, 256);
    const Placed a = place(&p, 30, 20);
    EXPECT_EQ(a.x, 2);
    EXPECT_EQ(a.y, 7);
    EXPECT_EQ(p.shelf_x, 33);
    EXPECT_EQ(p.shelf_height, 22);
    const Placed b = place(&p, 100, 10);
    EXPECT_EQ(b.x, 34);
    EXPECT_EQ(b.y, 7);
    EXPECT_EQ(p.shelf_height, 22);
    // 33 + 102 + 122 > 256: a new shelf below the tallest of the row.
    const Placed c = place(&p, 120, 40);
    EXPECT_EQ(c.x, 2);
    EXPECT_EQ(c.y, 29);
    EXPECT_EQ(p.shelf_y, 28);
    EXPECT_EQ(p.live_allocations, 3);

    // Two neighbours on one row given back merge into one rectangle ...
    gfx_atlas_add_free_rect(&p, 1, 6, 32, 22);
    gfx_atlas_add_free_rect(&p, 33, 6, 102, 12);
    ASSERT_EQ(p.free_count, 2);  // different heights do not merge
    gfx_atlas_add_free_rect(&p, 33, 18, 102, 10);
    ASSERT_EQ(p.free_count, 1);  // stacked, then beside the first
    EXPECT_EQ(p.free_rects[0].x, 1);
    EXPECT_EQ(p.free_rects[0].y, 6);
    EXPECT_EQ(p.free_rects[0].width, 134);
    EXPECT_EQ(p.free_rects[0].height, 22);
    // ... which a later allocation takes before the shelf, giving back the
    // remainders to the right and below.
    const int32_t shelf_x = p.shelf_x;
    const Placed d = place(&p, 50, 8);
    EXPECT_EQ(d.x, 2);
    EXPECT_EQ(d.y, 7);
    EXPECT_EQ(p.shelf_x, shelf_x);
    ASSERT_EQ(p.free_count, 2);
    EXPECT_EQ(p.free_rects[0].x, 53);
    EXPECT_EQ(p.free_rects[0].width, 82);
    EXPECT_EQ(p.free_rects[0].height, 10);
    EXPECT_EQ(p.free_rects[1].y, 16);
    EXPECT_EQ(p.free_rects[1].width, 134);
    EXPECT_EQ(p.free_rects[1].height, 12);
    // The smallest rectangle that fits wins.
    const Placed e = place(&p, 80, 8);
    EXPECT_EQ(e.x, 54);
    EXPECT_EQ(e.y, 7);
}

TEST(AtlasPacker, FullPageRefusesAndLeavesItUnchanged) {
    AtlasPage p = blank_page(256, 256);
    place(&p, 252, 247);  // exactly to the bottom-right corner
    const AtlasPage before = p;
    int32_t x = 0;
    int32_t y = 0;
    EXPECT_EQ(gfx_atlas_page_allocate(&p, 1, 1, &x, &y), 0);
    EXPECT_EQ(memcmp(&before, &p, sizeof p), 0);
}

TEST(AtlasPacker, AFullFreeListKeepsTheLargerRectangles) {
    AtlasPage p = blank_page(4096, 4096);
    // 256 rectangles far apart (none merges), areas 4 .. 259 x 4.
    for (int32_t i = 0; i < GFX_ATLAS_MAX_FREE_RECTS; ++i) gfx_atlas_add_free_rect(&p, i * 300, 0, i + 1, 4);
    ASSERT_EQ(p.free_count, GFX_ATLAS_MAX_FREE_RECTS);
    // Smaller than the smallest (1 x 4): dropped.
    gfx_atlas_add_free_rect(&p, 0, 1000, 1, 3);
    EXPECT_EQ(p.free_rects[0].width, 1);
    EXPECT_EQ(p.free_rects[0].y, 0);
    // Larger: replaces the smallest.
    gfx_atlas_add_free_rect(&p, 0, 2000, 10, 10);
    EXPECT_EQ(p.free_count, GFX_ATLAS_MAX_FREE_RECTS);
    EXPECT_EQ(p.free_rects[0].y, 2000);
    // Empty rectangles are ignored.
    gfx_atlas_add_free_rect(&p, 0, 3000, 0, 10);
    EXPECT_EQ(p.free_rects[0].y, 2000);
}

// Pages on the software renderer.
class AtlasPageTest : public SpriteRendererTest {
protected:
    void TearDown() override {
        SpriteRendererTest::TearDown();
        ASSERT_EQ(gfx_set_atlas_page_size(2048), 1);
    }

    // One texel of a page, copied unblended to the target and read back.
    Rgba texel(int32_t page, int32_t x, int32_t y) {
        SDL_Renderer* const r = gfx_state()->renderer;
        SDL_Texture* const t = gfx_atlas_page(page)->texture;
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        const SDL_FRect src{static_cast<float>(x), static_cast<float>(y), 1, 1};
        const SDL_FRect dst{0, 0, 1, 1};
        SDL_RenderTexture(r, t, &src, &dst);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        return at(0, 0);
    }
};

TEST_F(AtlasPageTest, SharedAndDedicatedPlacement) {
    ASSERT_EQ(gfx_atlas_page_size(), 2048);
    struct Case {
        int32_t w, h;
        int32_t dedicated;
        int32_t page_w, page_h;
    };
    const Case cases[] = {
        {2045, 2040, 0, 2048, 2048},
        {2046, 10, 1, 2056, 18},
        {10, 2041, 1, 20, 2049},
    };
    for (const Case& c : cases) {
        int32_t page = -1;
        int32_t x = 0;
        int32_t y = 0;
        ASSERT_EQ(gfx_atlas_allocate(c.w, c.h, &page, &x, &y), 1) << c.w << "x" << c.h;
        const AtlasPage* const p = gfx_atlas_page(page);
        EXPECT_EQ(p->dedicated, c.dedicated) << c.w << "x" << c.h;
        EXPECT_EQ(p->width, c.page_w);
        EXPECT_EQ(p->height, c.page_h);
        EXPECT_EQ(x, 2);
        EXPECT_EQ(y, 7);
    }
    EXPECT_EQ(gfx_atlas_page_count(), 3);
    // Freeing the dedicated page in the last slot destroys it and shrinks
    // the count past it.
    gfx_atlas_free(2, 1, 6, 12, 2043);
    EXPECT_EQ(gfx_atlas_page(2)->texture, nullptr);
    EXPECT_EQ(gfx_atlas_page_count(), 2);
    // The page size is fixed once a page exists.
    EXPECT_EQ(gfx_set_atlas_page_size(1024), 0);
}

TEST_F(AtlasPageTest, PageSizeIsSetOnlyBeforeThePageExists) {
    EXPECT_EQ(gfx_set_atlas_page_size(3000), 0);
    EXPECT_EQ(gfx_set_atlas_page_size(8192), 0);
    EXPECT_EQ(gfx_set_atlas_page_size(128), 0);
    EXPECT_EQ(gfx_set_atlas_page_size(1024), 1);
    int32_t page = -1;
    int32_t x = 0;
    int32_t y = 0;
    ASSERT_EQ(gfx_atlas_allocate(16, 16, &page, &x, &y), 1);
    EXPECT_EQ(gfx_atlas_page(page)->width, 1024);
    EXPECT_EQ(gfx_set_atlas_page_size(512), 0);
}

TEST_F(AtlasPageTest, EmptiedSharedPageStartsAgainAtTheShelfStart) {
    int32_t page = -1;
    int32_t x = 0;
    int32_t y = 0;
    ASSERT_EQ(gfx_atlas_allocate(30, 20, &page, &x, &y), 1);
    ASSERT_EQ(gfx_atlas_allocate(40, 20, &page, &x, &y), 1);
    EXPECT_EQ(x, 34);
    gfx_atlas_free(page, 33, 6, 42, 22);
    gfx_atlas_free(page, 1, 6, 32, 22);
    const AtlasPage* const p = gfx_atlas_page(page);
    EXPECT_EQ(p->live_allocations, 0);
    EXPECT_EQ(p->free_count, 0);
    ASSERT_EQ(gfx_atlas_allocate(50, 50, &page, &x, &y), 1);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 7);
    EXPECT_NE(p->texture, nullptr);  // emptied, not destroyed
}

// A new page is transparent but for its patches; an upload repeats the
// image's edge pixels into its border and into any extra padded area.
TEST_F(AtlasPageTest, PatchesAndEdgePadding) {
    ASSERT_EQ(gfx_set_atlas_page_size(256), 1);
    int32_t page = -1;
    int32_t x = 0;
    int32_t y = 0;
    ASSERT_EQ(gfx_atlas_allocate(2, 2, &page, &x, &y), 1);
    const Rgba magenta{255, 0, 255, 255};
    const Rgba grey{24, 24, 24, 255};
    const Rgba white{255, 255, 255, 255};
    const Rgba none{0, 0, 0, 0};
    EXPECT_EQ(texel(page, 1, 1), white);
    EXPECT_EQ(texel(page, 2, 2), white);
    EXPECT_EQ(texel(page, 5, 1), magenta);
    EXPECT_EQ(texel(page, 6, 1), grey);
    EXPECT_EQ(texel(page, 5, 2), grey);
    EXPECT_EQ(texel(page, 6, 2), magenta);
    EXPECT_EQ(texel(page, 0, 0), none);
    EXPECT_EQ(texel(page, 3, 1), none);

    // Image (2 x 2) at (2, 7) written over a padded 6 x 5 allocation.
    const uint8_t image[16] = {10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255, 40, 0, 0, 255};
    ASSERT_EQ(gfx_atlas_upload(page, x, y, image, 2, 2, 6, 5), 1);
    const uint8_t want[5][6] = {
        {10, 10, 20, 20, 20, 20}, {10, 10, 20, 20, 20, 20}, {30, 30, 40, 40, 40, 40},
        {30, 30, 40, 40, 40, 40}, {30, 30, 40, 40, 40, 40},
    };
    for (int32_t r = 0; r < 5; ++r) {
        for (int32_t c = 0; c < 6; ++c) {
            EXPECT_EQ(texel(page, 1 + c, 6 + r), (Rgba{want[r][c], 0, 0, 255})) << "column " << c << " row " << r;
        }
    }
    EXPECT_EQ(gfx_atlas_upload(page, x, y, image, 2, 2, 3, 4), 0);  // padding narrower than the border
    EXPECT_EQ(gfx_atlas_upload(page, x, y, nullptr, 2, 2, 4, 4), 0);
}

TEST_F(AtlasPageTest, TableOf256Slots) {
    ASSERT_EQ(gfx_set_atlas_page_size(256), 1);
    for (int32_t i = 0; i < GFX_ATLAS_MAX_PAGES; ++i) ASSERT_EQ(gfx_atlas_new_page(256, 256, 0), i);
    EXPECT_EQ(gfx_atlas_new_page(256, 256, 0), -1);
    // A slot emptied below the count is taken first.
    gfx_atlas_free(0, 1, 6, 10, 10);  // shared: only rewinds
    EXPECT_NE(gfx_atlas_page(0)->texture, nullptr);
    gfx_atlas_reset();
    EXPECT_EQ(gfx_atlas_page_count(), 0);
    EXPECT_EQ(gfx_atlas_page(255)->texture, nullptr);
}

}  // namespace
