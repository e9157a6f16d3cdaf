// One frame of the playing screen's sprites on SDL's software renderer: 500
// sheep, 60 fence pieces and 40 HUD digits, drawn as atlas-page batches
// (the geometry calls per frame are reported beside the time) and, for
// comparison, one SDL_RenderTexture per sprite.
#include <benchmark/benchmark.h>

#include <SDL3/SDL.h>
#include <SDL3_image/SDL_image.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/admission/asset_paths.h"
#include "gfx/sprites/atlas.h"
#include "gfx/device/gfx_state.h"
#include "gfx/contract/render_contract.h"
#include "gfx/drawing/sprite_batch.h"
#include "gfx/sprites/sprites.h"

namespace {

// Size of the window, the render target and the logical frame alike. The flock's positions are
// taken modulo kW - 24, the sheep's width, so a sheep's right edge ends at 1599 at most.
constexpr int32_t kW = 1600;
constexpr int32_t kH = 720;
constexpr int32_t kSheep = 500;
constexpr int32_t kFences = 60;
constexpr int32_t kDigits = 40;
// Must divide kDigits evenly, since set_up draws kDigits / kDigitsPerNumber whole numbers: 40 / 4
// gives ten runs.
constexpr int32_t kDigitsPerNumber = 4;

struct Picture {
    const char* name;
    int32_t w, h;
    uint8_t r, g, b;
};

// The order matters, as set_up picks handles by position: 0 to 2 are the sheep's frames, 3 the
// rail, 4 the post and 5 the digit sheet, whose 220 x 72 pixels hold cells of 20 x 36.
constexpr Picture kPictures[] = {
    {"sheep.png", 24, 36, 240, 240, 230},     {"sheep-walk-1.png", 24, 36, 230, 230, 220},
    {"sheep-walk-2.png", 24, 36, 220, 220, 210}, {"fence-timber-rail.png", 128, 32, 150, 90, 30},
    {"fence-timber-post.png", 32, 32, 110, 60, 20}, {"hud-digits.png", 220, 72, 250, 250, 250},
};

// The one frame both benchmarks draw, kept in the command arrays the batch drawing reads.
// Whichever benchmark runs first builds it and later calls reuse it, so both time the same 600
// instances in 13 runs.
struct Scene {
    SDL_Window* window = nullptr;
    SDL_Surface* target = nullptr;
    int32_t handles[6] = {};
    std::vector<int32_t> i32 = std::vector<int32_t>(GFX_CMD_I32_WORDS, 0);
    std::vector<float> f32 = std::vector<float>(GFX_CMD_F32_FLOATS, 0.0f);
    int32_t instances = 0;
    int32_t runs = 0;
    int32_t order = 0;
    bool ready = false;

    // Appends one instance record and returns its index. The arrays start zeroed, so words not
    // written here stay 0.
    int32_t instance(int32_t handle, float x, float y, float w, float h, float sx, float sy, float sw, float sh) {
        const int32_t k = instances++;
        i32[gfx_instance_i32(k) + GFX_INSTANCE_HANDLE] = handle;
        i32[gfx_instance_i32(k) + GFX_INSTANCE_COLOUR] = -1;
        float* const f = &f32[gfx_instance_f32(k)];
        f[GFX_INSTANCE_X] = x;
        f[GFX_INSTANCE_Y] = y;
        f[GFX_INSTANCE_W] = w;
        f[GFX_INSTANCE_H] = h;
        f[GFX_INSTANCE_SRC_X] = sx;
        f[GFX_INSTANCE_SRC_Y] = sy;
        f[GFX_INSTANCE_SRC_W] = sw;
        f[GFX_INSTANCE_SRC_H] = sh;
        f[GFX_INSTANCE_SCALE_X] = 1.0f;
        f[GFX_INSTANCE_SCALE_Y] = 1.0f;
        return k;
    }
    // Appends a run over count consecutive instances from first, plus the order entry that names
    // it. Its instances must therefore be added one after another, with nothing of another run
    // between them.
    void run(int32_t first, int32_t count) {
        const int32_t r = runs++;
        i32[gfx_run_i32(r) + GFX_RUN_FIRST] = first;
        i32[gfx_run_i32(r) + GFX_RUN_COUNT] = count;
        i32[gfx_run_i32(r) + GFX_RUN_CLIP] = -1;
        i32[gfx_order_i32(order++)] = gfx_order_entry(ORDER_SPRITE_RUN, r);
    }

    bool set_up() {
        if (ready) return true;
        // The hint has to be in place before SDL_Init, which picks the video driver; the dummy one
        // needs no display.
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
        if (!SDL_Init(SDL_INIT_VIDEO)) return false;
        // A writable array because mkdtemp fills in the X characters in place; root is copied from
        // it only afterwards.
        char pattern[] = "/tmp/woldrun-sprite-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return false;
        const std::string root = pattern;
        setenv("KAVRIN_ASSET_ROOT", root.c_str(), 1);
        gfx_init_asset_root();
        std::filesystem::create_directories(root + "/assets");
        window = SDL_CreateWindow("bench", kW, kH, SDL_WINDOW_HIDDEN);
        target = SDL_CreateSurface(kW, kH, SDL_PIXELFORMAT_ARGB8888);
        GfxState* const g = gfx_state();
        g->window = window;
        // Drawing goes into target's pixels, not the window, so target must live as long as the
        // renderer.
        g->renderer = SDL_CreateSoftwareRenderer(target);
        if (window == nullptr || g->renderer == nullptr) return false;
        g->presentation.logical_width = kW;
        g->presentation.logical_height = kH;
        g->metrics.logical_width = kW;
        g->metrics.logical_height = kH;
        g->sprite_raster_ratio = GfxRatio{1, 1};
        g->surface_generation = 1;
        g->renderer_generation = 1;
        for (int32_t i = 0; i < 6; ++i) {
            const Picture& p = kPictures[i];
            SDL_Surface* const s = SDL_CreateSurface(p.w, p.h, SDL_PIXELFORMAT_ABGR8888);
            SDL_FillSurfaceRect(s, nullptr, SDL_MapSurfaceRGBA(s, p.r, p.g, p.b, 255));
            const std::string file = root + "/assets/" + p.name;
            IMG_SavePNG(s, file.c_str());
            SDL_DestroySurface(s);
            // The path is the file's own without root in front, so it must match the name the PNG
            // was just saved under. A handle of 0 means the load failed.
            handles[i] = gfx_load_sprite((std::string("/assets/") + p.name).c_str(), p.w, p.h);
            if (handles[i] == 0) return false;
        }
        std::filesystem::remove_all(root);

        i32[GFX_HDR_MAGIC] = GFX_CONTRACT_MAGIC;
        i32[GFX_HDR_VERSION] = GFX_CONTRACT_VERSION;
        i32[GFX_HDR_FLAGS] = GFX_FRAME_COMPLETE;
        // The flock: one run, its walk frames mixed.
        int32_t first = instances;
        for (int32_t k = 0; k < kSheep; ++k) {
            // The multipliers scatter the flock the same way on each run: sheep 100 lands at x =
            // 3700 % 1576 = 548 and y = 100 + 5300 % 500 = 400, with frame 100 % 3 = 1.
            instance(handles[k % 3], static_cast<float>((k * 37) % (kW - 24)), static_cast<float>(100 + (k * 53) % 500),
                     24, 36, 0, 0, 0, 0);
        }
        run(first, kSheep);
        // Fences: rails and posts, one run each.
        first = instances;
        for (int32_t k = 0; k < kFences / 2; ++k) instance(handles[3], 40.0f + 50.0f * k, 640, 128, 32, 0, 0, 0, 0);
        run(first, kFences / 2);
        first = instances;
        for (int32_t k = 0; k < kFences / 2; ++k) instance(handles[4], 40.0f + 50.0f * k, 630, 32, 32, 0, 0, 0, 0);
        run(first, kFences / 2);
        // The HUD: ten numbers of four digits, each number a run of cells
        // cut from the digit sheet.
        for (int32_t n = 0; n < kDigits / kDigitsPerNumber; ++n) {
            first = instances;
            for (int32_t d = 0; d < kDigitsPerNumber; ++d) {
                // For n = 3 and d = 2 this gives 27 % 10 = 7, cut from x = 140 on the sheet and
                // drawn at x = 530. The highest digit, 9, ends at 200, within the sheet's 220.
                const int32_t digit = (n * 7 + d * 3) % 10;
                instance(handles[5], 40.0f + 150.0f * n + 20.0f * d, 20, 20, 36, 20.0f * digit, 0, 20, 36);
            }
            run(first, kDigitsPerNumber);
        }
        i32[GFX_HDR_INSTANCE_COUNT] = instances;
        i32[GFX_HDR_RUN_COUNT] = runs;
        i32[GFX_HDR_ORDER_COUNT] = order;
        // Set last, so a set_up that stopped early does not pass for a finished scene.
        ready = true;
        return true;
    }
};

Scene g_scene;

void BM_SpriteFrameAsBatches(benchmark::State& state) {
    if (!g_scene.set_up()) {
        state.SkipWithError("no software renderer");
        return;
    }
    SDL_Renderer* const renderer = gfx_state()->renderer;
    // The benchmark library may call this function several times while it settles on an iteration
    // count, and the counter carries on between calls, so only the difference belongs to this one.
    const uint64_t calls_before = gfx_batch_stats()->geometry_calls;
    for (auto _ : state) {
        int32_t i = 0;
        while (i < g_scene.order) {
            const int32_t next =
                gfx_draw_batch(g_scene.i32.data(), g_scene.f32.data(), i, g_scene.order, 0, g_scene.runs);
            // The batch call returns the order index to go on from. If it has not moved past i,
            // the entry is stepped over, so the loop ends in any case.
            i = next > i ? next : i + 1;
        }
        // SDL queues render commands, so without the flush the time would leave out drawing still
        // waiting in the queue.
        SDL_FlushRenderer(renderer);
    }
    const double calls = static_cast<double>(gfx_batch_stats()->geometry_calls - calls_before);
    state.counters["geometry_calls_per_frame"] = calls / static_cast<double>(state.iterations());
    state.counters["sprites"] = g_scene.instances;
}
BENCHMARK(BM_SpriteFrameAsBatches)->Unit(benchmark::kMicrosecond);

void BM_SpriteFrameOneTexturePerSprite(benchmark::State& state) {
    if (!g_scene.set_up()) {
        state.SkipWithError("no software renderer");
        return;
    }
    SDL_Renderer* const renderer = gfx_state()->renderer;
    for (auto _ : state) {
        // Walking the instances directly gives the same drawing order as the batches, because the
        // runs cover them from first to last without gaps.
        for (int32_t k = 0; k < g_scene.instances; ++k) {
            const SpriteRecord* const r = gfx_sprite_from_handle(g_scene.i32[gfx_instance_i32(k) + GFX_INSTANCE_HANDLE]);
            const float* const f = &g_scene.f32[gfx_instance_f32(k)];
            GfxSourceRect m{};
            gfx_map_source_rect(f[GFX_INSTANCE_SRC_X], f[GFX_INSTANCE_SRC_Y], f[GFX_INSTANCE_SRC_W],
                                f[GFX_INSTANCE_SRC_H], static_cast<float>(r->logical_width),
                                static_cast<float>(r->logical_height), static_cast<float>(r->raster_width),
                                static_cast<float>(r->raster_height), &m);
            // The mapped rectangle is relative to the sprite's own image, so the image's place
            // within its texture is added.
            const SDL_FRect src{static_cast<float>(r->image_x) + m.x, static_cast<float>(r->image_y) + m.y, m.w, m.h};
            const SDL_FRect dst{f[GFX_INSTANCE_X], f[GFX_INSTANCE_Y], f[GFX_INSTANCE_W], f[GFX_INSTANCE_H]};
            SDL_RenderTexture(renderer, r->texture, &src, &dst);
        }
        SDL_FlushRenderer(renderer);
    }
    state.counters["render_texture_calls_per_frame"] = g_scene.instances;
}
BENCHMARK(BM_SpriteFrameOneTexturePerSprite)->Unit(benchmark::kMicrosecond);

}  // namespace
