// The sprite instances of an accepted frame: the drawable record behind an
// instance, its source rectangle, how much sharper than its bake it is
// drawn, and its quad written into the batch's quad slots. Used by the
// batch and by the targets that stand in for some of its quads. Main thread
// only; the slots are a fixed array.
#pragma once

#include <SDL3/SDL_render.h>

#include <cstdint>

#include "gfx/sprites/sprites.h"

// Quads per SDL_RenderGeometry call.
constexpr int32_t GFX_BATCH_QUADS = 2048;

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
// Asks for sharper bakes of the sprites the frame draws magnified.
void gfx_sprite_sampling_pass(const int32_t* cmd_i32, const float* cmd_f32, int32_t instance_count);
// The frame the last sampling pass named: re-bakes asked for while drawing
// belong to the one after it.
uint64_t gfx_sampling_frame();

// The four corners of instance k (top-left, top-right, bottom-right,
// bottom-left of the unrotated box) written to quad `slot` of the batch: 1,
// or 0 when the instance is skipped.
int32_t gfx_sprite_quad(const int32_t* cmd_i32, const float* cmd_f32, int32_t k, int32_t slot,
                        const SpriteRecord* sprite);
// The batch's vertices (4 per quad slot), for inspection.
const SDL_Vertex* gfx_batch_vertices();
// The same slots, for the batch that fills and draws them.
SDL_Vertex* gfx_batch_slots();

// The live record of a handle, without the fallback.
SpriteRecord* gfx_live_sprite(int32_t handle);
// Baked for the current surface and renderer.
bool gfx_sprite_generations_current(const SpriteRecord* r);
// The texture of atlas page `page`; null for no page or none made.
SDL_Texture* gfx_page_texture(int32_t page);
