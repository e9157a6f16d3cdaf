// The renderer's per-frame cost on a full frame: validation, the trace, and
// a whole submission (validation, drawing on SDL's software renderer and
// the present), and the game-side writer filling such a frame.
#include <benchmark/benchmark.h>

#include <SDL3/SDL_log.h>
#include <SDL3/SDL_render.h>
#include <SDL3/SDL_surface.h>

#include <cstdint>
#include <vector>

#include "gfx/contract/frame_validate.h"
#include "gfx/contract/render_contract.h"
#include "gfx/device/gfx_state.h"
#include "gfx/frame/frame_submit.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/writer/command_writer.h"

namespace {

// The same 1600 by 720 view serves as the wrap-around for the generated positions and as the size
// of the software target, so the shapes start inside what is drawn.
constexpr int32_t kW = 1600;
constexpr int32_t kH = 720;
constexpr int32_t kLines = 5000;
constexpr int32_t kRects = 5000;
constexpr int32_t kClips = GFX_MAX_CLIPS;

// Every array is allocated at its full contract size and zeroed, so whatever the constructor
// leaves alone stays zero: the sprites' y, the texts' positions and the whole text buffer. The
// header is finished last, because its order count is known only once the entries are written.
struct FullFrame {
    std::vector<int32_t> i32 = std::vector<int32_t>(GFX_CMD_I32_WORDS, 0);
    std::vector<float> f32 = std::vector<float>(GFX_CMD_F32_FLOATS, 0.0f);
    std::vector<uint8_t> u8 = std::vector<uint8_t>(GFX_CMD_U8_BYTES, 0);
    int32_t n = 0;

    // n is both the next free slot and, at the end, the number of entries written. Nothing here
    // checks it against the array's size, so the constructor's loops must stay within
    // GFX_MAX_ORDER.
    void order(int32_t kind, int32_t index) { i32[gfx_order_i32(n++)] = gfx_order_entry(kind, index); }

    // 5,000 short lines, 5,000 small rectangles, 4,096 one-sprite runs,
    // 2,048 texts and 256 clip pushes with their pops: every order entry
    // the contract allows, interleaved as a screen would be.
    FullFrame() {
        i32[GFX_HDR_MAGIC] = GFX_CONTRACT_MAGIC;
        i32[GFX_HDR_VERSION] = GFX_CONTRACT_VERSION;
        i32[GFX_HDR_FLAGS] = GFX_FRAME_CLEAR | GFX_FRAME_COMPLETE;
        f32[3] = 1.0f;
        for (int32_t i = 0; i < kLines; ++i) {
            const float x = static_cast<float>((i * 37) % kW);
            const float y = static_cast<float>((i * 53) % kH);
            const float v[8] = {x, y, x + 24.0f, y + 9.0f, 0.9f, 0.8f, 0.2f, 1.0f};
            for (int32_t k = 0; k < 8; ++k) f32[gfx_line_f32(i) + k] = v[k];
        }
        for (int32_t j = 0; j < kRects; ++j) {
            const float x = static_cast<float>((j * 71) % kW);
            const float y = static_cast<float>((j * 29) % kH);
            const float v[8] = {x, y, 16.0f, 12.0f, 0.2f, 0.5f, 0.3f, 0.8f};
            for (int32_t k = 0; k < 8; ++k) f32[gfx_rect_f32(j) + k] = v[k];
        }
        // One loop fills both the instances and the runs, run k holding just instance k, so the
        // contract's limits for the two must be equal. With one sprite to a run, the frame carries
        // as many run entries as it has sprites.
        for (int32_t k = 0; k < GFX_MAX_INSTANCES; ++k) {
            i32[gfx_instance_i32(k) + GFX_INSTANCE_HANDLE] = 1;
            i32[gfx_instance_i32(k) + GFX_INSTANCE_COLOUR] = -1;
            float* const f = &f32[gfx_instance_f32(k)];
            f[GFX_INSTANCE_X] = static_cast<float>(k % kW);
            f[GFX_INSTANCE_W] = 8.0f;
            f[GFX_INSTANCE_H] = 8.0f;
            f[GFX_INSTANCE_SCALE_X] = 1.0f;
            f[GFX_INSTANCE_SCALE_Y] = 1.0f;
            i32[gfx_run_i32(k) + GFX_RUN_FIRST] = k;
            i32[gfx_run_i32(k) + GFX_RUN_COUNT] = 1;
            i32[gfx_run_i32(k) + GFX_RUN_CLIP] = -1;
        }
        // Each text is 8 bytes long but the offset advances by 9, which leaves a zero byte after
        // each: texts 0, 1 and 2 start at 0, 9 and 18. The final sum, 18,432 for 2,048 texts,
        // becomes the header's byte count.
        int32_t text_bytes = 0;
        for (int32_t t = 0; t < GFX_MAX_TEXTS; ++t) {
            i32[gfx_text_i32(t) + GFX_TEXT_FONT] = 1;
            i32[gfx_text_i32(t) + GFX_TEXT_OFFSET] = text_bytes;
            i32[gfx_text_i32(t) + GFX_TEXT_LENGTH] = 8;
            text_bytes += 9;
        }
        // The clip rectangles slide right by 6, so the last of 256 starts at 1530 and reaches past
        // the view's right edge. All of them end at y = 300, so shapes lower down are drawn under
        // a clip that cuts them away.
        for (int32_t c = 0; c < kClips; ++c) {
            const float v[4] = {static_cast<float>(c * 6), 0.0f, 400.0f, 300.0f};
            for (int32_t k = 0; k < 4; ++k) f32[gfx_clip_f32(c) + k] = v[k];
        }
        // These run on across the groups, so each pool element is ordered exactly once.
        int32_t line = 0, rect = 0, run = 0, text = 0;
        for (int32_t c = 0; c < kClips; ++c) {
            order(ORDER_CLIP_PUSH, c);
            // Groups of 20 use up the 5,000 lines and rectangles after 250 clips. Runs and texts
            // last longer: 255 groups take 4,080 and 2,040, and the last takes the remaining 16
            // and 8. With the 512 pushes and pops this makes 16,656 entries. The multiplier only
            // lifts the limit of the last group, and 20 << 20 still fits an int32_t.
            const int32_t group = c < kClips - 1 ? 1 : 1 << 20;  // the last group takes the rest
            for (int32_t g = 0; g < 20 * group && line < kLines; ++g) order(ORDER_LINE, line++);
            for (int32_t g = 0; g < 20 * group && rect < kRects; ++g) order(ORDER_RECT, rect++);
            for (int32_t g = 0; g < 16 * group && run < GFX_MAX_INSTANCES; ++g) order(ORDER_SPRITE_RUN, run++);
            for (int32_t g = 0; g < 8 * group && text < GFX_MAX_TEXTS; ++g) order(ORDER_TEXT, text++);
            // Each push is closed before the next, so the clip stack never gets deeper than one.
            order(ORDER_CLIP_POP, 0);
        }
        i32[GFX_HDR_LINE_COUNT] = kLines;
        i32[GFX_HDR_RECT_COUNT] = kRects;
        i32[GFX_HDR_INSTANCE_COUNT] = GFX_MAX_INSTANCES;
        i32[GFX_HDR_RUN_COUNT] = GFX_MAX_RUNS;
        i32[GFX_HDR_TEXT_COUNT] = GFX_MAX_TEXTS;
        i32[GFX_HDR_TEXT_BYTES] = text_bytes;
        i32[GFX_HDR_CLIP_COUNT] = kClips;
        i32[GFX_HDR_ORDER_COUNT] = n;
    }
};

// Built once, on first use, and shared. The benchmarks work on copies, because a submission writes
// back into the buffers it is given.
const FullFrame& full_frame() {
    static const FullFrame frame;
    return frame;
}

// The frame is checked once before the timing starts: if a contract limit moves and the loops no
// longer fill the order exactly, the row fails instead of timing a smaller or rejected frame.
void BM_ValidateFullFrame(benchmark::State& state) {
    FullFrame f = full_frame();
    if (f.n != GFX_MAX_ORDER || gfx_validate_frame(f.i32.data(), f.f32.data()) != 0) {
        state.SkipWithError("the full frame is not a valid full frame");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(gfx_validate_frame(f.i32.data(), f.f32.data()));
    // An item is one order entry, so the rate reads as entries per second.
    state.SetItemsProcessed(state.iterations() * f.n);
}
BENCHMARK(BM_ValidateFullFrame);

void BM_TraceFullFrame(benchmark::State& state) {
    FullFrame f = full_frame();
    for (auto _ : state) benchmark::DoNotOptimize(gfx_trace_frame(f.i32.data(), f.f32.data(), f.u8.data()));
    state.SetItemsProcessed(state.iterations() * f.n);
}
BENCHMARK(BM_TraceFullFrame);

// A whole submission on a 1600 by 720 software target: validate, write
// back, clear, draw every entry in order and present.
void BM_SubmitFullFrame(benchmark::State& state) {
    // Log messages are dropped so that writing them out does not enter the timing.
    SDL_SetLogOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
    SDL_Surface* const surface = SDL_CreateSurface(kW, kH, SDL_PIXELFORMAT_ARGB8888);
    GfxState* const g = gfx_state();
    // The graphics state is global and is set up by hand here, without a window, so all of it is
    // saved first and put back at the end for whatever runs next.
    const GfxState saved = *g;
    g->renderer = SDL_CreateSoftwareRenderer(surface);
    g->presentation.logical_width = kW;
    g->presentation.logical_height = kH;
    g->metrics.logical_width = kW;
    g->metrics.logical_height = kH;
    g->restore_state = RESTORE_READY;
    FullFrame f = full_frame();
    for (auto _ : state) gfx_submit_frame(f.i32.data(), f.f32.data(), f.u8.data());
    state.SetItemsProcessed(state.iterations() * f.n);
    // The renderer draws into the surface, so it goes first, and both go before the saved state
    // overwrites the pointer to the renderer.
    SDL_DestroyRenderer(g->renderer);
    SDL_DestroySurface(surface);
    *g = saved;
}
BENCHMARK(BM_SubmitFullFrame)->Unit(benchmark::kMillisecond);

// The game side: 5,000 lines, 5,000 rectangles and 4,096 single sprites
// through the writer, framed.
void BM_WriteFullFrame(benchmark::State& state) {
    state_globals_reset();
    for (auto _ : state) {
        // Begin and end belong inside the loop, so that each iteration writes a whole frame of its
        // own.
        gfx_frame_begin();
        for (int32_t i = 0; i < kLines; ++i) {
            const float x = static_cast<float>(i % kW);
            gfx_draw_line(x, 1.0f, x + 24.0f, 9.0f, 0.9f, 0.8f, 0.2f, 1.0f);
        }
        for (int32_t j = 0; j < kRects; ++j) {
            gfx_draw_rect(static_cast<float>(j % kW), 5.0f, 16.0f, 12.0f, 0.2f, 0.5f, 0.3f, 0.8f);
        }
        for (int32_t k = 0; k < GFX_MAX_INSTANCES; ++k) {
            gfx_draw_sprite_centered(1, static_cast<float>(k % kW), 3.0f, 8.0f, 8.0f, k % 360, 255);
        }
        benchmark::DoNotOptimize(gfx_frame_end(0));
    }
    // Items here are the 14,096 draw calls, not order entries, so this rate does not compare
    // directly with those of the rows above.
    state.SetItemsProcessed(state.iterations() * (kLines + kRects + GFX_MAX_INSTANCES));
}
BENCHMARK(BM_WriteFullFrame);

}  // namespace
