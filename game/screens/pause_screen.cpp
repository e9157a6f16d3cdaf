/*
 * Dims the whole view, then draws the pause panel with its title, two buttons and key hint over
 * whatever was drawn before. The state of each button is read once and used for both its fill and
 * its label, so the two cannot disagree. It only draws; the screen changes are made elsewhere on
 * the same rectangles.
 */
#include "game/screens/pause_screen.h"

#include <cstdint>

#include "game/ui/fonts.h"
#include "game/ui/screen_art.h"
#include "game/ui/screen_layout.h"
#include "guest_runtime/writer/command_writer.h"

namespace {

// A button frame in gold: top, bottom, then the left and right sides.
void draw_gold_frame(const ScreenRect& r, float top, float bottom, float sides) {
    draw_gold_line(r.x, r.y, r.x + r.w, r.y, top);
    draw_gold_line(r.x, r.y + r.h, r.x + r.w, r.y + r.h, bottom);
    draw_gold_line(r.x, r.y, r.x, r.y + r.h, sides);
    draw_gold_line(r.x + r.w, r.y, r.x + r.w, r.y + r.h, sides);
}

void draw_fill(const ScreenRect& r, float red, float green, float blue, float alpha) {
    gfx_draw_rect(r.x, r.y, r.w, r.h, red, green, blue, alpha);
}

}  // namespace

void draw_pause_overlay() {
    const ScreenRect& p = kPausePanel;
    const float right = p.x + p.w;
    const float low = p.y + p.h;
    // The veil and the panel are both translucent, so the scene below stays visible; it has to be
    // drawn before this call.
    gfx_draw_rect(0.0f, 0.0f, kView.w, kView.h, 0.01f, 0.025f,
                  0.022f, 0.29f);
    draw_fill(p, 0.025f, 0.055f, 0.05f, 0.76f);
    draw_panel_top_edge(p.x, right, p.y, kGoldR, kGoldG, kGoldB, 0.72f);
    draw_gold_line(p.x, low, right, low, 0.62f);
    draw_gold_line(p.x, p.y, p.x, low, 0.42f);
    draw_gold_line(right, p.y, right, low, 0.42f);

    draw_title_text(name_key("PAUSED"), pause_title_x(), 260.0f, 0.98f, 0.86f, 0.53f);
    draw_body_text(name_key("THE MEADOW IS AT REST"), pause_subtitle_x(), 318.0f, 0.66f, 0.76f, 0.7f);

    const int32_t a = button_state(kPauseResume);
    const int32_t b = button_state(kPauseRestart);
    // The resting fill is painted in every state, and a highlight goes over it as a second
    // translucent layer. The colour seen is therefore a mix of both, and changing the resting fill
    // also shifts the highlighted looks.
    draw_fill(kPauseResume, 0.1f, 0.22f, 0.16f, 0.64f);
    if (a == 1) {
        draw_fill(kPauseResume, 0.14f, 0.3f, 0.21f, 0.76f);
    } else if (a == 2) {
        draw_fill(kPauseResume, 0.18f, 0.36f, 0.24f, 0.84f);
    }
    draw_fill(kPauseRestart, 0.06f, 0.1f, 0.09f, 0.62f);
    if (b == 1) {
        draw_fill(kPauseRestart, 0.1f, 0.18f, 0.13f, 0.72f);
    } else if (b == 2) {
        draw_fill(kPauseRestart, 0.14f, 0.24f, 0.17f, 0.8f);
    }
    // The frames come after the fills, which would otherwise tint the lines along the button
    // edges.
    draw_gold_frame(kPauseResume, 0.78f, 0.54f, 0.42f);
    draw_gold_frame(kPauseRestart, 0.58f, 0.42f, 0.32f);

    // Both highlighted states share the bright label; only the fill tells state 1 from state 2.
    if (a > 0) {
        draw_heading_text(name_key("RESUME"), pause_resume_label_x(), kPauseButtonLabelY, 1.0f, 0.95f, 0.76f);
    } else {
        draw_heading_text(name_key("RESUME"), pause_resume_label_x(), kPauseButtonLabelY, 0.98f, 0.9f, 0.68f);
    }
    if (b > 0) {
        draw_heading_text(name_key("RESTART"), pause_restart_label_x(), kPauseButtonLabelY, 1.0f, 0.92f, 0.72f);
    } else {
        draw_heading_text(name_key("RESTART"), pause_restart_label_x(), kPauseButtonLabelY, 0.84f, 0.82f, 0.68f);
    }
    draw_body_text(name_key("ESC RESUME   R RESTART"), pause_hint_x(), 448.0f, 0.58f, 0.68f, 0.62f);
}
