// Cost of the screens' render bodies with every text drawn (all fonts
// present): the course screen is the largest of them, 30 tiles of rects,
// lines and number labels assembled in the scratch texts each frame.
#include <benchmark/benchmark.h>

#include "game/app/app.h"
#include "game/courses/course_start.h"
#include "game/courses/course_table.h"
#include "game/drawing/hud_lines.h"
#include "game/saving/progress.h"
#include "game/world/world_model.h"
#include "gfx/contract/render_contract.h"
#include "guest_runtime/bind.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/writer/command_writer.h"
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

// Times the render entry into a fresh command frame.
void time_render_entry(benchmark::State& state) {
    for (auto _ : state) {
        gfx_frame_begin();
        benchmark::DoNotOptimize(gfx_frame_end(app_render()));
        benchmark::ClobberMemory();
    }
    state.counters["commands"] = gfx_cmd_i32[GFX_HDR_ORDER_COUNT];
    registry_reset();
}

void BM_RenderScreen(benchmark::State& state) {
    set_up(static_cast<int32_t>(state.range(0)));
    time_render_entry(state);
}
BENCHMARK(BM_RenderScreen)
    ->Arg(UiScreen::loading)
    ->Arg(UiScreen::menu)
    ->Arg(UiScreen::courses)
    ->Arg(UiScreen::settings)
    ->Arg(UiScreen::paused)
    ->Arg(UiScreen::results);

// The playing screen's frame with the HUD on course 5 (the world, flock and
// HUD): with the digit sheet and chrome as sprites, and with both missing,
// when every number is text and the panel is drawn from the line tables.
void BM_RenderPlayingWithHud(benchmark::State& state) {
    set_up(UiScreen::playing);
    init_hud_line_tables();
    start_level(4);
    app_ui_tutorial = 1;
    app_ui_toast = 300;
    app_world_tick = 4321;
    app_world_total_stress = 1234;
    // The eight baked labels, in the heading font.
    int32_t* const labels[][2] = {
        {&app_resources_hud_level_label_font, &app_resources_hud_level_label_handle},
        {&app_resources_hud_of_30_label_font, &app_resources_hud_of_30_label_handle},
        {&app_resources_hud_delivered_label_font, &app_resources_hud_delivered_label_handle},
        {&app_resources_hud_of_label_font, &app_resources_hud_of_label_handle},
        {&app_resources_hud_time_label_font, &app_resources_hud_time_label_handle},
        {&app_resources_hud_sec_label_font, &app_resources_hud_sec_label_handle},
        {&app_resources_hud_stress_label_font, &app_resources_hud_stress_label_handle},
        {&app_resources_hud_pause_label_font, &app_resources_hud_pause_label_handle},
    };
    int32_t handle = 1;
    for (int32_t* const* label : labels) {
        *label[0] = app_render_heading_font;
        *label[1] = handle++;
    }
    if (state.range(0) != 0) {
        app_resources_hud_chrome_sprite_ref = 20;
        app_resources_hud_digits_sprite_ref = 21;
        app_resources_hud_digits_columns = 11;
        app_resources_hud_digits_rows = 2;
        app_resources_hud_digits_cell_width = 20;
        app_resources_hud_digits_cell_height = 36;
    }
    time_render_entry(state);
}
BENCHMARK(BM_RenderPlayingWithHud)->ArgName("sprites")->Arg(1)->Arg(0);

}  // namespace
