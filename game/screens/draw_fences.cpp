/*
 * Gives each gate latch its colour, one function per channel switching on the same number, so a
 * new latch needs a case in all three; the drawing functions are empty.
 */
#include "game/screens/draw_fences.h"

void draw_fence_segment(float, float, float, float, int32_t) {}
void draw_fence_post(float, float, int32_t) {}
void draw_hurdle(int32_t) {}
void draw_gate_fence(int32_t) {}
void draw_pen(int32_t, int32_t) {}
void draw_pen_gate(int32_t, bool, int32_t) {}
void draw_latches() {}

// Latch 2 comes out as (0.85, 0.45, 0.85); 0, negatives and numbers above 3 take the default.
float latch_color_red(int32_t latch) {
    switch (latch) {
    case 1: return 0.35f;
    case 2: return 0.85f;
    case 3: return 0.6f;
    default: return 0.95f;
    }
}

float latch_color_green(int32_t latch) {
    switch (latch) {
    case 1: return 0.8f;
    case 2: return 0.45f;
    case 3: return 0.9f;
    default: return 0.7f;
    }
}

float latch_color_blue(int32_t latch) {
    switch (latch) {
    case 1: return 0.9f;
    case 2: return 0.85f;
    case 3: return 0.35f;
    default: return 0.2f;
    }
}
