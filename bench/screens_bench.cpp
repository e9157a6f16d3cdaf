// Cost of the screens' render bodies with every text drawn (all fonts
// present): the course screen is the largest of them, 30 tiles of rects,
// lines and number labels assembled in the scratch texts each frame.
#include <benchmark/benchmark.h>

#include "game/courses/course_table.h"
#include "game/screens/app.h"
#include "game/screens/progress.h"
#include "game/world/world_model.h"
#include "gfx/render_contract.h"
#include "gfx/writer/command_writer.h"
#include "guest_runtime/bind.h"
#include "guest_runtime/state_globals.h"
#include "host/registry.h"

namespace {

void set_up(int32_t screen) {
    registry_reset();
    state_globals_reset();
    bind_globals();
    init_course_table();
    reset_progress();
    app_progress_unlocked = 12;
    for (int32_t i = 0; i < 11; ++i) {
        app_progress_stars[i] = 1 + i % 3;
        app_progress_best[i] = 1000 + i;
    }
    app_render_font = 1;
    app_render_heading_font = 2;
    app_render_title_font = 3;
    app_render_menu_wordmark_font = 4;
    app_render_menu_primary_font = 5;
    app_render_loading_wordmark_font = 6;
    app_ui_screen = screen;
}

void BM_RenderScreen(benchmark::State& state) {
    set_up(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        gfx_frame_begin();
        benchmark::DoNotOptimize(gfx_frame_end(app_render()));
        benchmark::ClobberMemory();
    }
    state.counters["commands"] = gfx_cmd_i32[GFX_HDR_ORDER_COUNT];
    registry_reset();
}
BENCHMARK(BM_RenderScreen)
    ->Arg(UiScreen::loading)
    ->Arg(UiScreen::menu)
    ->Arg(UiScreen::courses)
    ->Arg(UiScreen::settings)
    ->Arg(UiScreen::paused)
    ->Arg(UiScreen::results);

}  // namespace
