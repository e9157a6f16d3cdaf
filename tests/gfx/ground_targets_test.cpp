#include "gfx/targets/ground_targets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/targets/fill_targets.h"
#include "gfx/drawing/frame_draw.h"
#include "gfx/drawing/sprite_batch.h"
#include "gfx/targets/sprite_targets.h"
#include "tests/gfx/sprite_test_support.h"
#include "tests/gfx/test_frame.h"

namespace {

struct WashRect {
    float x, y, w, h;
    float r, g, b, a;
};

struct TileQuad {
    float x, y, w, h;
};

// On a 640 x 400 view: a tile picture whose texels all differ, stretched.
class GroundTargetTest : public SpriteRendererTest {
protected:
    GroundTargetTest() {
        width_ = 640;
        height_ = 400;
    }
    void SetUp() override {
        SpriteRendererTest::SetUp();
        write_png(asset_file("ground/tile.png"), 500, 500, [](int32_t x, int32_t y) {
            return Rgba{static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 5), static_cast<uint8_t>(x ^ y), 255};
        });
        tile_ = gfx_load_sprite("/assets/ground/tile.png", 500, 500);
        ASSERT_GT(tile_, 0);
    }

    std::vector<uint8_t> pixels() {
        SDL_FlushRenderer(gfx_state()->renderer);
        const uint8_t* const p = static_cast<const uint8_t*>(surface_->pixels);
        std::vector<uint8_t> out;
        for (int32_t y = 0; y < surface_->h; ++y) out.insert(out.end(), p + y * surface_->pitch, p + y * surface_->pitch + surface_->w * 4);
        return out;
    }

    // One frame of the tiles, each its own run, then the washes; with
    // `apart`, the washes in a batch walk of their own, as they are drawn
    // where nothing folds them.
    std::vector<uint8_t> frame(const std::vector<TileQuad>& tiles, const std::vector<WashRect>& washes,
                               bool apart = false) {
        gfx_state()->presented_frames += 1;
        clear_black();
        TestFrame f;
        for (const TileQuad& t : tiles) {
            const int32_t k = add_instance(f, {.handle = tile_, .x = t.x, .y = t.y, .w = t.w, .h = t.h});
            f.run(k, 1);
        }
        if (apart) {
            draw_batches(f);
            TestFrame g;
            g.i32[GFX_HDR_INSTANCE_COUNT] = 0;
            for (const WashRect& w : washes) g.rect(w.x, w.y, w.w, w.h, w.r, w.g, w.b, w.a);
            draw_batches(g);
        } else {
            for (const WashRect& w : washes) f.rect(w.x, w.y, w.w, w.h, w.r, w.g, w.b, w.a);
            draw_batches(f);
        }
        return pixels();
    }

    // Tiles and washes in several places, folded and drawn apart.
    void check_folding();

    int32_t tile_ = 0;
};

const std::vector<TileQuad> kTiles = {{0.0f, 0.0f, 400.0f, 400.0f}, {400.0f, 0.0f, 400.0f, 400.0f}};
const std::vector<WashRect> kWashes = {{0.0f, 0.0f, 640.0f, 400.0f, 0.04f, 0.1f, 0.07f, 0.22f},
                                       {0.0f, 92.0f, 640.0f, 308.0f, 0.08f, 0.17f, 0.14f, 0.44f}};

// Tiles that cover the view, and washes over it: once the tiles' size has
// settled, the washes are folded into the tiles, and the view is the same
// pixels as the tiles copied and the washes blended over them from fill
// targets, bit for bit. At other places (fractional, cut by the view's
// edges, a wash too small for a fill target or reaching out of the view,
// which the renderer's blended fill draws), within a step of a channel for
// each wash the fill rounds its own way.
void GroundTargetTest::check_folding() {
    const struct {
        const char* what;
        std::vector<TileQuad> tiles;
        std::vector<WashRect> washes;
        int32_t largest;
    } cases[] = {
        {"a field", kTiles, kWashes, 0},
        {"moved",
         {{-37.6f, -80.2f, 400.0f, 400.0f},
          {362.4f, -80.2f, 400.0f, 400.0f},
          {-37.6f, 319.8f, 400.0f, 400.0f},
          {362.4f, 319.8f, 400.0f, 400.0f}},
         {{0.0f, 0.0f, 640.0f, 400.0f, 0.04f, 0.1f, 0.07f, 0.22f},
          {0.0f, -12.5f, 640.0f, 412.5f, 0.08f, 0.17f, 0.14f, 0.44f},
          {100.5f, 20.7f, 300.0f, 200.0f, 0.9f, 0.2f, 0.3f, 0.5f}},
         2},
    };
    for (const auto& c : cases) {
        frame(c.tiles, c.washes);  // the tiles' size settles
        const GfxGroundStats start = gfx_ground_stats();
        const std::vector<uint8_t> folded = frame(c.tiles, c.washes);
        EXPECT_EQ(gfx_ground_stats().folded, start.folded + c.washes.size()) << c.what;
        const std::vector<uint8_t> drawn = frame(c.tiles, c.washes, true);
        EXPECT_EQ(gfx_ground_stats().folded, start.folded + c.washes.size()) << c.what;
        int32_t largest = 0;
        for (size_t i = 0; i < folded.size(); i += 4) {
            for (size_t k = 0; k < 3; ++k) largest = std::max(largest, std::abs(folded[i + k] - drawn[i + k]));
        }
        EXPECT_LE(largest, c.largest) << c.what;
    }
    // The targets are kept: drawing the field again makes none.
    const GfxGroundStats kept = gfx_ground_stats();
    frame(kTiles, kWashes);
    EXPECT_EQ(gfx_ground_stats().made, kept.made);
}

TEST_F(GroundTargetTest, WashesFoldIntoTheTilesAsTheyBlendOverThem) { check_folding(); }

// The same on pixels of the window's own format, where the drawer copies
// the targets' pixels into the view itself.
class GroundTargetOnWindowPixelsTest : public GroundTargetTest {
protected:
    GroundTargetOnWindowPixelsTest() { surface_like_window_ = true; }
};

TEST_F(GroundTargetOnWindowPixelsTest, WashesFoldIntoTheTilesAsTheyBlendOverThem) { check_folding(); }

// Where a wash reaches beyond the tiles, or the tiles are not all opaque,
// upright and settled, nothing is folded: the washes are drawn as before.
TEST_F(GroundTargetTest, WashesBeyondTheTilesAreDrawnAsBefore) {
    const std::vector<TileQuad> short_of_the_view = {{0.0f, 0.0f, 400.0f, 400.0f}, {400.0f, 0.0f, 200.0f, 400.0f}};
    for (int32_t f = 0; f < 3; ++f) frame(short_of_the_view, kWashes);
    const GfxGroundStats start = gfx_ground_stats();
    frame(short_of_the_view, kWashes);
    EXPECT_EQ(gfx_ground_stats().folded, start.folded);
    // Only the washes up to the first one that reaches beyond fold.
    const std::vector<WashRect> mixed = {{0.0f, 0.0f, 500.0f, 400.0f, 0.04f, 0.1f, 0.07f, 0.22f},
                                         {0.0f, 92.0f, 640.0f, 308.0f, 0.08f, 0.17f, 0.14f, 0.44f},
                                         {0.0f, 0.0f, 100.0f, 100.0f, 0.08f, 0.17f, 0.14f, 0.44f}};
    frame(short_of_the_view, mixed);
    EXPECT_EQ(gfx_ground_stats().folded, start.folded + 1);
    // A tile first seen in this frame has no kept picture yet.
    const std::vector<TileQuad> fresh = {{0.0f, 0.0f, 333.0f, 400.0f}, {333.0f, 0.0f, 333.0f, 400.0f}};
    frame(fresh, kWashes);
    EXPECT_EQ(gfx_ground_stats().folded, start.folded + 1);
    frame(fresh, kWashes);
    EXPECT_EQ(gfx_ground_stats().folded, start.folded + 3);
}

// A render reset empties the table.
TEST_F(GroundTargetTest, NoTargetOutlivesItsRenderer) {
    for (int32_t f = 0; f < 3; ++f) frame(kTiles, kWashes);
    EXPECT_GT(gfx_ground_stats().live, 0);
    gfx_draw_state_clear();
    EXPECT_EQ(gfx_ground_stats().live, 0);
}

}  // namespace
