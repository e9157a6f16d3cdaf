// The clip stack of the frame being drawn, in logical units: each entry is
// already within the one below, and the renderer's clip follows the top.
// Main thread only; a fixed array.
#pragma once

#include <SDL3/SDL_render.h>

#include <cstdint>

struct GfxClipRect {
    float x;
    float y;
    float w;  // >= 0 after intersection
    float h;
};

// The rectangle clamped to the logical area and, with a parent, intersected
// with it. A rectangle with a non-finite value is empty.
GfxClipRect gfx_intersect_clip(GfxClipRect rect, const GfxClipRect* parent);
// The renderer's clip becomes (floor x, floor y, ceil w, ceil h).
void gfx_set_clip_rect(GfxClipRect rect);
// Pushes clip record c, intersected with the top, and clips to it; nothing
// past the deepest nesting a valid frame can reach.
void gfx_push_clip(const float* cmd_f32, int32_t c);
// Pops the top and clips to the one below (no clip at depth 0).
void gfx_pop_clip();
// Clips a sprite run to clip rectangle `clip` within the stack's top,
// without changing the stack.
void gfx_apply_run_clip(const float* cmd_f32, int32_t clip);
// After a clipped run: the stack's top again, or no clip at depth 0.
void gfx_restore_stack_clip();
// Depth 0 and entries zeroed; the renderer's clip is left as it is.
void gfx_zero_clip_stack();
// No clip on the renderer (when there is one) nor in the drawn-area count.
void gfx_remove_clip(SDL_Renderer* renderer);
// Depth 0, entries zeroed, and no clip on the renderer.
void gfx_clear_clip_stack();
int32_t gfx_clip_depth();
GfxClipRect gfx_clip_top();
