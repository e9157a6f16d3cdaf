// The host's cost of one frame's texts with real baked fonts: the game
// renders a screen into the command buffers once, then every text entry of
// that frame is drawn on the software renderer and flushed. The course
// screen's labels are mostly spans drawn glyph by glyph; the HUD's fixed
// labels are cached runs drawn in quad batches.
#include <SDL3/SDL_render.h>
#include <benchmark/benchmark.h>

#include "bench/bench_fonts.h"
#include "game/courses/course_start.h"
#include "game/courses/course_table.h"
#include "game/world/world_model.h"
#include "gfx/device/gfx_state.h"
#include "gfx/contract/render_contract.h"
#include "gfx/drawing/text_draw.h"
#include "guest_runtime/state_globals.h"
#include "host/guest_api/entry_table.h"
#include "host/runtime.h"

namespace {

void BM_DrawFrameTexts(benchmark::State& state) {
    const int32_t screen = static_cast<int32_t>(state.range(0));
    if (!bench_use_font_asset_root()) {
        state.SkipWithError("no DejaVu fonts");
        return;
    }
    const EntryTable entries = guest_entry_table();
    state_globals_reset();
    RuntimeConfig config{};
    config.width = 1600;
    config.height = 720;
    config.title = "Woldrun";
    if (mobile_runtime_init(&config, &entries) != HOST_CONTINUE || app_render_font <= 0) {
        state.SkipWithError("runtime or fonts did not start");
        return;
    }
    if (screen == UiScreen::playing) {
        start_level(4);
        app_ui_tutorial = 1;
        app_ui_toast = 300;
    }
    app_ui_screen = screen;
    entries.render();
    const int32_t texts = gfx_cmd_i32[GFX_HDR_TEXT_COUNT];
    const int32_t bytes = gfx_cmd_i32[GFX_HDR_TEXT_BYTES];
    SDL_Renderer* renderer = gfx_renderer();
    for (auto _ : state) {
        for (int32_t t = 0; t < texts; ++t) gfx_draw_text_entry(gfx_cmd_i32, gfx_cmd_f32, gfx_cmd_u8, bytes, t);
        SDL_FlushRenderer(renderer);
    }
    state.counters["texts"] = texts;
    mobile_runtime_shutdown();
}
BENCHMARK(BM_DrawFrameTexts)->Arg(UiScreen::courses)->Arg(UiScreen::playing)->Unit(benchmark::kMicrosecond);

}  // namespace
