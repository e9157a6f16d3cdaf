/*
 * Requests a text run in the heading font for the fixed HUD labels, under the record keys that
 * draw_hud_label later draws from.
 */
#include "game/drawing/hud_labels.h"

#include "game/ui/fonts.h"
#include "guest_runtime/state_globals.h"
#include "host/guest_api/services_api.h"

namespace {

void bake_label(const char* record, const char* text) {
    guest_request_label(name_key(record), -1, 0, app_render_heading_font, name_key(text));
}

}  // namespace

void bake_hud_labels() {
    // Without the font nothing is requested, and draw_hud_label keeps drawing the words as text
    // while the handles are not positive.
    if (!font_present(app_render_heading_font)) return;
    bake_label("app.resources.hud_level_label", "LEVEL");
    bake_label("app.resources.hud_of_30_label", " OF 30");
    bake_label("app.resources.hud_delivered_label", "DELIVERED");
    bake_label("app.resources.hud_of_label", " OF ");
    bake_label("app.resources.hud_time_label", "TIME");
    bake_label("app.resources.hud_sec_label", "SEC");
    bake_label("app.resources.hud_stress_label", "STRESS");
    bake_label("app.resources.hud_pause_label", "II  PAUSE");
}
