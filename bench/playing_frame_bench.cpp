// The whole playing frame on SDL's software renderer: the game's render
// entry writing the last course's frame (course 29, 200 sheep, after a
// stretch of scripted play, the HUD on top), then the host's submission of
// it (validation, drawing, present) into an offscreen window. Beside it, one
// opaque texture copy over the whole view and its present, measured in the
// same run: about the least any frame can cost. The frame's row also times
// that copy itself right after its frames and prints the frame in copies
// ("frame_in_view_copies"), and the view areas it wrote by way of drawing.
//
// The art is the fallback drawing unless KAVRIN_ASSET_ROOT names a root
// with the built art when the benchmark starts (build/app): then the
// sprites load as on the loading screen and the frame draws them.
#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_render.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/bench_fonts.h"
#include "bench/overdraw.h"
#include "game/app/app.h"
#include "game/courses/course_start.h"
#include "game/world/world_step.h"
#include "gfx/targets/fill_targets.h"
#include "gfx/drawing/frame_draw.h"
#include "gfx/frame/frame_submit.h"
#include "gfx/contract/frame_validate.h"
#include "gfx/device/gfx_state.h"
#include "gfx/contract/render_contract.h"
#include "gfx/targets/sprite_targets.h"
#include "gfx/targets/text_targets.h"
#include "gfx/targets/turned_targets.h"
#include "gfx/targets/mirrored_targets.h"
#include "gfx/primitives/view_areas.h"
#include "guest_runtime/state_globals.h"
#include "host/guest_api/entry_table.h"
#include "host/runtime.h"
#include "tests/world/herding_script.h"

namespace {

// Read before any benchmark can change it.
const std::string g_art_root = [] {
    const char* const root = getenv("KAVRIN_ASSET_ROOT");
    return std::string(root != nullptr ? root : "");
}();

constexpr int32_t kLoadingFrames = 600;  // far more than the sprites need, one per tick
constexpr int32_t kPlayTicks = 600;

// The runtime on an offscreen window with the software renderer, the game
// past its loading screen. False when it did not start.
bool start_runtime(const EntryTable& entries) {
    if (!bench_use_font_asset_root()) return false;
    if (!g_art_root.empty()) setenv("KAVRIN_ASSET_ROOT", g_art_root.c_str(), 1);
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    state_globals_reset();
    RuntimeConfig config{};
    config.width = 1600;
    config.height = 720;
    config.title = "Woldrun";
    if (mobile_runtime_init(&config, &entries) != HOST_CONTINUE) return false;
    // The software renderer waits out a simulated vertical blank in its
    // present; that wait is no work of the frame's and only slows the run.
    SDL_SetRenderVSync(gfx_renderer(), 0);
    for (int32_t f = 0; f < kLoadingFrames && app_ui_screen == UiScreen::loading; ++f) {
        if (mobile_runtime_frame() != HOST_CONTINUE) return false;
    }
    return app_ui_screen != UiScreen::loading;
}

void stop_runtime() {
    mobile_runtime_shutdown();
    SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
}

// The view areas the timed frames wrote, per frame, by the way they were
// drawn ("area_batch", ...), their sum ("areas") and the share of it blended
// with a modulation ("areas_modulated"), which SDL blends pixel by pixel.
void report_view_areas(benchmark::State& state, const GfxViewAreas& before, double frames) {
    const GfxViewAreas after = gfx_view_areas();
    if (!(after.view_pixels > 0.0) || !(frames > 0.0)) return;
    const double per_frame = after.view_pixels * frames;
    double total = 0.0;
    for (int32_t k = 0; k < VIEW_AREA_KINDS; ++k) {
        const double areas = (after.pixels[k] - before.pixels[k]) / per_frame;
        total += areas;
        state.counters[std::string("area_") + gfx_view_area_name(k)] = areas;
    }
    state.counters["areas"] = total;
    state.counters["areas_modulated"] = (after.modulated - before.modulated) / per_frame;
}

void report_display(benchmark::State& state) {
    const DisplayMetrics* const m = gfx_display_metrics();
    state.counters["drawable_w"] = m->drawable_width;
    state.counters["drawable_h"] = m->drawable_height;
}

// An opaque texture of the view's size and pixels for the reference copy;
// null when it cannot be made.
SDL_Texture* make_view_texture(SDL_Renderer* renderer) {
    SDL_Texture* const view =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1600, 720);
    if (view == nullptr) return nullptr;
    std::vector<uint32_t> pixels(1600 * 720);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xff000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    SDL_UpdateTexture(view, nullptr, pixels.data(), 1600 * 4);
    SDL_SetTextureBlendMode(view, SDL_BLENDMODE_NONE);
    return view;
}

// The reference: the view's pixels copied whole, unblended, and presented.
void copy_view(SDL_Renderer* renderer, SDL_Texture* view) {
    const SDL_FRect whole{0.0f, 0.0f, 1600.0f, 720.0f};
    SDL_RenderTexture(renderer, view, nullptr, &whole);
    SDL_RenderPresent(renderer);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The frame beside the reference, in the same run and on the same window:
// the mean time of `frames` frames (already taken) over that of as many
// reference copies taken now, so that the ratio holds on any machine.
void report_view_copies(benchmark::State& state, double frame_seconds, int64_t frames) {
    SDL_Renderer* const renderer = gfx_renderer();
    SDL_Texture* const view = renderer != nullptr ? make_view_texture(renderer) : nullptr;
    if (view == nullptr || frames <= 0) return;
    const int64_t copies = std::max<int64_t>(frames, 200);
    copy_view(renderer, view);
    const auto start = std::chrono::steady_clock::now();
    for (int64_t c = 0; c < copies; ++c) copy_view(renderer, view);
    const double copy_seconds = seconds_since(start) / static_cast<double>(copies);
    SDL_DestroyTexture(view);
    state.counters["view_copy_ms"] = copy_seconds * 1e3;
    state.counters["frame_in_view_copies"] = frame_seconds / static_cast<double>(frames) / copy_seconds;
}

// Course 29 after the scripted stretch of play; false when the runtime did
// not start.
bool start_course_29(const EntryTable& entries) {
    if (!start_runtime(entries)) return false;
    start_level(29);
    HerdingScript script;
    script.bark_every = 90;
    for (int32_t t = 0; t < kPlayTicks; ++t) {
        herding_input(script);
        world_step();
    }
    return true;
}

void BM_PlayingFrameCourse29(benchmark::State& state) {
    const EntryTable entries = guest_entry_table();
    if (!start_course_29(entries)) {
        state.SkipWithError("runtime did not start");
        stop_runtime();
        return;
    }
    // Two frames first, as a screen that holds still has drawn: its texts
    // have settled into their targets.
    for (int32_t f = 0; f < 2; ++f) {
        entries.render();
        gfx_submit_frame(gfx_cmd_i32, gfx_cmd_f32, gfx_cmd_u8);
    }
    const uint64_t allocs_before = bench_alloc_count();
    const uint64_t copies_before = gfx_text_target_stats().copies;
    const uint64_t sprite_copies_before = gfx_sprite_target_stats().copies;
    const uint64_t fill_copies_before = gfx_fill_target_stats().copies;
    const uint64_t turned_copies_before = gfx_turned_target_stats().copies;
    const uint64_t mirrored_copies_before = gfx_mirrored_target_stats().copies;
    const GfxViewAreas areas_before = gfx_view_areas();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        entries.render();
        gfx_submit_frame(gfx_cmd_i32, gfx_cmd_f32, gfx_cmd_u8);
    }
    const double frame_seconds = seconds_since(start);
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(bench_alloc_count() - allocs_before) / frames;
    state.counters["text_copies_per_frame"] =
        static_cast<double>(gfx_text_target_stats().copies - copies_before) / frames;
    state.counters["sprite_copies_per_frame"] =
        static_cast<double>(gfx_sprite_target_stats().copies - sprite_copies_before) / frames;
    state.counters["fill_copies_per_frame"] =
        static_cast<double>(gfx_fill_target_stats().copies - fill_copies_before) / frames;
    state.counters["turned_copies_per_frame"] =
        static_cast<double>(gfx_turned_target_stats().copies - turned_copies_before) / frames;
    state.counters["mirrored_copies_per_frame"] =
        static_cast<double>(gfx_mirrored_target_stats().copies - mirrored_copies_before) / frames;
    report_view_areas(state, areas_before, frames);
    report_view_copies(state, frame_seconds, state.iterations());
    state.counters["commands"] = gfx_cmd_i32[GFX_HDR_ORDER_COUNT];
    state.counters["sprite_instances"] = gfx_cmd_i32[GFX_HDR_INSTANCE_COUNT];
    state.counters["sheep_drawn"] = app_render_sheep_drawn;
    report_display(state);
    stop_runtime();
}
BENCHMARK(BM_PlayingFrameCourse29)->Unit(benchmark::kMillisecond);

// How many times each pixel of that frame is written, and how many of the
// writes a later opaque one covers (bench/overdraw.h); the time is that of
// the count, not of any drawing.
void BM_PlayingFrameOverdrawCourse29(benchmark::State& state) {
    const EntryTable entries = guest_entry_table();
    if (!start_course_29(entries)) {
        state.SkipWithError("runtime did not start");
        stop_runtime();
        return;
    }
    entries.render();
    FrameOverdraw o{};
    for (auto _ : state) o = frame_overdraw(gfx_cmd_i32, gfx_cmd_f32, 1600, 720);
    state.counters["writes_per_pixel"] = o.writes_per_pixel;
    state.counters["most_writes"] = o.most;
    state.counters["hidden_share"] = o.hidden_share;
    state.counters["hidden_commands"] = o.hidden_commands;
    state.counters["hidden_command_pixels"] = static_cast<double>(o.hidden_pixels);
    stop_runtime();
}
BENCHMARK(BM_PlayingFrameOverdrawCourse29)->Unit(benchmark::kMillisecond);

// The same frame's rectangles alone, in their order, drawn and flushed to
// the target: the part of the frame that fills the most pixels.
void BM_PlayingFrameRectsCourse29(benchmark::State& state) {
    const EntryTable entries = guest_entry_table();
    if (!start_course_29(entries)) {
        state.SkipWithError("runtime did not start");
        stop_runtime();
        return;
    }
    entries.render();
    std::vector<int32_t> i32(gfx_cmd_i32, gfx_cmd_i32 + GFX_CMD_I32_WORDS);
    int32_t kept = 0;
    for (int32_t i = 0; i < i32[GFX_HDR_ORDER_COUNT]; ++i) {
        const int32_t e = i32[gfx_order_i32(i)];
        if (e >= 0 && e / GFX_ORDER_KIND_SCALE == ORDER_RECT) i32[gfx_order_i32(kept++)] = e;
    }
    i32[GFX_HDR_ORDER_COUNT] = kept;
    if (gfx_validate_frame(i32.data(), gfx_cmd_f32) != CONTRACT_VALID) {
        state.SkipWithError("the rectangles' frame is not valid");
        stop_runtime();
        return;
    }
    const GfxFrameCounts n = gfx_clamp_frame_counts(i32.data());
    for (auto _ : state) {
        gfx_draw_ordered(i32.data(), gfx_cmd_f32, gfx_cmd_u8, n);
        SDL_FlushRenderer(gfx_renderer());
    }
    state.counters["rects"] = kept;
    stop_runtime();
}
BENCHMARK(BM_PlayingFrameRectsCourse29)->Unit(benchmark::kMillisecond);

// One opaque 1600 by 720 texture copied over the whole view and presented,
// on the same window, renderer and logical presentation as the frame above.
void BM_FullViewCopy(benchmark::State& state) {
    const EntryTable entries = guest_entry_table();
    if (!start_runtime(entries)) {
        state.SkipWithError("runtime did not start");
        stop_runtime();
        return;
    }
    SDL_Renderer* const renderer = gfx_renderer();
    SDL_Texture* const view = make_view_texture(renderer);
    if (view == nullptr) {
        state.SkipWithError("no texture");
        stop_runtime();
        return;
    }
    const uint64_t allocs_before = bench_alloc_count();
    for (auto _ : state) copy_view(renderer, view);
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench_alloc_count() - allocs_before) / static_cast<double>(state.iterations());
    report_display(state);
    SDL_DestroyTexture(view);
    stop_runtime();
}
BENCHMARK(BM_FullViewCopy)->Unit(benchmark::kMillisecond);

}  // namespace
