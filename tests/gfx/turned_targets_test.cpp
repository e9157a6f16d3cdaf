#include "gfx/targets/turned_targets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/drawing/frame_draw.h"
#include "gfx/drawing/sprite_batch.h"
#include "gfx/primitives/view_areas.h"
#include "tests/gfx/sprite_test_support.h"
#include "tests/gfx/test_frame.h"

namespace {

struct Turned {
    int32_t handle;
    float x, y, w, h, rotation;
    int32_t colour = -1;
    float scale_x = 1.0f;
};

// On a 640 x 400 view over a background whose every pixel differs from its
// neighbours, so that any other blend or any other pixel covered shows.
class TurnedTargetTest : public SpriteRendererTest {
protected:
    TurnedTargetTest() {
        width_ = 640;
        height_ = 400;
    }

    // A picture whose texels all differ: opaque in its middle, partly
    // transparent towards its edges, fully transparent on its border.
    int32_t load_picture(const std::string& name, int32_t w, int32_t h, bool opaque = false) {
        write_png(asset_file("turned/" + name), w, h, [w, h, opaque](int32_t x, int32_t y) {
            const int32_t edge = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
            const uint8_t a = opaque ? 255 : edge == 0 ? 0 : edge < 4 ? static_cast<uint8_t>(40 + 60 * edge) : 255;
            return Rgba{static_cast<uint8_t>(x * 9 + y), static_cast<uint8_t>(y * 7), static_cast<uint8_t>(x ^ (y * 3)),
                        a};
        });
        const int32_t handle = gfx_load_sprite(("/assets/turned/" + name).c_str(), w, h);
        EXPECT_GT(handle, 0) << name;
        return handle;
    }

    void paint_background() {
        SDL_FlushRenderer(gfx_state()->renderer);
        for (int32_t y = 0; y < surface_->h; ++y) {
            uint32_t* const row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface_->pixels) + y * surface_->pitch);
            for (int32_t x = 0; x < surface_->w; ++x) {
                row[x] = 0xFF000000u | static_cast<uint32_t>(((x * 5) & 0xFF) << 16 | ((y * 3 + x) & 0xFF) << 8 |
                                                             ((x * y) & 0xFF));
            }
        }
    }

    std::vector<uint32_t> pixels() {
        SDL_FlushRenderer(gfx_state()->renderer);
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < surface_->h; ++y) {
            const uint32_t* const row =
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch);
            out.insert(out.end(), row, row + surface_->w);
        }
        return out;
    }

    static int32_t add(TestFrame& f, const Turned& t) {
        return add_instance(f, {.handle = t.handle, .x = t.x, .y = t.y, .w = t.w, .h = t.h, .origin_x = t.w / 2.0f,
                                .origin_y = t.h / 2.0f, .scale_x = t.scale_x, .rotation = t.rotation,
                                .colour = t.colour});
    }

    // The sprites as one run through the batch walk, in a frame of their own.
    std::vector<uint32_t> batched(const std::vector<Turned>& sprites) {
        gfx_state()->presented_frames += 1;
        TestFrame f;
        for (const Turned& t : sprites) add(f, t);
        f.run(0, static_cast<int32_t>(sprites.size()));
        paint_background();
        draw_batches(f);
        return pixels();
    }

    // The same quads as the batch writes them, blended by SDL's triangles in
    // one geometry call, as the batch draws quads it keeps.
    std::vector<uint32_t> triangles(const std::vector<Turned>& sprites) {
        TestFrame f;
        std::vector<SDL_Vertex> quads;
        SDL_Texture* page = nullptr;
        for (const Turned& t : sprites) {
            const int32_t k = add(f, t);
            const SpriteRecord* const sprite = gfx_sprite_for_instance(f.i32.data(), k);
            EXPECT_NE(sprite, nullptr);
            if (sprite == nullptr || gfx_sprite_quad(f.i32.data(), f.f32.data(), k, 0, sprite) != 1) continue;
            page = gfx_atlas_page(sprite->page)->texture;
            quads.insert(quads.end(), gfx_batch_vertices(), gfx_batch_vertices() + 4);
        }
        std::vector<int32_t> indices;
        for (int32_t q = 0; q < static_cast<int32_t>(quads.size()) / 4; ++q) {
            for (const int32_t i : {0, 1, 2, 0, 2, 3}) indices.push_back(4 * q + i);
        }
        paint_background();
        SDL_SetTextureBlendMode(page, SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(gfx_state()->renderer, page, quads.data(), static_cast<int>(quads.size()), indices.data(),
                           static_cast<int>(indices.size()));
        return pixels();
    }

    struct Difference {
        int32_t pixels;   // pixels that differ
        int32_t largest;  // the largest difference of one channel
    };
    static Difference compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        Difference d{0, 0};
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i] == b[i]) continue;
            d.pixels += 1;
            for (int32_t shift = 0; shift < 24; shift += 8) {
                const int32_t ca = static_cast<int32_t>((a[i] >> shift) & 0xFF);
                const int32_t cb = static_cast<int32_t>((b[i] >> shift) & 0xFF);
                d.largest = std::max(d.largest, std::abs(ca - cb));
            }
        }
        return d;
    }
};

// Turned sprites at many angles, at fractional places, cut by every edge of
// the view (where the corners are cut toward zero, not down), mirrored,
// overlapping one another; and mirrored without a turn, which SDL draws as
// triangles too (it takes only a quad whose first corner is its top left
// for a rectangle).
std::vector<Turned> flock_of(int32_t first, int32_t second) {
    std::vector<Turned> flock;
    const float places[][2] = {{100.25f, 80.7f}, {-3.6f, 40.3f},  {300.5f, -6.45f}, {606.8f, 200.1f},
                               {420.0f, 377.3f}, {-9.9f, -11.2f}, {250.3f, 150.9f}, {262.7f, 158.2f}};
    int32_t n = 0;
    for (const auto& p : places) {
        for (int32_t k = 1; k < 16; k += 2) {
            const float dx = static_cast<float>(n % 5) * 0.37f + 9.0f * static_cast<float>(k % 4);
            const float dy = static_cast<float>(n % 3) * 0.61f;
            flock.push_back({n % 2 == 0 ? first : second, p[0] + dx, p[1] + dy, 24.0f, 36.0f,
                             22.5f * static_cast<float>(k), -1, n % 7 == 0 ? -1.0f : 1.0f});
            n += 1;
        }
    }
    flock.push_back({first, 500.4f, 20.3f, 24.0f, 36.0f, 0.0f, -1, -1.0f});
    return flock;
}

// Drawn from targets, opaque texels untinted land bit for bit as the
// triangles draw them: the same pixels covered, each taking the same texel;
// on a view letterboxed inside a taller window as well.
TEST_F(TurnedTargetTest, OpaqueTurnedSpritesLandAsTheTrianglesDrawThem) {
    const int32_t solid = load_picture("solid.png", 24, 36, true);
    const std::vector<Turned> flock = flock_of(solid, solid);
    for (const bool letterboxed : {false, true}) {
        if (letterboxed) {
            ASSERT_TRUE(SDL_SetRenderLogicalPresentation(gfx_state()->renderer, 640, 360,
                                                         SDL_LOGICAL_PRESENTATION_LETTERBOX));
            ASSERT_TRUE(gfx_unit_is_pixel(gfx_state()->renderer));
        }
        const uint64_t copies = gfx_turned_target_stats().copies;
        const std::vector<uint32_t> drawn = batched(flock);
        EXPECT_EQ(gfx_turned_target_stats().copies, copies + flock.size());
        EXPECT_EQ(compare(drawn, triangles(flock)).pixels, 0) << (letterboxed ? "letterboxed" : "whole view");
    }
}

// Partly transparent texels, tints and alphas below one, small sprites and
// large patches: the pixels the triangles leave alone are left alone. A
// tinted or translucent quad is blended as the triangles blend (each share
// cut), bit for bit; an untinted one as SDL's vectorised copy of the
// untinted texels, which cuts the sum of the shares once: a partly
// transparent texel may come out a step of a channel higher, and a pixel
// under several such texels as many steps.
TEST_F(TurnedTargetTest, TranslucentAndTintedTurnedSpritesBlendAsTheTrianglesDo) {
    const int32_t solid = load_picture("solid.png", 24, 36, true);
    const int32_t sheep = load_picture("sheep.png", 24, 36);
    const int32_t patch = load_picture("patch.png", 200, 120);
    const int32_t solid_patch = load_picture("solid_patch.png", 200, 120, true);
    std::vector<Turned> flock = flock_of(sheep, solid);
    flock.push_back({patch, 140.4f, 90.6f, 200.0f, 120.0f, 117.0f});
    flock.push_back({patch, -50.3f, 300.2f, 200.0f, 120.0f, 341.0f});
    std::vector<Turned> opaque = flock;
    for (Turned& t : opaque) t.handle = t.handle == patch ? solid_patch : solid;
    paint_background();
    const std::vector<uint32_t> background = pixels();
    // How many sprites cover each pixel.
    std::vector<int32_t> layers(background.size(), 0);
    for (const Turned& t : opaque) {
        const std::vector<uint32_t> one = triangles({t});
        for (size_t i = 0; i < one.size(); ++i) layers[i] += one[i] != background[i];
    }
    const struct {
        const char* what;
        int32_t colour;
    } cases[] = {
        {"untinted", -1},
        {"tinted", static_cast<int32_t>(0xFF8040FFu)},
        {"translucent", static_cast<int32_t>(0xFFFFFF80u)},
        {"tinted and translucent", static_cast<int32_t>(0x80C0FF5Cu)},
    };
    for (const auto& c : cases) {
        for (Turned& t : flock) t.colour = c.colour;
        const std::vector<uint32_t> drawn = batched(flock);
        const std::vector<uint32_t> reference = triangles(flock);
        int32_t outside = 0;
        int32_t beyond = 0;
        for (size_t i = 0; i < drawn.size(); ++i) {
            if (layers[i] == 0) outside += drawn[i] != background[i] || reference[i] != background[i];
            for (int32_t shift = 0; shift < 24; shift += 8) {
                const int32_t up = static_cast<int32_t>((drawn[i] >> shift) & 0xFF) -
                                   static_cast<int32_t>((reference[i] >> shift) & 0xFF);
                beyond += (c.colour == -1 ? up < 0 : up < -layers[i]) || up > layers[i];
            }
        }
        EXPECT_EQ(outside, 0) << c.what;
        const Difference d = compare(drawn, reference);
        EXPECT_EQ(beyond, 0) << c.what << ": " << d.pixels << " pixels differ, by up to " << d.largest;
        if (c.colour == -1) {
            EXPECT_GT(d.pixels, 0) << c.what;  // the blenders do differ here
        } else {
            EXPECT_EQ(d.pixels, 0) << c.what << ", by up to " << d.largest;
        }
    }
}

// Only the texels that are not wholly transparent are copied: a sprite with
// a wide transparent margin, small or large, lands as the triangles draw it
// while its copy covers less than its turned box.
TEST_F(TurnedTargetTest, TransparentMarginsAreLeftOutOfTheCopy) {
    const auto margined = [this](const std::string& name, int32_t w, int32_t h) {
        write_png(asset_file("turned/" + name), w, h, [w, h](int32_t x, int32_t y) {
            const bool inside = x >= w / 4 && x < w - w / 4 && y >= h / 4 && y < h - h / 4;
            return Rgba{static_cast<uint8_t>(x * 9 + y), static_cast<uint8_t>(y * 7), static_cast<uint8_t>(x ^ y),
                        static_cast<uint8_t>(inside ? 255 : 0)};
        });
        const int32_t handle = gfx_load_sprite(("/assets/turned/" + name).c_str(), w, h);
        EXPECT_GT(handle, 0) << name;
        return handle;
    };
    const int32_t small = margined("margin_small.png", 24, 36);
    const int32_t large = margined("margin_large.png", 200, 120);
    for (const Turned& t : {Turned{small, 100.3f, 60.6f, 24.0f, 36.0f, 30.0f},
                            Turned{large, 200.4f, 140.2f, 200.0f, 120.0f, 117.0f}}) {
        const GfxViewAreas before = gfx_view_areas();
        const std::vector<uint32_t> drawn = batched({t});
        const double copied = gfx_view_areas().pixels[VIEW_AREA_TURNED_COPY] - before.pixels[VIEW_AREA_TURNED_COPY];
        EXPECT_EQ(compare(drawn, triangles({t})).pixels, 0) << t.w;
        EXPECT_GT(copied, 0.0) << t.w;
        // The opaque middle is a quarter of the sprite; its turned box
        // is well under half the sprite's own turned box.
        EXPECT_LT(copied, 0.5 * t.w * t.h * 1.5) << t.w;
    }
}

// A target is named by what decides its pixels, not by where the quad lies:
// the same turned sprite moved by whole pixels, or drawn in a later frame,
// is copied from the same target; the same quad in another colour, or a
// sprite baked again, from a new one.
TEST_F(TurnedTargetTest, TargetsServeTheSameQuadAnywhere) {
    const int32_t sheep = load_picture("same.png", 24, 36);
    const Turned here{sheep, 100.3f, 60.6f, 24.0f, 36.0f, 67.5f};
    const GfxTurnedTargetStats start = gfx_turned_target_stats();
    batched({here});
    EXPECT_EQ(gfx_turned_target_stats().made, start.made + 1);
    Turned there = here;
    there.x += 211.0f;
    there.y -= 37.0f;
    const std::vector<uint32_t> moved = batched({here, there});
    EXPECT_EQ(gfx_turned_target_stats().made, start.made + 1);
    EXPECT_EQ(gfx_turned_target_stats().copies, start.copies + 3);
    EXPECT_LE(compare(moved, triangles({here, there})).largest, 1);
    // Another colour is other texels: a target of its own, kept as well.
    Turned faded = here;
    faded.colour = static_cast<int32_t>(0xFFFFFF80u);
    batched({faded});
    batched({faded, here});
    EXPECT_EQ(gfx_turned_target_stats().made, start.made + 2);

    write_png(asset_file("turned/same.png"), 24, 36, [](int32_t, int32_t) { return Rgba{0, 0, 255, 255}; });
    SpriteRecord* const r = gfx_sprite_from_handle(sheep);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(gfx_bake_sprite(r, r->path, r->logical_width, r->logical_height), 0);
    const std::vector<uint32_t> rebaked = batched({here});
    EXPECT_EQ(gfx_turned_target_stats().made, start.made + 3);
    EXPECT_EQ(compare(rebaked, triangles({here})).pixels, 0);
    EXPECT_EQ(at(112, 78), (Rgba{0, 0, 255, 255}));
}

// What the targets do not serve stays in the batch: a quad SDL copies as a
// rectangle (unrotated and unmirrored), one too large for a target, and any quad on a renderer that does not draw a
// logical unit to a pixel.
TEST_F(TurnedTargetTest, OtherQuadsStayInTheBatch) {
    const int32_t sheep = load_picture("kept.png", 24, 36);
    const int32_t field = load_picture("field.png", 600, 300);
    const GfxTurnedTargetStats start = gfx_turned_target_stats();
    batched({{sheep, 100.3f, 60.6f, 24.0f, 36.0f, 0.0f}, {field, 20.0f, 50.0f, 600.0f, 300.0f, 45.0f}});
    EXPECT_EQ(gfx_turned_target_stats().copies, start.copies);
    ASSERT_TRUE(SDL_SetRenderScale(gfx_state()->renderer, 2.0f, 2.0f));
    batched({{sheep, 100.3f, 60.6f, 24.0f, 36.0f, 45.0f}});
    EXPECT_EQ(gfx_turned_target_stats().copies, start.copies);
    EXPECT_EQ(gfx_turned_target_stats().made, start.made);
    ASSERT_TRUE(SDL_SetRenderScale(gfx_state()->renderer, 1.0f, 1.0f));
    batched({{sheep, 100.3f, 60.6f, 24.0f, 36.0f, 45.0f}});
    EXPECT_EQ(gfx_turned_target_stats().copies, start.copies + 1);
}

// A full table gives up the target drawn longest ago.
TEST_F(TurnedTargetTest, FullTableReplacesTheTargetDrawnLongestAgo) {
    const int32_t patch = load_picture("many.png", 200, 120);
    // Large quads, each of its own size, so each has a target of its own.
    const auto quad = [patch](int32_t k) {
        return Turned{patch, 300.0f, 200.0f, 100.0f + 3.0f * static_cast<float>(k), 100.0f, 30.0f};
    };
    const GfxTurnedTargetStats start = gfx_turned_target_stats();
    for (int32_t k = 0; k < kTurnedLargeTargets; ++k) batched({quad(k)});
    EXPECT_EQ(gfx_turned_target_stats().made, start.made + kTurnedLargeTargets);
    batched({quad(0)});  // drawn again: now quad 1 is the oldest
    batched({quad(kTurnedLargeTargets)});
    EXPECT_EQ(gfx_turned_target_stats().evicted, start.evicted + 1);
    EXPECT_EQ(gfx_turned_target_stats().live, start.live + kTurnedLargeTargets);
    batched({quad(0)});
    EXPECT_EQ(gfx_turned_target_stats().made, start.made + kTurnedLargeTargets + 1);
    batched({quad(1)});
    EXPECT_EQ(gfx_turned_target_stats().made, start.made + kTurnedLargeTargets + 2);
}

// A render reset empties the tables, and a target made before a change of
// the renderer's generations is not drawn from after it.
TEST_F(TurnedTargetTest, NoTargetOutlivesItsRenderer) {
    const int32_t patch = load_picture("reset.png", 24, 36);
    const Turned turned{patch, 100.3f, 60.6f, 24.0f, 36.0f, 45.0f};
    batched({turned, {patch, 300.0f, 200.0f, 180.0f, 100.0f, 30.0f}});
    EXPECT_EQ(gfx_turned_target_stats().live, 2);
    gfx_draw_state_clear();
    EXPECT_EQ(gfx_turned_target_stats().live, 0);

    batched({turned});
    const uint64_t made = gfx_turned_target_stats().made;
    batched({turned});
    EXPECT_EQ(gfx_turned_target_stats().made, made);
    GfxState* const g = gfx_state();
    g->surface_generation += 1;
    g->renderer_generation += 1;
    SpriteRecord* const r = gfx_sprite_from_handle(patch);
    r->surface_generation = g->surface_generation;
    r->renderer_generation = g->renderer_generation;
    const std::vector<uint32_t> after = batched({turned});
    EXPECT_EQ(gfx_turned_target_stats().made, made + 1);
    EXPECT_LE(compare(after, triangles({turned})).largest, 1);
}

}  // namespace
