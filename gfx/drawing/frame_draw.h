// Drawing an accepted frame on the SDL renderer: per-frame preparation,
// clearing, lines, immediate rectangles, the clip stack and the two walks
// (in order-list order, or in the fixed order of a frame without one).
//
// Everything is in logical units; the renderer's logical presentation maps
// them to the window. Main thread only. Nothing here allocates: the line
// queue and the clip stack are fixed arrays.
#pragma once

#include <SDL3/SDL_render.h>

#include <cstdint>

#include "gfx/contract/frame_validate.h"

struct GfxClipRect {
    float x;
    float y;
    float w;  // >= 0 after intersection
    float h;
};

// The clamped command counts of the frame being drawn, for the timing sample.
struct GfxFrameStats {
    int32_t lines;
    int32_t rects;
    int32_t instances;
    int32_t texts;
    int32_t commands;  // the sum of the four
};

// An empty line queue and clip stack, and the renderer's blending and clip
// reset when this frame may be drawn (drawing_allowed, decided first by the
// submission's restore check).
void gfx_prepare_frame();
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

// The rectangle clamped to the logical area and, with a parent, intersected
// with it. A rectangle with a non-finite value is empty.
GfxClipRect gfx_intersect_clip(GfxClipRect rect, const GfxClipRect* parent);
// The renderer's clip becomes (floor x, floor y, ceil w, ceil h).
void gfx_set_clip_rect(GfxClipRect rect);
// Clips a sprite run to clip rectangle `clip` within the stack's top,
// without changing the stack.
void gfx_apply_run_clip(const float* cmd_f32, int32_t clip);
// After a clipped run: the stack's top again, or no clip at depth 0.
void gfx_restore_stack_clip();
// Depth 0, entries zeroed, and no clip on the renderer.
void gfx_clear_clip_stack();
int32_t gfx_clip_depth();
GfxClipRect gfx_clip_top();

// The walks of an accepted frame with the clamped counts n.
void gfx_draw_ordered(const int32_t* cmd_i32, const float* cmd_f32, const uint8_t* cmd_u8,
                      const GfxFrameCounts& n);
void gfx_draw_fixed_order(const int32_t* cmd_i32, const float* cmd_f32, const uint8_t* cmd_u8,
                          const GfxFrameCounts& n);

// A draw-colour byte: c x 255 truncated, low 8 bits. 0 with ok = false for
// a value that is not finite (the caller then skips the command).
uint8_t gfx_colour_byte(float c, bool* ok);

// A whole number of logical units (and far inside the float's integers).
bool gfx_whole_unit(float v);
// The renderer draws one logical unit to a pixel on the pixel grid: no render
// scale, and a logical presentation (if any) of the logical size itself at a
// whole-pixel offset. Only there does a whole logical coordinate name a
// pixel edge.
bool gfx_unit_is_pixel(SDL_Renderer* renderer);
// SDL's software renderer, which draws every pixel on the CPU with its own
// blitters.
bool gfx_renderer_is_software(SDL_Renderer* renderer);
// Both: the software renderer drawing one logical unit to a pixel. Within a
// batch walk the answer is held (gfx_hold_software_grid), since nothing in
// the walk changes it, so that each of its quads need not ask the renderer.
bool gfx_software_grid(SDL_Renderer* renderer);
// 1 or 0: the answer held from now on; -1: asked of the renderer again.
void gfx_hold_software_grid(int32_t held);

// Host state shared with the present and the timing overlay.
GfxFrameStats* gfx_frame_stats();
// Performance-counter reading at the start of the current submission, 0 when
// not timed.
uint64_t gfx_frame_start();
void gfx_set_frame_start(uint64_t start);
