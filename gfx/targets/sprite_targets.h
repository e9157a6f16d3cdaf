// Sprites kept at their drawn size, on SDL's software renderer. That
// renderer draws an unrotated sprite quad as a copy, and a copy that changes
// size as a bilinear stretch of every pixel, frame after frame (the pasture
// tile is baked larger than it is drawn, the fence timbers smaller); a copy
// with a tint or an alpha below one it blends through its generic
// per-pixel blender, several times slower than its vectorised one. A quad
// that is stretched or tinted and whose size holds from one frame to the
// next is stretched once into a render target instead, its colour's
// modulation written into the texels, and copied from it one texel to a
// pixel: unblended where the sprite's pixels and the colour are opaque,
// else with a plain blend.
//
// A quad qualifies on the pixel grid only (gfx_unit_is_pixel), with no clip
// rectangle set, unrotated and unmirrored, of one colour on its corners
// (each channel within 0..1), of at least kSpriteTargetMinArea pixels (below
// that a copy's own cost outweighs the stretch); an opaque sprite's quad SDL
// would copy texel for texel, untinted, stays in the batch. A target names the page texture, the
// sprite's bake, the source texels, the drawn size, the colour and the
// render generations. Only a quad that SDL stretches whole (within the
// view, or reaching past the edge of the renderer's output, which SDL
// stretches whole and then cuts) is the same stretch either way: one cut by
// a clip or by the view's edge inside the output (a letterboxed view) SDL
// stretches in part, its sampling moved by a fraction of a texel. The
// opaque, untinted copy is the same pixels bit for bit, and so is an
// untinted translucent one (the vectorised blender either way, the drawer's
// own where it can reach the renderer's pixels: it writes opaque texels
// without reading the pixels under them); a tinted or
// faded one the drawer blends itself (gfx/soft_blend.h) as SDL's modulated
// copy blends, which cuts each share where the vectorised blender cuts
// their sum (the texels are kept premultiplied for it, and where the
// drawer cannot reach the renderer's pixels SDL copies them with its
// premultiplied blend, which cuts each share too). The table holds
// kSpriteTargets; the one drawn longest ago gives way. Main thread only; a
// target (and its texture) is made when a size first settles, never per
// frame.
#pragma once

#include <SDL3/SDL_render.h>

#include <cstdint>

#include "gfx/sprites/sprites.h"

constexpr int32_t kSpriteTargets = 128;
constexpr int32_t kSpriteTargetMinArea = 256;
// An opaque, untinted copy this large is counted as the view's ground.
constexpr int32_t kSpriteTargetGroundArea = 65536;
constexpr int32_t kSpriteTargetSide = 4096;

// The target to draw quad (four vertices as the batch writes them, of an
// instance of sprite on page texture `page`) from: made when the same quad
// was drawn in an earlier frame; null when the quad is to be batched.
const struct SpriteTarget* gfx_sprite_target_for(const SpriteRecord* sprite, SDL_Texture* page,
                                                 const SDL_Vertex quad[4]);
// Draws the quad from its target.
void gfx_sprite_target_copy(const struct SpriteTarget* target, const SDL_Vertex quad[4]);

// What a target holds, for drawing it in other ways; all zero without one.
struct GfxKeptPicture {
    SDL_Texture* texture;  // the stretched, coloured texels
    int32_t width;         // pixels
    int32_t height;
    uint64_t serial;       // differs for every texture made, so that a copy of it can be named
    int32_t blended;       // 1: copied blended
};
GfxKeptPicture gfx_sprite_target_picture(const struct SpriteTarget* target);

// Every target dropped: render resets and shutdown.
void gfx_sprite_targets_release();

struct GfxSpriteTargetStats {
    uint64_t made;    // targets stretched from a page
    uint64_t copies;  // quads drawn from a target
    int32_t live;     // targets holding a texture now
};
GfxSpriteTargetStats gfx_sprite_target_stats();
