#include "gfx/primitives/view_areas.h"

#include <gtest/gtest.h>

#include "gfx/drawing/frame_draw.h"
#include "tests/gfx/sprite_test_support.h"
#include "tests/gfx/test_frame.h"

namespace {

class ViewAreasTest : public SpriteRendererTest {
protected:
    // The pixels each kind gained since `before`.
    static double gained(const GfxViewAreas& before, int32_t kind) {
        return gfx_view_areas().pixels[kind] - before.pixels[kind];
    }
};

// Rectangles count the pixels the renderer fills: cut toward zero, within
// the view and the clip; opaque and translucent ones apart.
TEST_F(ViewAreasTest, RectanglesCountTheirPixelsWithinViewAndClip) {
    const struct {
        const char* what;
        float x, y, w, h, a;
        int32_t kind;
        double pixels;
    } cases[] = {
        {"inside", 10.0f, 10.0f, 20.0f, 5.0f, 1.0f, VIEW_AREA_OPAQUE_FILL, 100.0},
        {"cut toward zero", 10.7f, 10.2f, 20.9f, 5.9f, 1.0f, VIEW_AREA_OPAQUE_FILL, 100.0},
        {"past the right edge", 90.0f, 0.0f, 20.0f, 10.0f, 0.5f, VIEW_AREA_BLENDED_FILL, 60.0},
        {"above the view", 0.0f, -20.0f, 10.0f, 30.0f, 0.5f, VIEW_AREA_BLENDED_FILL, 100.0},
        {"outside", 200.0f, 10.0f, 10.0f, 10.0f, 0.5f, VIEW_AREA_BLENDED_FILL, 0.0},
    };
    for (const auto& c : cases) {
        const GfxViewAreas before = gfx_view_areas();
        gfx_fill_rect(c.x, c.y, c.w, c.h, 0.2f, 0.4f, 0.6f, c.a);
        EXPECT_EQ(gained(before, c.kind), c.pixels) << c.what;
        EXPECT_EQ(gfx_view_areas().modulated, before.modulated) << c.what;
    }
    EXPECT_EQ(gfx_view_areas().view_pixels, static_cast<double>(kW * kH));

    gfx_set_clip_rect(GfxClipRect{0.0f, 0.0f, 15.0f, 12.0f});
    const GfxViewAreas before = gfx_view_areas();
    gfx_fill_rect(10.0f, 10.0f, 20.0f, 5.0f, 0.2f, 0.4f, 0.6f, 1.0f);
    EXPECT_EQ(gained(before, VIEW_AREA_OPAQUE_FILL), 10.0);
    gfx_clear_clip_stack();
}

// Drawn quads count their area, a turned one its own and not its box's,
// and a tinted or translucent one blended with its modulation is counted as
// modulated too.
TEST_F(ViewAreasTest, BatchedQuadsCountTheirAreaAndModulation) {
    write_solid_png(asset_file("areas/solid.png"), 8, 8, Rgba{200, 100, 50, 255});
    const int32_t solid = gfx_load_sprite("/assets/areas/solid.png", 8, 8);
    ASSERT_GT(solid, 0);
    const struct {
        const char* what;
        float rotation;
        int32_t colour;
        double pixels;
        double modulated;
    } cases[] = {
        {"upright, untinted", 0.0f, -1, 200.0, 0.0},
        {"upright, translucent", 0.0f, static_cast<int32_t>(0xFFFFFF80u), 200.0, 200.0},
        // Turned, from a target with the tint baked in: a plain blend.
        {"a quarter turn, tinted", 90.0f, static_cast<int32_t>(0x80FFFFFFu), 200.0, 0.0},
    };
    for (const auto& c : cases) {
        TestFrame f;
        add_instance(f, {.handle = solid, .x = 30.0f, .y = 20.0f, .w = 20.0f, .h = 10.0f, .origin_x = 10.0f,
                         .origin_y = 5.0f, .rotation = c.rotation, .colour = c.colour});
        f.run(0, 1);
        const GfxViewAreas before = gfx_view_areas();
        draw_batches(f);
        const GfxViewAreas after = gfx_view_areas();
        double total = 0.0;
        for (int32_t k = 0; k < VIEW_AREA_KINDS; ++k) total += after.pixels[k] - before.pixels[k];
        EXPECT_NEAR(total, c.pixels, 1e-9) << c.what;
        EXPECT_NEAR(after.modulated - before.modulated, c.modulated, 1e-9) << c.what;
    }
}

TEST(ViewAreaNamesTest, EveryKindHasAName) {
    for (int32_t k = 0; k < VIEW_AREA_KINDS; ++k) EXPECT_STRNE(gfx_view_area_name(k), "?") << k;
    EXPECT_STREQ(gfx_view_area_name(VIEW_AREA_KINDS), "?");
    EXPECT_STREQ(gfx_view_area_name(-1), "?");
}

}  // namespace
