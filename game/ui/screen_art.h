// Pieces of drawing that several screens share: the background, the gold
// rules and diamonds of the panels, the look of a button under the pointer,
// the framed primary button and the view's border.
// Colours are (r, g, b, a); "gold" is (0.92, 0.7, 0.3).
#pragma once

#include <cstdint>

#include "game/ui/screen_layout.h"

constexpr float kGoldR = 0.92f;
constexpr float kGoldG = 0.7f;
constexpr float kGoldB = 0.3f;

// A gold line at alpha a.
void draw_gold_line(float x1, float y1, float x2, float y2, float a);
// A closed polygon of n points, one segment per edge, drawn in order.
void draw_closed_polyline(const float* xs, const float* ys, int32_t n, float r, float g, float b,
                          float a);
// The diamond (cx - 6, y)-(cx, y - 6)-(cx + 6, y)-(cx, y + 6)-(cx - 6, y).
void draw_top_diamond(float cx, float y, float r, float g, float b, float a);
// A panel's top edge at y: lines from left to 780 and from 820 to right,
// then the diamond at x 800, all in (r, g, b, a).
void draw_panel_top_edge(float left, float right, float y, float r, float g, float b, float a);

// The title art filling the view, else a flat dark green; with `veil`, the
// sprite is dimmed by the course screen's veil (the flat colour is not).
void draw_screen_background(bool veil);

// The look of a button over (x, y, w, h): 2 pressed (pointer held inside),
// 1 hover (hover allowed and the pointer inside), else 0 idle. Buttons act
// on presses through point_in_rect; this is only their look.
int32_t button_state(float x, float y, float w, float h);
inline int32_t button_state(const ScreenRect& r) {
    return button_state(r.x, r.y, r.w, r.h);
}

// The fill and frame of a primary button (PLAY, NEXT COURSE) by its state:
// idle a dark fill with a gold frame, hover green with a light gold frame,
// pressed brighter still. The frame is top, bottom, left, right.
void draw_primary_button_frame(float x, float y, float w, float h, int32_t state);

// The border of the 1600 by 720 view, drawn last on every screen.
void draw_frame_border();
