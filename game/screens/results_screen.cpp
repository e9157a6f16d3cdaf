/*
 * Dims the view and draws the results panel, with its figures read straight from the world state:
 * active count, tick and awarded stars. Nothing is computed ahead or stored, so those values must
 * still be the finished course's when this runs. draw_star is called three times, once per
 * possible star.
 */
#include "game/screens/results_screen.h"

#include <cstdint>

#include "game/ui/fonts.h"
#include "game/ui/number_label.h"
#include "game/ui/screen_art.h"
#include "game/ui/screen_layout.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/writer/command_writer.h"

void draw_star(float cx, float cy, bool filled) {
    if (filled) {
        // The bands stack without gap or overlap, from cy - 7 to cy - 3.5, cy + 1.75, cy + 6.125
        // and cy + 9.625. They are translucent, so an overlap would show as a brighter stripe.
        gfx_draw_rect(cx - 4.375f, cy - 7.0f, 8.75f, 3.5f, 0.98f, 0.7f, 0.22f, 0.82f);
        gfx_draw_rect(cx - 7.875f, cy - 3.5f, 15.75f, 5.25f, 0.98f, 0.7f, 0.22f, 0.82f);
        gfx_draw_rect(cx - 5.25f, cy + 1.75f, 10.5f, 4.375f, 0.98f, 0.7f, 0.22f, 0.82f);
        gfx_draw_rect(cx - 2.625f, cy + 6.125f, 5.25f, 3.5f, 0.98f, 0.7f, 0.22f, 0.82f);
    }
    // Entry i of xs pairs with entry i of ys. The points run clockwise from the top tip, with tips
    // at even indices and notches at odd ones; reordering one array alone breaks the outline.
    const float xs[10] = {cx,          cx + 6.125f,  cx + 19.25f, cx + 9.625f,  cx + 12.25f,
                          cx,          cx - 12.25f,  cx - 9.625f, cx - 19.25f,  cx - 6.125f};
    const float ys[10] = {cy - 21.0f, cy - 7.0f,   cy - 7.0f,  cy + 3.5f, cy + 17.5f,
                          cy + 10.5f, cy + 17.5f,  cy + 3.5f,  cy - 7.0f, cy - 7.0f};
    if (filled) {
        draw_closed_polyline(xs, ys, 10, 0.98f, 0.78f, 0.3f, 0.94f);
    } else {
        draw_closed_polyline(xs, ys, 10, 0.35f, 0.42f, 0.36f, 0.48f);
    }
}

void draw_results() {
    const ScreenRect& p = kResultsPanel;
    const float right = p.x + p.w;
    const float low = p.y + p.h;
    gfx_draw_rect(0.0f, 0.0f, kView.w, kView.h, 0.01f, 0.025f,
                  0.022f, 0.21f);
    gfx_draw_rect(p.x, p.y, p.w, p.h, 0.035f, 0.065f, 0.06f, 0.82f);
    draw_panel_top_edge(p.x, right, p.y, 0.9f, 0.67f, 0.3f, 0.72f);
    gfx_draw_line(p.x, low, right, low, 0.9f, 0.67f, 0.3f, 0.62f);
    gfx_draw_line(p.x, p.y, p.x, low, 0.9f, 0.67f, 0.3f, 0.42f);
    gfx_draw_line(right, p.y, right, low, 0.9f, 0.67f, 0.3f, 0.42f);

    draw_title_text(name_key("FLOCK DELIVERED"), results_title_x(), 190.0f, 0.98f, 0.86f, 0.53f);
    draw_body_text(name_key("ALL SHEEP ARE SETTLED"), results_subtitle_x(), 248.0f, 0.8f, 0.9f, 0.78f);

    draw_body_text(name_key("FLOCK SIZE"), 520.0f, 302.0f, 0.7f, 0.8f, 0.86f);
    draw_number_label(kEmptyText, app_world_active_count, name_key(" SHEEP"), 520.0f, 334.0f, 0.7f, 0.8f, 0.86f);
    gfx_draw_line(800.0f, 296.0f, 800.0f, 356.0f, 0.84f, 0.8f, 0.62f, 0.28f);
    draw_body_text(name_key("TIME"), 920.0f, 302.0f, 0.7f, 0.8f, 0.86f);
    // Integer division by 60 ticks a second shows whole seconds and drops the rest: 3599 ticks
    // read as 59.
    draw_number_label(kEmptyText, app_world_tick / 60, name_key(" SEC"), 920.0f, 334.0f, 0.7f, 0.8f, 0.86f);

    // Stars fill from the left, so an award of 2 lights the first two. Centres are 48 px apart and
    // a star is 38.5 px wide, which leaves 9.5 px between them.
    draw_star(752.0f, 398.0f, app_world_awarded_stars > 0);
    draw_star(800.0f, 398.0f, app_world_awarded_stars > 1);
    draw_star(848.0f, 398.0f, app_world_awarded_stars > 2);

    const ScreenRect& next = kResultsNext;
    // The state only changes the frame's look; handle_results accepts a press anywhere on the
    // screen.
    const int32_t a = button_state(next);
    draw_primary_button_frame(next.x, next.y, next.w, next.h, a);
    draw_heading_text(name_key("NEXT COURSE"), results_next_label_x(), kNextCourseLabelY, 1.0f, 0.92f, 0.7f);
    draw_body_text(name_key("SPACE / TAP  NEXT LEVEL"), results_hint_x(), 540.0f, 0.72f, 0.82f, 0.74f);
}
