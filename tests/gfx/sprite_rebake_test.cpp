#include "gfx/sprites/sprite_rebake.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "gfx/device/gfx_state.h"
#include "gfx/frame/presentation.h"
#include "gfx/sprites/sprite_bake.h"
#include "gfx/sprites/sprite_decoder.h"
#include "tests/gfx/sprite_test_support.h"
#include "tests/gfx/test_frame.h"

namespace {

// Re-bakes after a change of the sprite raster ratio, decoded by a decoder
// that takes seconds over each file that asks it to ("misbehave:slow" and
// the file's real bytes after it).
class WindowRebakeTest : public SpriteRendererTest {
protected:
    void SetUp() override {
        SpriteRendererTest::SetUp();
        setenv("KAVRIN_GFX_SPRITE_DECODER", WOLDRUN_BINARY_DIR "/woldrun_misbehaving_decoder", 1);
        gfx_sprite_limits_forget();
    }
    void TearDown() override {
        SpriteRendererTest::TearDown();
        unsetenv("KAVRIN_GFX_SPRITE_DECODER");
        gfx_sprite_limits_forget();
    }

    // The file becomes a slow one whose decode gives `rest`.
    static void make_slow(const std::string& file, const std::string& rest) {
        write_text_file(file, "misbehave:slow\n" + rest);
    }
    static std::string png_bytes(Rgba c) {
        const std::string temp = asset_file("slow-source.png");
        write_solid_png(temp, 4, 4, c);
        std::ifstream in(temp, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::filesystem::remove(temp);
        return bytes;
    }

    Rgba drawn(int32_t handle) {
        TestFrame f;
        const int32_t k = f.instance();
        f.i32[gfx_instance_i32(k) + GFX_INSTANCE_HANDLE] = handle;
        f.run(k, 1);
        clear_black();
        gfx_draw_batch(f.i32.data(), f.f32.data(), 0, 1, 0, 1);
        return at(5, 5);
    }

    // Waits (for up to 60 s: a loaded machine stretches the decoder's
    // seconds) until the record's decode is over, without drawing.
    static bool decode_ends(const SpriteRecord* r) {
        for (int32_t i = 0; i < 6000; ++i) {
            if (r->decode == nullptr || gfx_decode_sprite_done(r->decode)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The window's density changes: every sprite is re-baked at 2/1.
    static void window_changes() {
        gfx_state()->sprite_raster_ratio = GfxRatio{2, 1};
        gfx_sprites_mark_dirty();
    }
};

// While the new decode runs, frames draw the old texture (at its old raster,
// in logical units) without waiting for it; once it is over the next frame
// takes the new one before it draws.
TEST_F(WindowRebakeTest, TheOldPictureIsDrawnUntilTheNewDecodeIsOver) {
    const Rgba red{255, 0, 0, 255};
    const Rgba blue{0, 0, 255, 255};
    const std::string file = asset_file("old-picture/a.png");
    write_solid_png(file, 4, 4, red);
    const int32_t h = gfx_load_sprite("/assets/old-picture/a.png", 10, 10);
    ASSERT_GT(h, 0);
    SpriteRecord* const r = gfx_sprite_from_handle(h);
    make_slow(file, png_bytes(blue));
    window_changes();
    ASSERT_NE(r->decode, nullptr);
    for (int32_t frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(drawn(h), red);
        // Still pending after the draw: it did not wait for the decoder.
        ASSERT_NE(r->decode, nullptr);
        EXPECT_EQ(gfx_decode_sprite_done(r->decode), 0);
        EXPECT_EQ(r->dirty, 1);
        EXPECT_EQ(r->raster_width, 10);
    }
    ASSERT_TRUE(decode_ends(r));
    gfx_sprites_take_decoded();
    EXPECT_EQ(r->dirty, 0);
    EXPECT_EQ(r->raster_width, 20);
    EXPECT_EQ(r->logical_width, 10);
    EXPECT_EQ(drawn(h), blue);
    EXPECT_EQ(gfx_sprite_from_handle(h), r);
}

// A density change measured from the window marks the sprites once the new
// raster ratio is in place, so the decode each starts is the one its next
// bake takes, not one for the raster it leaves.
TEST_F(WindowRebakeTest, AMeasuredDensityChangeDecodesTheRasterItsBakeTakes) {
    const std::string file = asset_file("old-picture/measured.png");
    write_solid_png(file, 4, 4, Rgba{255, 0, 0, 255});
    const int32_t h = gfx_load_sprite("/assets/old-picture/measured.png", 10, 10);
    ASSERT_GT(h, 0);
    SpriteRecord* const r = gfx_sprite_from_handle(h);
    ASSERT_EQ(r->raster_width, 10);
    // Half the logical size on the same output: two pixels a unit.
    gfx_state()->presentation.logical_width = kW / 2;
    gfx_state()->presentation.logical_height = kH / 2;
    gfx_update_display_metrics();
    ASSERT_EQ(gfx_state()->sprite_raster_ratio.num, 2);
    ASSERT_EQ(gfx_state()->sprite_raster_ratio.den, 1);
    EXPECT_EQ(r->dirty, 1);
    ASSERT_NE(r->decode, nullptr);
    EXPECT_EQ(gfx_decode_sprite_asks(r->decode, r->path, 20, 20, 0), 1);
    EXPECT_EQ(gfx_decode_sprite_asks(r->decode, r->path, 10, 10, 0), 0);
    ASSERT_TRUE(decode_ends(r));
    gfx_sprites_take_decoded();
    EXPECT_EQ(r->dirty, 0);
    EXPECT_EQ(r->raster_width, 20);
}

// A decode that is over by the time a frame draws the sprite is taken by
// that draw, as it is without a frame's start before it.
TEST_F(WindowRebakeTest, ADrawAfterTheDecodeEndsTakesTheNewPicture) {
    const std::string file = asset_file("old-picture/b.png");
    write_solid_png(file, 4, 4, Rgba{255, 0, 0, 255});
    const int32_t h = gfx_load_sprite("/assets/old-picture/b.png", 10, 10);
    ASSERT_GT(h, 0);
    SpriteRecord* const r = gfx_sprite_from_handle(h);
    make_slow(file, png_bytes(Rgba{0, 255, 0, 255}));
    window_changes();
    ASSERT_TRUE(decode_ends(r));
    EXPECT_EQ(drawn(h), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(r->raster_width, 20);
}

// A refused re-bake draws the old picture while it decodes, then the
// fallback, with one refusal, and is not tried again until something it
// depends on changes.
TEST_F(WindowRebakeTest, ARefusedRebakeDrawsTheFallbackOnceItsDecodeIsOver) {
    const Rgba red{255, 0, 0, 255};
    const std::string file = asset_file("old-picture/c.png");
    write_solid_png(file, 4, 4, red);
    const int32_t h = gfx_load_sprite("/assets/old-picture/c.png", 10, 10);
    ASSERT_GT(h, 0);
    SpriteRecord* const r = gfx_sprite_from_handle(h);
    const Rgba fallback = drawn(0);
    ASSERT_FALSE(fallback == red);
    LogCapture log;
    make_slow(file, "not a picture");
    window_changes();
    EXPECT_EQ(drawn(h), red);
    EXPECT_EQ(r->rebake.failed, 0);
    ASSERT_TRUE(decode_ends(r));
    gfx_sprites_take_decoded();
    EXPECT_EQ(r->rebake.failed, 1);
    const std::string failed = "Kavrin resource preparation: kind=sprite event=refused";
    EXPECT_EQ(log.count_starting(failed), 1);
    for (int32_t frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(drawn(h), fallback);
        gfx_sprites_take_decoded();
    }
    EXPECT_EQ(log.count_starting(failed), 1);
    EXPECT_EQ(r->dirty, 1);
}

// A frame that is captured waits for the decodes, as if no old picture
// were kept: the screenshot does not depend on the decoder's speed.
TEST_F(WindowRebakeTest, ACapturedFrameWaitsForTheNewPicture) {
    const Rgba blue{0, 0, 255, 255};
    const std::string file = asset_file("old-picture/d.png");
    write_solid_png(file, 4, 4, Rgba{255, 0, 0, 255});
    const int32_t h = gfx_load_sprite("/assets/old-picture/d.png", 10, 10);
    ASSERT_GT(h, 0);
    SpriteRecord* const r = gfx_sprite_from_handle(h);
    make_slow(file, png_bytes(blue));
    window_changes();
    GfxState* const g = gfx_state();
    snprintf(g->screenshot.path, sizeof g->screenshot.path, "%s", "unused.bmp");
    g->screenshot.frame = static_cast<int32_t>(g->presented_frames + 1);
    EXPECT_EQ(drawn(h), blue);
    EXPECT_EQ(r->dirty, 0);
    EXPECT_EQ(r->raster_width, 20);
}

// Once the renderer's textures are gone the old picture cannot be kept:
// the draw waits, as it always has.
TEST_F(WindowRebakeTest, ALostTextureIsNotKept) {
    const Rgba blue{0, 0, 255, 255};
    const std::string file = asset_file("old-picture/e.png");
    write_solid_png(file, 4, 4, Rgba{255, 0, 0, 255});
    const int32_t h = gfx_load_sprite("/assets/old-picture/e.png", 10, 10);
    ASSERT_GT(h, 0);
    SpriteRecord* const r = gfx_sprite_from_handle(h);
    make_slow(file, png_bytes(blue));
    window_changes();
    gfx_state()->renderer_generation += 1;
    EXPECT_EQ(drawn(h), blue);
    EXPECT_EQ(r->dirty, 0);
}

}  // namespace
