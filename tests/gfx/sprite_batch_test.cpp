#include "gfx/drawing/sprite_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "gfx/frame/frame_submit.h"
#include "gfx/targets/fill_targets.h"
#include "gfx/drawing/frame_draw.h"
#include "gfx/sprites/sprite_decoder.h"
#include "gfx/targets/sprite_targets.h"
#include "tests/gfx/sprite_test_support.h"
#include "tests/gfx/test_frame.h"

namespace {

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kMagenta{255, 0, 255, 255};
constexpr Rgba kGrey{24, 24, 24, 255};

class SpriteBatchTest : public SpriteRendererTest {
protected:
    void TearDown() override {
        SpriteRendererTest::TearDown();
        ASSERT_EQ(gfx_set_atlas_page_size(2048), 1);
    }

    // Draws the frame's whole order list as one batch walk.
    GfxBatchStats draw(TestFrame& f) {
        const GfxBatchStats before = *gfx_batch_stats();
        draw_batches(f);
        const GfxBatchStats after = *gfx_batch_stats();
        return GfxBatchStats{after.geometry_calls - before.geometry_calls, after.quads - before.quads};
    }

    int32_t load_solid(const std::string& name, int32_t w, int32_t h, Rgba c) {
        write_solid_png(asset_file("batch/" + name), w, h, c);
        const int32_t handle = gfx_load_sprite(("/assets/batch/" + name).c_str(), w, h);
        EXPECT_GT(handle, 0) << name;
        return handle;
    }
};

// Three instances on page 0, an opaque rectangle on the pixel grid (filled
// on its own between them: the same pixels, without a blend), then a run on
// page 1: two geometry calls of four quads.
TEST_F(SpriteBatchTest, OneGeometryCallPerPageRun) {
    ASSERT_EQ(gfx_set_atlas_page_size(256), 1);
    const int32_t small = load_solid("small.png", 8, 8, kRed);
    const int32_t big = load_solid("big.png", 250, 240, kBlue);
    ASSERT_EQ(gfx_sprite_from_handle(small)->page, 0);
    ASSERT_EQ(gfx_sprite_from_handle(big)->page, 1);
    clear_black();
    TestFrame f;
    const int32_t first = add_instance(f, {small, 0, 0, 8, 8});
    add_instance(f, {small, 10, 0, 8, 8});
    add_instance(f, {small, 20, 0, 8, 8});
    f.run(first, 3);
    f.rect(40, 0, 8, 8, 0, 1, 0, 1);
    add_instance(f, {big, 0, 20, 20, 20});
    f.run(3, 1);
    const GfxBatchStats s = draw(f);
    EXPECT_EQ(s.geometry_calls, 2u);
    EXPECT_EQ(s.quads, 4u);
    EXPECT_EQ(at(4, 4), kRed);
    EXPECT_EQ(at(24, 4), kRed);
    EXPECT_EQ(at(44, 4), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(at(10, 30), kBlue);
    EXPECT_EQ(at(30, 4), kBlack);
}

TEST_F(SpriteBatchTest, AtMost2048QuadsPerCall) {
    const int32_t h = load_solid("many.png", 4, 4, kRed);
    TestFrame f;
    for (int32_t k = 0; k < 3000; ++k) add_instance(f, {h, static_cast<float>(k % 90), 0, 4, 4});
    f.run(0, 3000);
    const GfxBatchStats s = draw(f);
    EXPECT_EQ(s.geometry_calls, 2u);
    EXPECT_EQ(s.quads, 3000u);
}

// A rectangle with no run ahead of it before a text takes the fallback
// sprite's page, made for it when no page exists, and keeps its colour; an
// opaque one on the pixel grid is filled, a translucent one or one off the
// grid is a quad of the page.
TEST_F(SpriteBatchTest, RectangleWithoutARunUsesTheFallbackPage) {
    clear_black();
    TestFrame f;
    f.rect(5, 5, 10, 10, 0, 0, 1, 1);
    f.rect(20, 5, 10, 10, 0, 0, 1, 0.5f);
    f.rect(35.5f, 5, 10, 10, 0, 0, 1, 1);
    f.text(1, 0, 0);
    ASSERT_EQ(gfx_atlas_page_count(), 0);
    const uint64_t filled = gfx_fill_target_stats().copies;
    const GfxBatchStats s = draw(f);
    EXPECT_EQ(gfx_atlas_page_count(), 1);
    // On the software renderer's pixel grid the two that are not filled
    // unblended are blended by the drawer, as the batch's quads would be.
    EXPECT_EQ(s.geometry_calls, 0u);
    EXPECT_EQ(s.quads, 0u);
    EXPECT_EQ(gfx_fill_target_stats().copies, filled + 2);
    EXPECT_EQ(at(5, 5), kBlue);
    EXPECT_EQ(at(14, 14), kBlue);
    EXPECT_EQ(at(15, 15), kBlack);
    EXPECT_EQ(at(25, 10).b, 128);
    EXPECT_EQ(at(40, 10), kBlue);
}

// A released handle draws the checker patch, here one texel a pixel.
TEST_F(SpriteBatchTest, StaleHandleDrawsTheCheckerPatch) {
    const int32_t h = load_solid("released.png", 4, 4, kRed);
    gfx_release_sprite(h);
    clear_black();
    TestFrame f;
    add_instance(f, {h, 10, 10, 2, 2});
    f.run(0, 1);
    draw(f);
    EXPECT_EQ(at(10, 10), kMagenta);
    EXPECT_EQ(at(11, 10), kGrey);
    EXPECT_EQ(at(10, 11), kGrey);
    EXPECT_EQ(at(11, 11), kMagenta);
}

TEST_F(SpriteBatchTest, QuadCornersFromPivotScaleAndRotation) {
    const int32_t h = load_solid("corners.png", 10, 20, kRed);
    const SpriteRecord* const sprite = gfx_sprite_from_handle(h);
    struct Case {
        Instance in;
        SDL_FPoint corners[4];  // top-left, top-right, bottom-right, bottom-left of the unrotated box
    };
    const Case cases[] = {
        {{h, 100, 50, 10, 20, 5, 10, -1, 1}, {{110, 50}, {100, 50}, {100, 70}, {110, 70}}},
        {{h, 100, 50, 10, 20, 0, 0, 2, 2}, {{100, 50}, {120, 50}, {120, 90}, {100, 90}}},
        {{h, 100, 50, 10, 20, 0, 0, 1, 1, 90}, {{100, 50}, {100, 60}, {80, 60}, {80, 50}}},
    };
    for (const Case& c : cases) {
        TestFrame f;
        const int32_t k = add_instance(f, c.in);
        ASSERT_EQ(gfx_sprite_quad(f.i32.data(), f.f32.data(), k, 0, sprite), 1);
        const SDL_Vertex* const v = gfx_batch_vertices();
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(v[i].position.x, c.corners[i].x, 1e-4) << "corner " << i << " rotation " << c.in.rotation;
            EXPECT_NEAR(v[i].position.y, c.corners[i].y, 1e-4) << "corner " << i << " rotation " << c.in.rotation;
        }
    }
    // Zero-sized boxes and zero scales are skipped.
    TestFrame f;
    EXPECT_EQ(gfx_sprite_quad(f.i32.data(), f.f32.data(), add_instance(f, {h, 0, 0, 0, 5}), 0, sprite), 0);
    EXPECT_EQ(gfx_sprite_quad(f.i32.data(), f.f32.data(), add_instance(f, {h, 0, 0, 5, 5, 0, 0, 0, 1}), 0, sprite), 0);
}

TEST(SpriteSource, MappingToRasterPixels) {
    struct Case {
        float x, y, w, h, lw, lh, rw, rh;
        int32_t ok;
        GfxSourceRect want;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 32, 32, 64, 64, 1, {0, 0, 64, 64}},
        {0, 0, 16, 16, 32, 32, 64, 64, 1, {0, 0, 32, 32}},
        {20, 0, 20, 36, 220, 72, 330, 108, 1, {30, 0, 30, 54}},
        {16, 16, 16, 16, 32, 32, 48, 48, 1, {24, 24, 24, 24}},
        {17, 0, 16, 16, 32, 32, 64, 64, 0, {}},  // beyond the logical width
        {-1, 0, 4, 4, 32, 32, 64, 64, 0, {}},
        {0, 0, 4, 0, 32, 32, 64, 64, 0, {}},
        {0, 0, 0, 0, 32, 0, 64, 64, 0, {}},
    };
    for (const Case& c : cases) {
        GfxSourceRect got{-1, -1, -1, -1};
        ASSERT_EQ(gfx_map_source_rect(c.x, c.y, c.w, c.h, c.lw, c.lh, c.rw, c.rh, &got), c.ok) << c.x << "," << c.w;
        if (!c.ok) continue;
        EXPECT_EQ(got.x, c.want.x);
        EXPECT_EQ(got.y, c.want.y);
        EXPECT_EQ(got.w, c.want.w);
        EXPECT_EQ(got.h, c.want.h);
    }
}

// Test pictures drawn through a whole frame: a PNG with four coloured
// quadrants and an SVG, at one texel a pixel, land exactly.
TEST_F(SpriteBatchTest, PngAndSvgPicturesDrawnInAFrame) {
    write_png(asset_file("frame/quad.png"), 8, 8, [](int32_t x, int32_t y) {
        return x < 4 ? (y < 4 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255})
                     : (y < 4 ? Rgba{0, 0, 255, 255} : Rgba{255, 255, 0, 255});
    });
    write_text_file(asset_file("frame/bar.svg"), solid_svg(20, 10, "#ff00ff"));
    const int32_t png = gfx_load_sprite("/assets/frame/quad.png", 8, 8);
    const int32_t svg = gfx_load_sprite("/assets/frame/bar.svg", 20, 10);
    ASSERT_GT(png, 0);
    ASSERT_GT(svg, 0);
    TestFrame f(GFX_FRAME_COMPLETE | GFX_FRAME_CLEAR);
    f.f32[3] = 1.0f;
    add_instance(f, {png, 4, 4, 8, 8});
    add_instance(f, {svg, 30, 4, 20, 10});
    // The right half of the PNG only, mirrored.
    add_instance(f, {png, 60, 4, 4, 8, 2, 4, -1, 1, 0, 4, 0, 4, 8});
    f.run(0, 3);
    gfx_submit_frame(f.i32.data(), f.f32.data(), f.u8.data());
    EXPECT_EQ(at(5, 5), kRed);
    EXPECT_EQ(at(10, 5), kBlue);
    EXPECT_EQ(at(5, 10), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(at(10, 10), (Rgba{255, 255, 0, 255}));
    EXPECT_EQ(at(30, 4), kMagenta);
    EXPECT_EQ(at(49, 13), kMagenta);
    EXPECT_EQ(at(50, 13), kBlack);
    EXPECT_EQ(at(60, 5), kBlue);
    EXPECT_EQ(at(63, 10), (Rgba{255, 255, 0, 255}));
    EXPECT_EQ(at(64, 5), kBlack);
}

// A frame without an order list draws each instance on its own; a stale
// sprite is logged there and skipped silently in a batch.
TEST_F(SpriteBatchTest, ImmediatePathAndStaleSprites) {
    write_png(asset_file("immediate/lr.png"), 4, 2, [](int32_t x, int32_t) { return x < 2 ? kRed : kBlue; });
    const int32_t h = gfx_load_sprite("/assets/immediate/lr.png", 4, 2);
    ASSERT_GT(h, 0);
    clear_black();
    gfx_draw_sprite_immediate(h, 10, 10, 4, 2, 0, -1, 0, 0, 0, 0, 2, 1, -1, 1);
    EXPECT_EQ(at(10, 10), kBlue);
    EXPECT_EQ(at(13, 10), kRed);
    gfx_draw_sprite_immediate(h, 20, 10, 4, 2, 0, static_cast<int32_t>(0x00FF00FFu), 0, 0, 0, 0, 0, 0, 1, 1);
    EXPECT_EQ(at(20, 10), kBlack);  // red modulated by green: nothing left
    EXPECT_EQ(at(23, 10), kBlack);

    gfx_state()->surface_generation = 2;
    gfx_state()->renderer_generation = 2;
    LogCapture log;
    gfx_draw_sprite_immediate(h, 30, 10, 4, 2, 0, -1, 0, 0, 0, 0, 0, 0, 1, 1);
    const std::string want = "Kavrin renderer rejected stale sprite: handle=" + std::to_string(h) + " path=" +
                             test_asset_root() +
                             "/assets/immediate/lr.png logical=4x2 raster=4x2 backend=sdl surface_generation=2 "
                             "resource_surface_generation=1 renderer_generation=2 resource_renderer_generation=1";
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], want);
    TestFrame f;
    add_instance(f, {h, 30, 20, 4, 2});
    f.run(0, 1);
    EXPECT_EQ(draw(f).quads, 0u);
    EXPECT_EQ(log.lines.size(), 1u);
}

// Drawn at twice its size, a sprite is baked again at twice the pixels.
TEST_F(SpriteBatchTest, SamplingPassAsksForSharperBakes) {
    const int32_t h = load_solid("sharp.png", 32, 32, kRed);
    TestFrame f;
    add_instance(f, {h, 0, 0, 16, 16, 0, 0, 2, 2});
    add_instance(f, {h, 0, 0, 16, 16, 0, 0, 1.5f, 1});
    add_instance(f, {h, 0, 0, 16, 16, 0, 0, 1, 1, 0, 0, 0, 8, 8});  // a quarter at 16: need 2
    gfx_sprite_sampling_pass(f.i32.data(), f.f32.data(), 3);
    const SpriteRecord* const r = gfx_sprite_from_handle(h);
    EXPECT_EQ(r->sampling_multiplier, 2.0);
    EXPECT_EQ(r->raster_width, 64);
    // Smaller needs never lower it.
    TestFrame g;
    add_instance(g, {h, 0, 0, 16, 16});
    gfx_sprite_sampling_pass(g.i32.data(), g.f32.data(), 1);
    EXPECT_EQ(r->raster_width, 64);
}

// A dirty sprite whose re-bake fails is not tried again, however many
// frames and instances draw it, until what it failed at changes: the file,
// the density or its raster. Meanwhile it draws as the checker patch, and
// each try writes its refusal once.
TEST_F(SpriteBatchTest, FailingRebakeIsRememberedUntilSomethingChanges) {
    const int32_t h = load_solid("gone.png", 4, 4, kRed);
    const std::string file = asset_file("batch/gone.png");
    std::filesystem::rename(file, file + ".kept");
    gfx_sprites_mark_dirty();
    TestFrame f;
    for (int32_t k = 0; k < 200; ++k) add_instance(f, {h, static_cast<float>(k % 80), 0, 2, 2});
    f.run(0, 200);
    LogCapture log;
    const auto frames = [&](int32_t count) {
        for (int32_t frame = 0; frame < count; ++frame) {
            gfx_sprite_sampling_pass(f.i32.data(), f.f32.data(), 200);
            clear_black();
            EXPECT_EQ(draw(f).quads, 200u);
        }
    };
    const auto tries = [&] { return log.count_starting("gfx_load_sprite: sprite_file_unreadable"); };
    frames(5);
    EXPECT_EQ(tries(), 1);
    EXPECT_EQ(at(79, 0), kMagenta);  // the checker patch, not the old image
    EXPECT_EQ(at(79, 1), kGrey);
    gfx_draw_sprite_immediate(h, 0, 10, 2, 2, 0, -1, 0, 0, 0, 0, 0, 0, 1, 1);
    EXPECT_EQ(tries(), 1);
    EXPECT_EQ(at(0, 10), kMagenta);

    // A new density is a new try, once.
    gfx_state()->density_generation += 1;
    frames(3);
    EXPECT_EQ(tries(), 2);

    // So is a raster of another size.
    const GfxRatio ratio = gfx_state()->sprite_raster_ratio;
    gfx_state()->sprite_raster_ratio = GfxRatio{2 * ratio.num, ratio.den};
    frames(3);
    EXPECT_EQ(tries(), 3);
    gfx_state()->sprite_raster_ratio = ratio;
    frames(1);
    EXPECT_EQ(tries(), 4);

    // A file that comes back is baked at the next frame and drawn.
    std::filesystem::rename(file + ".kept", file);
    frames(2);
    EXPECT_EQ(tries(), 4);
    EXPECT_EQ(gfx_sprite_from_handle(h)->dirty, 0);
    EXPECT_EQ(at(79, 0), kRed);
    EXPECT_EQ(gfx_sprite_from_handle(h)->rebake.failed, 0);
}

// Replaced with a file that cannot be baked, a dirty sprite refuses it
// once; rewritten again, it is tried again and refused once more.
TEST_F(SpriteBatchTest, AChangedFileIsTriedOnceForEachChange) {
    const int32_t h = load_solid("changed.png", 4, 4, kRed);
    const std::string file = asset_file("batch/changed.png");
    gfx_sprites_mark_dirty();
    TestFrame f;
    add_instance(f, {h, 0, 0, 4, 4});
    f.run(0, 1);
    LogCapture log;
    const auto frames = [&](int32_t count) {
        for (int32_t frame = 0; frame < count; ++frame) {
            gfx_sprite_sampling_pass(f.i32.data(), f.f32.data(), 1);
            draw(f);
        }
    };
    const auto refusals = [&] { return log.count_starting("Kavrin resource preparation: kind=sprite event=refused"); };
    write_text_file(file, "GIF89a not a sprite");
    // The decode the density change started is drawn past, with the old
    // picture, until it is over.
    const SpriteRecord* const r = gfx_sprite_from_handle(h);
    for (int32_t i = 0; i < 6000 && r->decode != nullptr && !gfx_decode_sprite_done(r->decode); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    frames(4);
    EXPECT_EQ(refusals(), 1);
    // Another size, so that the change shows even where the clock is coarse.
    write_text_file(file, "GIF89a still not a sprite, and longer");
    frames(4);
    EXPECT_EQ(refusals(), 2);
}

// What a render reset does to sprites and how restore brings them back.
TEST_F(SpriteBatchTest, InvalidateAndRestore) {
    const int32_t h = load_solid("restore.png", 6, 6, kRed);
    TestFrame f;
    add_instance(f, {h, 0, 0, 6, 6});
    f.run(0, 1);
    ASSERT_EQ(draw(f).quads, 1u);
    gfx_sprites_invalidate();
    gfx_state()->surface_generation = 2;
    gfx_state()->renderer_generation = 2;
    EXPECT_EQ(gfx_atlas_page_count(), 0);
    const SpriteRecord* const r = gfx_sprite_from_handle(h);
    EXPECT_EQ(r->texture, nullptr);
    EXPECT_EQ(r->dirty, 1);
    ASSERT_EQ(gfx_sprites_restore("device_reset"), 1);
    EXPECT_EQ(r->surface_generation, 2u);
    EXPECT_EQ(r->dirty, 0);
    clear_black();
    EXPECT_EQ(draw(f).quads, 1u);
    EXPECT_EQ(at(3, 3), kRed);

    // A sprite whose file went away fails the restore with its line.
    std::filesystem::remove(asset_file("batch/restore.png"));
    gfx_sprites_invalidate();
    LogCapture log;
    EXPECT_EQ(gfx_sprites_restore("targets_reset"), 0);
    EXPECT_EQ(log.count_starting("Kavrin renderer restore failed: stage=sprite handle=" + std::to_string(h)), 1);
}

// On a 640 x 400 view: room for quads large enough to be kept at their
// drawn size.
class SpriteTargetTest : public SpriteBatchTest {
protected:
    SpriteTargetTest() {
        width_ = 640;
        height_ = 400;
    }
    // A 600 x 300 picture whose colours change from texel to texel, so that
    // any other stretch shows; alpha from alpha(x, y).
    int32_t load_gradient(const std::string& name, uint8_t alpha = 255) {
        write_png(asset_file("targets/" + name), 600, 300, [alpha](int32_t x, int32_t y) {
            return Rgba{static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 5), static_cast<uint8_t>(x ^ y), alpha};
        });
        const int32_t handle = gfx_load_sprite(("/assets/targets/" + name).c_str(), 600, 300);
        EXPECT_GT(handle, 0) << name;
        return handle;
    }
    // One frame: the instance drawn over black, what a present counts, and
    // the surface's pixels.
    std::vector<uint8_t> frame_of(const Instance& in) {
        gfx_state()->presented_frames += 1;
        TestFrame f;
        add_instance(f, in);
        f.run(0, 1);
        clear_black();
        draw(f);
        SDL_FlushRenderer(gfx_state()->renderer);
        const uint8_t* const p = static_cast<const uint8_t*>(surface_->pixels);
        std::vector<uint8_t> out;
        for (int32_t y = 0; y < surface_->h; ++y) out.insert(out.end(), p + y * surface_->pitch, p + y * surface_->pitch + surface_->w * 4);
        return out;
    }
};

// A large opaque quad drawn at one size frame after frame is copied from
// its target from the second frame on: the same pixels as the stretch it
// replaces, bit for bit.
TEST_F(SpriteTargetTest, SettledOpaqueQuadIsCopiedAsItsStretchDraws) {
    const int32_t tile = load_gradient("tile.png");
    const Instance in{tile, 20.5f, 30.25f, 500.0f, 260.0f};
    const GfxSpriteTargetStats start = gfx_sprite_target_stats();
    const std::vector<uint8_t> stretched = frame_of(in);
    EXPECT_EQ(gfx_sprite_target_stats().made, start.made);
    for (int32_t f = 0; f < 3; ++f) EXPECT_TRUE(frame_of(in) == stretched) << "frame " << f;
    EXPECT_EQ(gfx_sprite_target_stats().made, start.made + 1);
    EXPECT_EQ(gfx_sprite_target_stats().copies, start.copies + 3);
    // A move keeps the target: its size is what it holds.
    Instance moved = in;
    moved.x = 60.75f;
    frame_of(moved);
    EXPECT_EQ(gfx_sprite_target_stats().made, start.made + 1);
    EXPECT_EQ(gfx_sprite_target_stats().copies, start.copies + 4);
}

// What the copy cannot show as the batch draws it stays in the batch:
// rotation, mirroring and a size that changes every frame; and what SDL
// copies texel for texel untinted, which gains nothing from a target.
TEST_F(SpriteTargetTest, OtherQuadsStayInTheBatch) {
    const int32_t tile = load_gradient("opaque.png");
    Instance rotated{tile, 100.0f, 50.0f, 400.0f, 200.0f};
    rotated.rotation = 10.0f;
    Instance mirrored{tile, 100.0f, 50.0f, 400.0f, 200.0f};
    mirrored.scale_x = -1.0f;
    mirrored.origin_x = 200.0f;
    Instance texel_for_texel{tile, 10.0f, 10.0f, 600.0f, 300.0f};
    const Instance cases[] = {rotated, mirrored, texel_for_texel};
    const GfxSpriteTargetStats start = gfx_sprite_target_stats();
    for (const Instance& c : cases) {
        for (int32_t f = 0; f < 3; ++f) frame_of(c);
    }
    for (int32_t f = 0; f < 4; ++f) frame_of(Instance{tile, 10.0f, 10.0f, 400.0f + static_cast<float>(f), 200.0f});
    EXPECT_EQ(gfx_sprite_target_stats().made, start.made);
    EXPECT_EQ(gfx_sprite_target_stats().copies, start.copies);
}

// Tinted, translucent or small quads that settle are kept too, their colour
// baked into the target: untinted, the copy blends the stretch as the batch
// does, bit for bit; tinted or faded, within a step of a channel of it (the
// vectorised blender divides once where the generic one cuts each share).
TEST_F(SpriteTargetTest, TintedTranslucentAndSmallQuadsAreKeptWithTheirColourBaked) {
    const int32_t tile = load_gradient("kept_opaque.png");
    const int32_t glass = load_gradient("kept_glass.png", 200);
    // Runs of opaque texels between translucent and wholly transparent ones.
    write_png(asset_file("targets/kept_mixed.png"), 120, 40, [](int32_t x, int32_t y) {
        const uint8_t a = (x / 16) % 3 == 0 ? 255 : (x / 16) % 3 == 1 ? 0 : static_cast<uint8_t>(x * 5 + y);
        return Rgba{static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 5), static_cast<uint8_t>(x ^ y), a};
    });
    const int32_t mixed = gfx_load_sprite("/assets/targets/kept_mixed.png", 120, 40);
    ASSERT_GT(mixed, 0);
    const struct {
        const char* what;
        Instance in;
        bool exact;
    } cases[] = {
        {"translucent", {glass, 100.5f, 50.0f, 400.0f, 200.0f}, true},
        {"translucent texel for texel", {mixed, 30.5f, 40.25f, 120.0f, 40.0f}, true},
        {"small", {tile, 30.25f, 40.0f, 22.0f, 22.0f}, true},
        {"tinted", {.handle = tile, .x = 100.0f, .y = 50.0f, .w = 400.0f, .h = 200.0f, .colour = static_cast<int32_t>(0xFF8080FFu)}, false},
        {"faded", {.handle = tile, .x = 100.0f, .y = 50.0f, .w = 120.0f, .h = 22.0f, .colour = static_cast<int32_t>(0xFFFFFFF2u)}, false},
        {"tinted and translucent",
         {.handle = glass, .x = 300.0f, .y = 150.0f, .w = 128.0f, .h = 64.0f, .colour = static_cast<int32_t>(0x80C0FF5Cu)},
         false},
    };
    for (const auto& c : cases) {
        const GfxSpriteTargetStats start = gfx_sprite_target_stats();
        const std::vector<uint8_t> batched = frame_of(c.in);
        EXPECT_EQ(gfx_sprite_target_stats().made, start.made) << c.what;
        for (int32_t f = 0; f < 2; ++f) {
            const std::vector<uint8_t> kept = frame_of(c.in);
            int32_t largest = 0;
            for (size_t i = 0; i < kept.size(); i += 4) {
                for (size_t k = 0; k < 3; ++k) largest = std::max(largest, std::abs(kept[i + k] - batched[i + k]));
            }
            EXPECT_EQ(largest, c.exact ? 0 : std::min(largest, 1)) << c.what << " frame " << f;
            EXPECT_LE(largest, 1) << c.what;
        }
        EXPECT_EQ(gfx_sprite_target_stats().made, start.made + 1) << c.what;
        EXPECT_EQ(gfx_sprite_target_stats().copies, start.copies + 2) << c.what;
    }
}

// A translucent rectangle is copied from a target of its colour: the pixels
// the fill covers (within the view, where it reaches out of it), each near
// the fill's blend. The fill cuts its two shares toward zero each and the
// copy rounds their sum once, so a channel may come out up to two steps
// higher, never lower. A small one, or an opaque one off the pixel grid, is
// blended as the fill blends it; outside the view it is filled as before.
TEST_F(SpriteTargetTest, TranslucentRectanglesAreCopiedAsTheFillBlends) {
    load_gradient("page.png");  // a page for the batch
    const auto grey = [] {
        SDL_Renderer* const r = gfx_state()->renderer;
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, 90, 140, 200, 255);
        SDL_RenderClear(r);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    };
    const auto pixels = [this] {
        SDL_FlushRenderer(gfx_state()->renderer);
        const uint8_t* const p = static_cast<const uint8_t*>(surface_->pixels);
        std::vector<uint8_t> out;
        for (int32_t y = 0; y < surface_->h; ++y) {
            out.insert(out.end(), p + y * surface_->pitch, p + y * surface_->pitch + surface_->w * 4);
        }
        return out;
    };
    grey();
    const std::vector<uint8_t> background = pixels();
    const struct {
        float x, y, w, h, a;
        bool copied;
    } cases[] = {
        {20.0f, 30.5f, 400.0f, 200.25f, 0.22f, true},
        {0.0f, 0.0f, 640.0f, 400.0f, 0.44f, true},
        {10.0f, 10.0f, 100.0f, 100.0f, 0.44f, true},
        {-5.0f, 10.0f, 400.0f, 300.0f, 0.44f, true},    // partly outside the view
        {500.7f, 350.2f, 400.0f, 100.0f, 0.6f, true},  // mostly outside it
        {10.0f, 10.0f, 40.0f, 40.0f, 0.44f, true},     // small
        {30.5f, 12.25f, 6.0f, 3.5f, 0.85f, true},      // tiny
        {40.5f, 60.75f, 18.0f, 4.0f, 1.0f, true},      // opaque, off the grid
        {650.0f, 10.0f, 400.0f, 300.0f, 0.44f, false}, // wholly outside
    };
    for (const auto& c : cases) {
        const uint64_t copies = gfx_fill_target_stats().copies;
        gfx_state()->presented_frames += 1;
        TestFrame f;
        f.rect(c.x, c.y, c.w, c.h, 0.04f, 0.1f, 0.07f, c.a);
        grey();
        draw(f);
        const std::vector<uint8_t> batched = pixels();
        grey();
        gfx_fill_rect(c.x, c.y, c.w, c.h, 0.04f, 0.1f, 0.07f, c.a);
        const std::vector<uint8_t> filled = pixels();
        EXPECT_EQ(gfx_fill_target_stats().copies, copies + (c.copied ? 1 : 0)) << c.x << "," << c.y;
        int32_t covered = 0;
        int32_t outside = 0;
        for (size_t i = 0; i < filled.size(); i += 4) {
            // The same pixels covered, and each near the fill's colour.
            const bool in_fill = filled[i] != background[i] || filled[i + 1] != background[i + 1] ||
                                 filled[i + 2] != background[i + 2];
            const bool in_copy = batched[i] != background[i] || batched[i + 1] != background[i + 1] ||
                                 batched[i + 2] != background[i + 2];
            covered += in_fill;
            outside += in_copy && !in_fill;
            for (size_t k = 0; k < 3; ++k) {
                const int32_t up = batched[i + k] - filled[i + k];
                EXPECT_TRUE(up >= 0 && up <= 2) << c.x << "," << c.y << " pixel " << i / 4 << " by " << up;
            }
        }
        EXPECT_EQ(outside, 0) << c.x << "," << c.y;
        EXPECT_EQ(covered > 0, c.x < 640.0f) << c.x << "," << c.y;
    }
}

// A sprite baked again in place (its file changed while the game runs)
// is drawn with its new pixels, not from the target of the old ones.
TEST_F(SpriteTargetTest, ABakeInPlaceMakesANewTarget) {
    const int32_t tile = load_gradient("redrawn.png");
    const Instance in{tile, 20.0f, 30.0f, 500.0f, 260.0f};
    for (int32_t f = 0; f < 3; ++f) frame_of(in);
    ASSERT_EQ(gfx_sprite_target_stats().live, 1);
    write_solid_png(asset_file("targets/redrawn.png"), 600, 300, kBlue);
    SpriteRecord* const r = gfx_sprite_from_handle(tile);
    ASSERT_NE(r, nullptr);
    const int32_t page = r->page;
    ASSERT_NE(gfx_bake_sprite(r, r->path, r->logical_width, r->logical_height), 0);
    ASSERT_EQ(r->page, page);
    for (int32_t f = 0; f < 3; ++f) {
        frame_of(in);
        EXPECT_EQ(at(200, 150), kBlue) << f;
    }
}

}  // namespace
