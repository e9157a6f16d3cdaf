// Drawing an accepted frame on the SDL renderer: per-frame preparation and
// the two walks (in order-list order, or in the fixed order of a frame
// without one), with the counts of what the frame drew.
//
// Everything is in logical units; the renderer's logical presentation maps
// them to the window. Main thread only. Nothing here allocates.
#pragma once

#include <SDL3/SDL_render.h>

#include <cstdint>

#include "gfx/contract/frame_validate.h"
// What the walks draw with, for the callers that prepare a frame and look
// at what it drew.
#include "gfx/primitives/clip_stack.h"
#include "gfx/primitives/render_grid.h"
#include "gfx/primitives/shape_draw.h"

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

// The walks of an accepted frame with the clamped counts n.
void gfx_draw_ordered(const int32_t* cmd_i32, const float* cmd_f32, const uint8_t* cmd_u8,
                      const GfxFrameCounts& n);
void gfx_draw_fixed_order(const int32_t* cmd_i32, const float* cmd_f32, const uint8_t* cmd_u8,
                          const GfxFrameCounts& n);

// Host state shared with the present and the timing overlay.
GfxFrameStats* gfx_frame_stats();
// Performance-counter reading at the start of the current submission, 0 when
// not timed.
uint64_t gfx_frame_start();
void gfx_set_frame_start(uint64_t start);
