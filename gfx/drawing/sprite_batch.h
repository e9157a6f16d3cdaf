// Sprite runs and rectangles drawn in atlas-page batches, and the immediate
// sprite path of frames without an order list. Called by the frame drawer on an accepted frame only, so every
// index they are given is within the buffers.
#pragma once

#include <SDL3/SDL_render.h>

#include <cstdint>

#include "gfx/primitives/sprite_instances.h"
#include "gfx/sprites/sprites.h"

// How far a rectangle looks ahead for the page of the next sprite run.
constexpr int32_t GFX_BATCH_LOOK_AHEAD = 2048;

// Draws the stretch of consecutive run and rectangle entries of the order
// list that begins at entry i; the index of the first entry not consumed
// (always past i).
int32_t gfx_draw_batch(const int32_t* cmd_i32, const float* cmd_f32, int32_t i, int32_t order_count,
                       int32_t rect_count, int32_t run_count);
// One sprite instance drawn on its own.
void gfx_draw_sprite_immediate(int32_t handle, float x, float y, float w, float h, float rotation,
                               int32_t colour, float source_x, float source_y, float source_w,
                               float source_h, float origin_x, float origin_y, float scale_x,
                               float scale_y);

// Counts of what the batches drew, since start-up.
struct GfxBatchStats {
    uint64_t geometry_calls;  // SDL_RenderGeometry calls
    uint64_t quads;           // quads they drew
};
GfxBatchStats* gfx_batch_stats();

// Graphics shutdown and render resets: the batch storage, the fallback
// record and every table of render targets the drawer keeps cleared.
void gfx_draw_state_clear();
