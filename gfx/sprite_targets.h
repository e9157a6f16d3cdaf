// Large opaque sprites kept at their drawn size, on SDL's software renderer.
// That renderer draws an unrotated sprite quad as a copy, and a copy that
// changes size as a bilinear stretch of every pixel, frame after frame (the
// pasture tile is baked larger than it is drawn). A large opaque quad whose
// size holds from one frame to the next is stretched once into a render
// target instead, and copied from it one texel to a pixel with blending off
// (its pixels are opaque, so blending would write them as they are).
//
// A quad qualifies on the pixel grid only (gfx_unit_is_pixel), unrotated and
// unmirrored, untinted (every vertex colour 1), at least kSpriteTargetArea
// pixels; a target names the page texture, the source texels, the drawn
// size and the render generations. Only a quad that lies wholly inside the
// view is the same picture either way: where it is cut by the view's edge,
// SDL stretches the part left over on its own, with its sampling moved by
// a fraction of a texel, while the target's copy is cut from the whole.
// Main thread only; a target (and its texture) is made when a size first
// settles, never per frame.
#pragma once

#include <SDL3/SDL_render.h>

#include <cstdint>

#include "gfx/sprites.h"

constexpr int32_t kSpriteTargets = 8;
constexpr int32_t kSpriteTargetArea = 65536;
constexpr int32_t kSpriteTargetSide = 4096;

// The target to draw quad (four vertices as the batch writes them, of an
// instance of sprite on page texture `page`) from: made when the same quad
// was drawn in an earlier frame; null when the quad is to be batched.
const struct SpriteTarget* gfx_sprite_target_for(const SpriteRecord* sprite, SDL_Texture* page,
                                                 const SDL_Vertex quad[4]);
// Draws the quad from its target.
void gfx_sprite_target_copy(const struct SpriteTarget* target, const SDL_Vertex quad[4]);

// Every target dropped: render resets and shutdown.
void gfx_sprite_targets_release();

struct GfxSpriteTargetStats {
    uint64_t made;    // targets stretched from a page
    uint64_t copies;  // quads drawn from a target
    int32_t live;     // targets holding a texture now
};
GfxSpriteTargetStats gfx_sprite_target_stats();
