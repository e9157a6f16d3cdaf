// The batch walk on a renderer that shades every pixel (OpenGL): opaque,
// untinted quads drawn with blending off and large rectangles filled as
// plain rectangles must give the very pixels of every quad drawn blended in
// one geometry call, as the walk did before. The frame is drawn both ways
// into a render target and read back.
//
// These need an OpenGL renderer, which the dummy video driver of the test
// run has not: they skip there, and tests/gfx/shaded_batch_x11_test.sh runs
// them under an X server of their own, where skipping is a failure.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gfx/sprites/atlas.h"
#include "gfx/drawing/frame_draw.h"
#include "gfx/device/gfx_state.h"
#include "gfx/drawing/sprite_batch.h"
#include "gfx/sprites/sprites.h"
#include "tests/gfx/sprite_test_support.h"
#include "tests/gfx/test_frame.h"

namespace {

constexpr int32_t kW = 320;
constexpr int32_t kH = 240;

class ShadedBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_asset_root();
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        *gfx_state() = GfxState{};
        GfxState* const g = gfx_state();
        g->window = SDL_CreateWindow("shaded", kW, kH, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        if (g->window != nullptr) g->renderer = SDL_CreateRenderer(g->window, "opengl");
        if (g->renderer == nullptr) GTEST_SKIP() << "no OpenGL renderer here: " << SDL_GetError();
        target_ = SDL_CreateTexture(g->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kW, kH);
        ASSERT_NE(target_, nullptr) << SDL_GetError();
        ASSERT_TRUE(SDL_SetRenderTarget(g->renderer, target_)) << SDL_GetError();
        ready_to_draw(kW, kH);
    }
    void TearDown() override {
        gfx_sprites_release_all();
        gfx_atlas_reset();
        gfx_draw_state_clear();
        GfxState* const g = gfx_state();
        if (target_ != nullptr) SDL_DestroyTexture(target_);
        if (g->renderer != nullptr) SDL_DestroyRenderer(g->renderer);
        if (g->window != nullptr) SDL_DestroyWindow(g->window);
        *gfx_state() = GfxState{};
        SDL_Quit();
    }

    SDL_Renderer* renderer() { return gfx_state()->renderer; }

    void clear() {
        SDL_SetRenderDrawBlendMode(renderer(), SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer(), 40, 90, 160, 255);
        SDL_RenderClear(renderer());
        SDL_SetRenderDrawBlendMode(renderer(), SDL_BLENDMODE_BLEND);
    }

    std::vector<uint32_t> read_back() {
        SDL_Surface* const s = SDL_RenderReadPixels(renderer(), nullptr);
        EXPECT_NE(s, nullptr) << SDL_GetError();
        std::vector<uint32_t> out;
        if (s == nullptr) return out;
        SDL_Surface* const argb = SDL_ConvertSurface(s, SDL_PIXELFORMAT_ARGB8888);
        SDL_DestroySurface(s);
        EXPECT_NE(argb, nullptr);
        if (argb == nullptr) return out;
        out.resize(static_cast<size_t>(argb->w) * argb->h);
        for (int32_t y = 0; y < argb->h; ++y) {
            memcpy(&out[static_cast<size_t>(y) * argb->w], static_cast<uint8_t*>(argb->pixels) + y * argb->pitch,
                   static_cast<size_t>(argb->w) * 4);
        }
        SDL_DestroySurface(argb);
        return out;
    }

    // The same frame as the walk drew it before: every sprite and rectangle
    // a quad of its page, all drawn blended, one command after another.
    void draw_reference(TestFrame& f, int32_t page) {
        const AtlasPage* const p = gfx_atlas_page(page);
        ASSERT_NE(p, nullptr);
        const float u = (static_cast<float>(p->white_x) + 0.5f) / static_cast<float>(p->width);
        const float v = (static_cast<float>(p->white_y) + 0.5f) / static_cast<float>(p->height);
        const int indices[6] = {0, 1, 2, 0, 2, 3};
        SDL_SetTextureBlendMode(p->texture, SDL_BLENDMODE_BLEND);
        const int32_t order = f.word(GFX_HDR_ORDER_COUNT);
        for (int32_t i = 0; i < order; ++i) {
            const int32_t e = f.i32[gfx_order_i32(i)];
            const int32_t kind = e / GFX_ORDER_KIND_SCALE;
            const int32_t index = e % GFX_ORDER_KIND_SCALE;
            SDL_Vertex q[4];
            if (kind == ORDER_RECT) {
                const float* const r = &f.f32[gfx_rect_f32(index)];
                const SDL_FColor c{r[GFX_POOL_R], r[GFX_POOL_G], r[GFX_POOL_B], r[GFX_POOL_A]};
                const float x = r[GFX_RECT_X];
                const float y = r[GFX_RECT_Y];
                const SDL_FPoint corners[4] = {{x, y}, {x + r[GFX_RECT_W], y},
                                               {x + r[GFX_RECT_W], y + r[GFX_RECT_H]}, {x, y + r[GFX_RECT_H]}};
                for (int32_t c4 = 0; c4 < 4; ++c4) q[c4] = SDL_Vertex{corners[c4], c, SDL_FPoint{u, v}};
                SDL_RenderGeometry(renderer(), p->texture, q, 4, indices, 6);
            } else if (kind == ORDER_SPRITE_RUN) {
                const int32_t* const run = &f.i32[gfx_run_i32(index)];
                for (int32_t k = run[GFX_RUN_FIRST]; k < run[GFX_RUN_FIRST] + run[GFX_RUN_COUNT]; ++k) {
                    const SpriteRecord* const s = gfx_sprite_for_instance(f.i32.data(), k);
                    ASSERT_NE(s, nullptr);
                    ASSERT_EQ(s->page, page);
                    ASSERT_EQ(gfx_sprite_quad(f.i32.data(), f.f32.data(), k, 0, s), 1);
                    memcpy(q, gfx_batch_vertices(), sizeof q);
                    SDL_RenderGeometry(renderer(), p->texture, q, 4, indices, 6);
                }
            }
        }
    }

    int32_t load(const std::string& name, int32_t w, int32_t h, const std::function<Rgba(int32_t, int32_t)>& c) {
        write_png(asset_file("shaded/" + name), w, h, c);
        const int32_t handle = gfx_load_sprite(("/assets/shaded/" + name).c_str(), w, h);
        EXPECT_GT(handle, 0) << name;
        return handle;
    }

    SDL_Texture* target_ = nullptr;
};

// Turned about its centre, as the flock's sprites are.
void add(TestFrame& f, int32_t handle, float x, float y, float w, float h, float rotation, int32_t colour = -1,
         float src_x = 0, float src_y = 0, float src_w = 0, float src_h = 0) {
    add_instance(f, {handle, x, y, w, h, w / 2.0f, h / 2.0f, 1, 1, rotation, src_x, src_y, src_w, src_h, colour});
}

// Opaque and translucent sprites, stretched, shrunk, turned and tinted at
// fractional places, between large and small rectangles of both kinds: a
// ground pattern with sharp steps shows any change of sampling or blending.
TEST_F(ShadedBatchTest, DrawsThePixelsOfEveryQuadBlended) {
    const int32_t ground = load("ground.png", 61, 47, [](int32_t x, int32_t y) {
        return Rgba{static_cast<uint8_t>(x * 37 % 256), static_cast<uint8_t>(y * 53 % 256),
                    static_cast<uint8_t>((x ^ y) * 11 % 256), 255};
    });
    const int32_t sheep = load("sheep.png", 24, 36, [](int32_t x, int32_t y) {
        const bool edge = x == 0 || y == 0 || x == 23 || y == 35;
        return Rgba{235, static_cast<uint8_t>(200 + y), static_cast<uint8_t>(150 + x * 3),
                    static_cast<uint8_t>(edge ? 90 : (x + y) % 7 == 0 ? 170 : 255)};
    });
    const int32_t stone = load("stone.png", 40, 30, [](int32_t x, int32_t y) {
        return Rgba{static_cast<uint8_t>(90 + x * 4), static_cast<uint8_t>(80 + y * 5), 70, 255};
    });
    ASSERT_NE(gfx_sprite_from_handle(ground), nullptr);
    ASSERT_NE(gfx_sprite_from_handle(sheep), nullptr);
    ASSERT_NE(gfx_sprite_from_handle(stone), nullptr);
    ASSERT_TRUE(gfx_sprite_from_handle(ground)->opaque);
    ASSERT_FALSE(gfx_sprite_from_handle(sheep)->opaque);
    const int32_t page = gfx_sprite_from_handle(ground)->page;
    ASSERT_EQ(gfx_sprite_from_handle(sheep)->page, page);
    ASSERT_EQ(gfx_sprite_from_handle(stone)->page, page);

    TestFrame f;
    add(f, ground, -7.3f, -5.6f, 337.9f, 251.3f, 0);
    add(f, ground, 40.2f, 30.7f, 23.0f, 17.5f, 0);
    f.run(0, 2);
    f.rect(0.0f, 0.0f, 320.0f, 240.0f, 0.04f, 0.1f, 0.07f, 0.22f);
    f.rect(3.25f, 92.5f, 316.0f, 147.5f, 0.08f, 0.17f, 0.14f, 0.44f);
    f.rect(20.6f, 30.3f, 290.1f, 240.0f, 0.07f, 0.9f, 0.3f, 1.0f);  // opaque, off the grid
    add(f, stone, 101.6f, 60.4f, 80.0f, 60.0f, 22.5f);
    add(f, stone, 150.1f, 120.9f, 33.0f, 21.0f, 0, -1, 10, 5, 20, 15);
    add(f, sheep, 60.5f, 150.25f, 24.0f, 36.0f, 67.5f);
    add(f, stone, 200.3f, 40.2f, 40.0f, 30.0f, 315.0f, static_cast<int32_t>(0xFF8080FFu));
    add(f, sheep, 230.7f, 170.1f, 48.0f, 72.0f, 0);
    add(f, stone, 12.2f, 12.9f, 20.0f, 15.0f, 0, static_cast<int32_t>(0xFFFFFF80u));
    f.run(2, 6);
    f.rect(130.4f, 10.6f, 30.0f, 20.0f, 0.9f, 0.2f, 0.1f, 1.0f);   // small opaque: in a batch
    f.rect(170.4f, 10.6f, 30.0f, 20.0f, 0.9f, 0.2f, 0.1f, 0.35f);  // small translucent
    add(f, stone, 260.5f, 100.5f, 40.0f, 30.0f, 0);
    f.run(8, 1);

    clear();
    draw_batches(f);
    const std::vector<uint32_t> walked = read_back();
    clear();
    draw_reference(f, page);
    const std::vector<uint32_t> reference = read_back();
    ASSERT_EQ(walked.size(), reference.size());
    ASSERT_EQ(walked.size(), static_cast<size_t>(kW) * kH);
    int32_t differing = 0;
    int32_t first = -1;
    for (size_t i = 0; i < walked.size(); ++i) {
        if (walked[i] == reference[i]) continue;
        differing += 1;
        if (first < 0) first = static_cast<int32_t>(i);
    }
    EXPECT_EQ(differing, 0) << "first at (" << first % kW << ", " << first / kW << "): " << std::hex
                            << (first >= 0 ? walked[first] : 0u) << " vs " << (first >= 0 ? reference[first] : 0u);
    // The frame shows what it was made of: not one colour all over.
    int32_t distinct = 0;
    for (size_t i = 1; i < walked.size() && distinct < 100; ++i) distinct += walked[i] != walked[i - 1] ? 1 : 0;
    EXPECT_GE(distinct, 100);
}

}  // namespace
