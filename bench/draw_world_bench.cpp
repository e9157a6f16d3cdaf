// Drawing the busiest course: course 29 (2600 by 1400, 200 sheep, three
// goals, a cart and a surface) after ten seconds of play. One benchmark
// times the game's render entry alone (the commands it writes), the other
// the host's validation and drawing of the frame it wrote.
#include <SDL3/SDL_render.h>
#include <benchmark/benchmark.h>

#include "game/courses/course_start.h"
#include "game/courses/course_table.h"
#include "game/drawing/draw_flock.h"
#include "game/drawing/draw_world.h"
#include "game/ui/screen_art.h"
#include "game/world/world_step.h"
#include "gfx/contract/frame_validate.h"
#include "gfx/device/gfx_state.h"
#include "gfx/drawing/frame_draw.h"
#include "gfx/frame/frame_submit.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/writer/command_writer.h"
#include "host/guest_api/entry_table.h"
#include "host/runtime.h"

namespace {

// Starts the runtime (window, renderer, the game's main), then plays course
// 29 for 600 ticks with the dog sent round behind the flock.
bool start_course_29_mid_play(const EntryTable& entries) {
    state_globals_reset();
    RuntimeConfig config{};
    config.width = 1280;
    config.height = 720;
    config.title = "Woldrun";
    if (mobile_runtime_init(&config, &entries) != HOST_CONTINUE) return false;
    init_course_table();
    start_level(29);
    app_world_dog_target_active = 1;
    for (int32_t t = 0; t < 600; ++t) {
        app_world_dog_target_x = t < 300 ? 1400.0f : 300.0f;
        app_world_dog_target_y = t < 300 ? 200.0f : 400.0f;
        world_step();
    }
    return true;
}

void BM_RenderEntryCourse29(benchmark::State& state) {
    const EntryTable entries = guest_entry_table();
    if (!start_course_29_mid_play(entries)) {
        state.SkipWithError("runtime did not start");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(entries.render());
    state.counters["commands"] = static_cast<double>(gfx_cmd_i32[22]);
    state.counters["sheep_drawn"] = static_cast<double>(app_render_sheep_drawn);
    mobile_runtime_shutdown();
}
BENCHMARK(BM_RenderEntryCourse29);

// The world layers alone, in the render body's order (no HUD).
void write_world_layers() {
    gfx_frame_begin();
    draw_world();
    draw_sheep();
    draw_temper_markers();
    draw_dog();
    draw_goals();
    draw_offscreen_guides();
    draw_bark_button();
    draw_frame_border();
    gfx_frame_end(0);
}

void BM_WorldLayersCourse29(benchmark::State& state) {
    const EntryTable entries = guest_entry_table();
    if (!start_course_29_mid_play(entries)) {
        state.SkipWithError("runtime did not start");
        return;
    }
    for (auto _ : state) write_world_layers();
    state.counters["commands"] = static_cast<double>(gfx_cmd_i32[22]);
    state.counters["sheep_drawn"] = static_cast<double>(app_render_sheep_drawn);
    mobile_runtime_shutdown();
}
BENCHMARK(BM_WorldLayersCourse29);

// Validation and the drawing walk of the world layers' frame, flushed to the
// renderer's target, without the present (whose cost is the display's).
void BM_ValidateDrawCourse29(benchmark::State& state) {
    const EntryTable entries = guest_entry_table();
    if (!start_course_29_mid_play(entries)) {
        state.SkipWithError("runtime did not start");
        return;
    }
    write_world_layers();
    for (auto _ : state) {
        if (gfx_validate_frame(gfx_cmd_i32, gfx_cmd_f32) != CONTRACT_VALID) {
            state.SkipWithError("frame rejected");
            break;
        }
        const GfxFrameCounts n = gfx_clamp_frame_counts(gfx_cmd_i32);
        gfx_draw_ordered(gfx_cmd_i32, gfx_cmd_f32, gfx_cmd_u8, n);
        gfx_clear_clip_stack();
        SDL_FlushRenderer(gfx_renderer());
    }
    mobile_runtime_shutdown();
}
BENCHMARK(BM_ValidateDrawCourse29);

// The whole submission of the render entry's frame, present included.
void BM_SubmitFrameCourse29(benchmark::State& state) {
    const EntryTable entries = guest_entry_table();
    if (!start_course_29_mid_play(entries)) {
        state.SkipWithError("runtime did not start");
        return;
    }
    entries.render();
    for (auto _ : state) gfx_submit_frame(gfx_cmd_i32, gfx_cmd_f32, gfx_cmd_u8);
    mobile_runtime_shutdown();
}
BENCHMARK(BM_SubmitFrameCourse29);

}  // namespace
