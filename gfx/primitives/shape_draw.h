// The frame's plain shapes on the SDL renderer: clearing, immediate
// rectangles and the queue of lines, in logical units. Main thread only;
// the line queue is a fixed array.
#pragma once

#include <cstdint>

// Clears the target to opaque black, then writes the colour over the
// logical area unblended (so its alpha lands unchanged).
void gfx_clear_frame(float r, float g, float b, float a);
// One filled rectangle, blended unless its colour is opaque (blending an
// opaque colour would write the same pixels); nothing when w or h is not
// positive.
void gfx_fill_rect(float x, float y, float w, float h, float r, float g, float b, float a);
// Appends n consecutive line records (8 floats each) while the queue has
// room; the rest are dropped.
void gfx_queue_lines(const float* first, int32_t n);
// Draws the queued lines in order and empties the queue.
void gfx_flush_lines();
int32_t gfx_queued_line_count();
void gfx_clear_line_queue();

// A draw-colour byte: c x 255 truncated, low 8 bits. 0 with ok = false for
// a value that is not finite (the caller then skips the command).
uint8_t gfx_colour_byte(float c, bool* ok);
