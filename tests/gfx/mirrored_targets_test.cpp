#include "gfx/targets/mirrored_targets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gfx/drawing/frame_draw.h"
#include "gfx/drawing/sprite_batch.h"
#include "gfx/primitives/view_areas.h"
#include "tests/gfx/sprite_test_support.h"
#include "tests/gfx/test_frame.h"

namespace {

// On a 640 x 400 view over a background whose every pixel differs from its
// neighbours, so that any other blend, texel or pixel covered shows.
class MirroredTargetTest : public SpriteRendererTest {
protected:
    MirroredTargetTest() {
        width_ = 640;
        height_ = 400;
    }

    // A picture whose texels all differ: opaque in its middle, partly
    // transparent towards its edges, fully transparent on its border.
    int32_t load_picture(const std::string& name, int32_t w, int32_t h) {
        write_png(asset_file("mirrored/" + name), w, h, [w, h](int32_t x, int32_t y) {
            const int32_t edge = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
            const uint8_t a = edge == 0 ? 0 : edge < 4 ? static_cast<uint8_t>(40 + 60 * edge) : 255;
            return Rgba{static_cast<uint8_t>(x * 9 + y), static_cast<uint8_t>(y * 7), static_cast<uint8_t>(x ^ (y * 3)),
                        a};
        });
        const int32_t handle = gfx_load_sprite(("/assets/mirrored/" + name).c_str(), w, h);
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

    // The sprites as one run through the batch walk, in a frame of their own.
    std::vector<uint32_t> batched(const std::vector<Instance>& sprites) {
        gfx_state()->presented_frames += 1;
        TestFrame f;
        for (const Instance& s : sprites) add_instance(f, s);
        f.run(0, static_cast<int32_t>(sprites.size()));
        paint_background();
        draw_batches(f);
        return pixels();
    }

    // The same quads as the batch writes them, drawn by SDL itself in one
    // geometry call, as the batch draws the quads it keeps.
    std::vector<uint32_t> by_sdl(const std::vector<Instance>& sprites) {
        TestFrame f;
        std::vector<SDL_Vertex> quads;
        SDL_Texture* page = nullptr;
        for (const Instance& s : sprites) {
            const int32_t k = add_instance(f, s);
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
        SDL_SetTextureColorMod(page, 255, 255, 255);
        SDL_SetTextureAlphaMod(page, 255);
        SDL_SetTextureBlendMode(page, SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(gfx_state()->renderer, page, quads.data(), static_cast<int>(quads.size()), indices.data(),
                           static_cast<int>(indices.size()));
        return pixels();
    }

    static int32_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        int32_t n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += (a[i] & 0xFFFFFFu) != (b[i] & 0xFFFFFFu);
        return n;
    }
};

// Sprites mirrored both ways, as a sprite turned half round is (SDL takes
// such a quad for a copy with a flip): at fractional places, cut by each edge of the view,
// overlapping, drawn at their texels' size and stretched, untinted, tinted
// and translucent. Drawn from targets, they land bit for bit as SDL draws
// the same quads.
TEST_F(MirroredTargetTest, MirroredSpritesLandAsSdlDrawsThem) {
    const int32_t sheep = load_picture("sheep.png", 24, 36);
    const int32_t patch = load_picture("patch.png", 90, 60);
    std::vector<Instance> flock;
    const float places[][2] = {{100.25f, 80.7f}, {-6.6f, 40.3f},  {300.5f, -9.45f}, {626.8f, 200.1f},
                               {420.0f, 381.3f}, {-9.9f, -11.2f}, {250.3f, 150.9f}, {262.7f, 158.2f}};
    int32_t n = 0;
    for (const auto& p : places) {
        for (const float size : {1.0f, 1.5f, 0.75f}) {
            const int32_t handle = n % 3 == 2 ? patch : sheep;
            const float w = (handle == patch ? 90.0f : 24.0f) * size;
            const float h = (handle == patch ? 60.0f : 36.0f) * size;
            flock.push_back({.handle = handle, .x = p[0] + 0.37f * static_cast<float>(n % 5), .y = p[1], .w = w,
                             .h = h, .origin_x = w / 2.0f, .origin_y = h / 2.0f, .scale_x = -1.0f, .scale_y = -1.0f});
            n += 1;
        }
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
        for (Instance& s : flock) s.colour = c.colour;
        const GfxMirroredTargetStats start = gfx_mirrored_target_stats();
        const std::vector<uint32_t> reference = by_sdl(flock);
        for (int32_t frame = 0; frame < 2; ++frame) {
            EXPECT_EQ(differing(batched(flock), reference), 0) << c.what << " frame " << frame;
        }
        const GfxMirroredTargetStats end = gfx_mirrored_target_stats();
        // Every quad from a target, each target made once.
        EXPECT_EQ(end.copies, start.copies + 2 * flock.size()) << c.what;
        EXPECT_LE(end.made, start.made + flock.size()) << c.what;
        EXPECT_GT(end.made, start.made) << c.what;
    }
}

// The same quad drawn again, anywhere on the view and in any later frame,
// comes from the target it made; another colour or size makes another, and
// a quad SDL draws upright is no mirrored copy at all.
TEST_F(MirroredTargetTest, ATargetServesTheSameQuadWhereverItLies) {
    const int32_t sheep = load_picture("sheep.png", 24, 36);
    const Instance turned{.handle = sheep, .x = 50.5f, .y = 60.25f, .w = 24.0f, .h = 36.0f, .origin_x = 12.0f,
                          .origin_y = 18.0f, .scale_x = -1.0f, .scale_y = -1.0f};
    const GfxMirroredTargetStats start = gfx_mirrored_target_stats();
    batched({turned});
    Instance moved = turned;
    moved.x += 200.0f;
    moved.y += 31.0f;
    batched({moved});
    EXPECT_EQ(gfx_mirrored_target_stats().made, start.made + 1);
    EXPECT_EQ(gfx_mirrored_target_stats().copies, start.copies + 2);
    Instance tinted = moved;
    tinted.colour = static_cast<int32_t>(0xFF8040FFu);
    Instance larger = moved;
    larger.w = 30.0f;
    batched({tinted, larger});
    EXPECT_EQ(gfx_mirrored_target_stats().made, start.made + 3);
    Instance upright = moved;
    upright.scale_x = 1.0f;
    upright.scale_y = 1.0f;
    batched({upright});
    EXPECT_EQ(gfx_mirrored_target_stats().copies, start.copies + 4);
    gfx_draw_state_clear();
    EXPECT_EQ(gfx_mirrored_target_stats().live, 0);
}

}  // namespace
