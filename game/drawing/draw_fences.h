// Fences of the field: plain timber fences (rails between posts), hurdles,
// gate fences in the colour of the plate that opens them, the walls and gate
// of walled goals, and the pressure plates.
#pragma once

#include <cstdint>

// Colour shared by a pressure plate and the gates linked to it; index 0 and
// every index without its own colour (a gate's link of -1 too) share one.
float latch_color_red(int32_t latch);
float latch_color_green(int32_t latch);
float latch_color_blue(int32_t latch);

// Rail pieces of a fence of length L: 0 for L <= 0, else ceil(L / 120)
// clamped to 1..32 (a longer fence shows no rail past 32 pieces).
int32_t fence_rail_count(float length);

// One straight fence of rail pieces, each ended by a post; alpha is a byte.
// A fence that is not horizontal is drawn as vertical at x1.
void draw_fence_segment(float x1, float y1, float x2, float y2, int32_t alpha);
void draw_fence_post(float x, float y, int32_t alpha);
void draw_hurdle(int32_t fence);
void draw_gate_fence(int32_t fence);
// Walls, split left wall, gate posts and gate leaf of a pen or barn.
void draw_pen(int32_t goal, int32_t alpha);
void draw_pen_gate(int32_t goal, bool closed, int32_t alpha);
// Every visible pressure plate with its hold.
void draw_latches();
