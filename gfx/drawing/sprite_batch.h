// Sprite runs and rectangles drawn in atlas-page batches, the immediate
// sprite path of frames without an order list, and the per-frame sampling
// pass. Called by the frame drawer on an accepted frame only, so every
// index they are given is within the buffers.
#pragma once

#include <SDL3/SDL_render.h>

#include <cstdint>

#include "gfx/sprites/sprites.h"

// Quads per SDL_RenderGeometry call.
constexpr int32_t GFX_BATCH_QUADS = 2048;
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
// Asks for sharper bakes of the sprites the frame draws magnified.
void gfx_sprite_sampling_pass(const int32_t* cmd_i32, const float* cmd_f32, int32_t instance_count);

// The drawable record behind instance k: its live sprite or the fallback,
// re-baked first when dirty; null when it cannot be drawn (no texture or
// page, or baked before the last render reset).
SpriteRecord* gfx_sprite_for_instance(const int32_t* cmd_i32, int32_t k);

struct GfxSourceRect {
    float x;
    float y;
    float w;
    float h;
};
// An instance's source rectangle (logical units of the sprite) in raster
// pixels; source (0, 0, 0, 0) is the whole raster. 0 when it does not map.
int32_t gfx_map_source_rect(float x, float y, float w, float h, float logical_w, float logical_h,
                            float raster_w, float raster_h, GfxSourceRect* out);
// How much sharper than its bake the sprite is drawn (at least 1).
double gfx_sampling_need(const SpriteRecord* sprite, float w, float h, float source_w, float source_h,
                         float scale_x, float scale_y);

// The four corners of instance k (top-left, top-right, bottom-right,
// bottom-left of the unrotated box) written to quad `slot` of the batch: 1,
// or 0 when the instance is skipped.
int32_t gfx_sprite_quad(const int32_t* cmd_i32, const float* cmd_f32, int32_t k, int32_t slot,
                        const SpriteRecord* sprite);
// The batch's vertices (4 per quad slot), for inspection.
const SDL_Vertex* gfx_batch_vertices();

// Counts of what the batches drew, since start-up.
struct GfxBatchStats {
    uint64_t geometry_calls;  // SDL_RenderGeometry calls
    uint64_t quads;           // quads they drew
};
GfxBatchStats* gfx_batch_stats();

// Graphics shutdown and render resets: the batch storage, the fallback
// record and every table of render targets the drawer keeps cleared.
void gfx_draw_state_clear();
