#include "game/screens/pause_screen.h"

#include <cstdint>

#include "game/screens/input.h"
#include "game/screens/screen_art.h"
#include "game/screens/text_layout.h"
#include "gfx/writer/command_writer.h"

namespace {

// A button frame in gold: top, bottom, then the left and right sides.
void draw_gold_frame(float x, float y, float w, float h, float top, float bottom, float sides) {
    draw_gold_line(x, y, x + w, y, top);
    draw_gold_line(x, y + h, x + w, y + h, bottom);
    draw_gold_line(x, y, x, y + h, sides);
    draw_gold_line(x + w, y, x + w, y + h, sides);
}

}  // namespace

void draw_pause_overlay() {
    gfx_draw_rect(0.0f, 0.0f, 1600.0f, 720.0f, 0.01f, 0.025f, 0.022f, 0.29f);
    gfx_draw_rect(530.0f, 220.0f, 540.0f, 270.0f, 0.025f, 0.055f, 0.05f, 0.76f);
    draw_panel_top_edge(530.0f, 1070.0f, 220.0f, kGoldR, kGoldG, kGoldB, 0.72f);
    draw_gold_line(530.0f, 490.0f, 1070.0f, 490.0f, 0.62f);
    draw_gold_line(530.0f, 220.0f, 530.0f, 490.0f, 0.42f);
    draw_gold_line(1070.0f, 220.0f, 1070.0f, 490.0f, 0.42f);

    draw_title_text(name_key("PAUSED"), pause_title_x(), 260.0f, 0.98f, 0.86f, 0.53f);
    draw_body_text(name_key("THE MEADOW IS AT REST"), pause_subtitle_x(), 318.0f, 0.66f, 0.76f, 0.7f);

    const int32_t a = button_state(575.0f, 346.0f, 200.0f, 80.0f);
    const int32_t b = button_state(825.0f, 346.0f, 200.0f, 80.0f);
    gfx_draw_rect(575.0f, 346.0f, 200.0f, 80.0f, 0.1f, 0.22f, 0.16f, 0.64f);
    if (a == 1) {
        gfx_draw_rect(575.0f, 346.0f, 200.0f, 80.0f, 0.14f, 0.3f, 0.21f, 0.76f);
    } else if (a == 2) {
        gfx_draw_rect(575.0f, 346.0f, 200.0f, 80.0f, 0.18f, 0.36f, 0.24f, 0.84f);
    }
    gfx_draw_rect(825.0f, 346.0f, 200.0f, 80.0f, 0.06f, 0.1f, 0.09f, 0.62f);
    if (b == 1) {
        gfx_draw_rect(825.0f, 346.0f, 200.0f, 80.0f, 0.1f, 0.18f, 0.13f, 0.72f);
    } else if (b == 2) {
        gfx_draw_rect(825.0f, 346.0f, 200.0f, 80.0f, 0.14f, 0.24f, 0.17f, 0.8f);
    }
    draw_gold_frame(575.0f, 346.0f, 200.0f, 80.0f, 0.78f, 0.54f, 0.42f);
    draw_gold_frame(825.0f, 346.0f, 200.0f, 80.0f, 0.58f, 0.42f, 0.32f);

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
