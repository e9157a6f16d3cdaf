/*
 * Ties the host's calls to the rest of the game through one shared value, app_ui_screen. Main sets
 * it to loading; each tick then picks its work by it, and each render picks the picture by it. The
 * tick can change the screen partway through, so it is read afresh before the world step and
 * before the asset stage, and the render that follows draws whatever screen the tick left.
 */
#include "game/app/app.h"

#include "game/courses/course_table.h"
#include "game/drawing/draw_flock.h"
#include "game/drawing/draw_world.h"
#include "game/drawing/hud.h"
#include "game/drawing/hud_labels.h"
#include "game/drawing/hud_lines.h"
#include "game/saving/pref_keys.h"
#include "game/saving/progress.h"
#include "game/saving/save_slots.h"
#include "game/screens/asset_loading.h"
#include "game/screens/courses_screen.h"
#include "game/screens/input.h"
#include "game/screens/loading_screen.h"
#include "game/screens/menu_screen.h"
#include "game/screens/pause_screen.h"
#include "game/screens/results_screen.h"
#include "game/screens/screen_machine.h"
#include "game/screens/settings_screen.h"
#include "game/ui/fonts.h"
#include "game/ui/screen_art.h"
#include "game/ui/screen_layout.h"
#include "game/ui/text_widths.h"
#include "game/world/goals.h"
#include "game/world/world_model.h"
#include "game/world/world_step.h"
#include "guest_runtime/frame_decode.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"
#include "host/guest_api/services_api.h"

namespace {

int32_t load_cinzel(int32_t size) {
    return guest_load_font(name_key("/assets/cinzel.ttf"), size);
}

// The saved slots first; else the one-time import of the older per-course
// keys; else a fresh record. Each failed attempt leaves a clean reset
// behind it, so no half-read values survive.
void load_progress_with_fallbacks() {
    reset_progress();
    if (load_progress()) return;
    reset_progress();
    if (migrate_legacy_progress()) return;
    reset_progress();
}

}  // namespace

void app_install_hooks() {
    set_course_result_hook(save_course_result);
}

int32_t app_main() {
    init_course_table();
    load_progress_with_fallbacks();
    // The stored number becomes a strict 0 or 1: a stored 5 reads as 1 and a stored -3 as 0.
    app_ui_guidance = guest_pref_read_int(kAppId, kGuidancePrefKey, 1) > 0 ? 1 : 0;
    app_ui_screen = UiScreen::loading;
    app_resources_initialized = 1;

    // The host acts only on the last request it finds after main: a 1600 by
    // 720 logical presentation in a maximised window.
    host_request_window(kViewWidth, kViewHeight, name_key("Woldrun"));
    host_request_logical_size(kViewWidth, kViewHeight);

    app_render_font = guest_load_font(name_key("/assets/woldrun_font.ttf"), kBodyFontSize);
    app_render_heading_font = load_cinzel(kHeadingFontSize);
    bake_hud_labels();
    app_render_title_font = load_cinzel(kTitleFontSize);
    app_render_menu_wordmark_font = load_cinzel(kMenuWordmarkFontSize);
    app_render_menu_primary_font = load_cinzel(kMenuPrimaryFontSize);
    app_render_loading_wordmark_font = load_cinzel(kLoadingWordmarkFontSize);
    measure_texts();

    app_render_asset_stage = 0;
    init_hud_line_tables();
    return 0;
}

int32_t app_tick() {
    decode_runtime_frame(name_key("runtime_frame"), -1, 0);
    // Leaves before the input, the world or the loading is touched, so a quitting tick changes
    // nothing beyond the decoded frame.
    if (runtime_frame_quit_requested != 0) return 1;

    // Input is updated on the loading screen too, but presses are acted on only once that screen
    // is gone.
    update_input();
    if (app_ui_screen != UiScreen::loading) {
        handle_pointer_input();
        // Read again: a press that started a course this tick already gets
        // that course's first step.
        if (app_ui_screen == UiScreen::playing) world_step();
    }
    // A test of its own, not an else of the one above: if the pointer handling switched to
    // loading, the first asset stage would run in this same tick.
    if (app_ui_screen == UiScreen::loading) advance_asset_loading();
    return 0;
}

// The order is back to front, since later drawing covers earlier: the world lies under the flock
// and the dog, and the HUD and bark button come last.
void draw_playing_scene() {
    draw_world();
    draw_sheep();
    draw_temper_markers();
    draw_dog();
    draw_goals();
    draw_offscreen_guides();
    draw_hud();
    draw_bark_button();
}

int32_t app_render() {
    switch (app_ui_screen) {
    case UiScreen::loading: draw_loading_screen(); break;
    case UiScreen::menu: draw_menu(); break;
    case UiScreen::courses: draw_courses(); break;
    case UiScreen::settings: draw_settings(); break;
    // Paused and results keep the field in view, so the scene is drawn first and the overlay on
    // top of it. Playing has no overlay.
    default:
        draw_playing_scene();
        if (app_ui_screen == UiScreen::paused) draw_pause_overlay();
        if (app_ui_screen == UiScreen::results) draw_results();
        break;
    }
    draw_frame_border();
    app_render_frame = wrap_add_i32(app_render_frame, 1);
    // Stored after the drawing, so while a picture is being drawn this still holds the world tick
    // of the previous render.
    app_render_last_tick = app_world_tick;
    return 0;
}
