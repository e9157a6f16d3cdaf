// Sprite runs and rectangles drawn in atlas-page batches, the immediate
// sprite path of frames without an order list, and the per-frame sampling
// pass. Called by the frame drawer on an accepted frame only, so every
// index they are given is within the buffers.
#pragma once

#include <cstdint>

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
// Asks for sharper bakes of the sprites the frame draws magnified.
void gfx_sprite_sampling_pass(const int32_t* cmd_i32, const float* cmd_f32, int32_t instance_count);
