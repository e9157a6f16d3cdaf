// Mirrored sprite quads on SDL's software renderer. That renderer takes a
// batch quad whose corners make an upright rectangle but whose texels run
// the other way (a sheep facing left, a sprite turned half round) for a
// copy with a flip, and draws each such copy by making pictures of its own
// every time: the texels stretched to the drawn size, then mirrored, then
// blended, three surfaces made and freed per quad, frame after frame.
//
// The stretch is the renderer's own copy of the same texels to the same
// size, and the mirror moves texels without changing them, so the picture
// the renderer blends depends on the page, the sprite's bake, the source
// rectangle, the drawn size and the flip alone. It is made once instead:
// the renderer stretches the texels into a render target, the drawer reads
// them back, mirrors them and, where the quad has a colour, bakes it in as
// the renderer's modulated blit modulates (premultiplied), and then blends
// the picture at its place itself (gfx/soft_blend.h) with the formula of the
// renderer's blit of it: the vectorised one untinted, the modulated one
// (each share cut) otherwise. Where the drawer cannot reach the renderer's
// pixels, the renderer copies the picture it holds with the same blend.
//
// Only on the pixel grid (gfx_unit_is_pixel), for quads the renderer takes
// for a mirrored copy (its own test on the same floats), with one colour on
// all four corners, each channel within 0..1, of at most kMirroredTargetSide
// pixels a side. Targets sit in kMirroredTargetSets sets of
// kMirroredTargetWays, a target's set chosen by its name; a new one takes the
// entry of its set drawn longest ago. Main thread only.
#pragma once

#include <SDL3/SDL_render.h>

#include <cstdint>

#include "gfx/sprites/sprites.h"

constexpr int32_t kMirroredTargetSets = 64;
constexpr int32_t kMirroredTargetWays = 4;
constexpr int32_t kMirroredTargetSide = 1024;

// The target to draw quad (four vertices as the batch writes them, of an
// instance of sprite on page texture `page`) from, made now when there is
// none yet; null when the quad is to be batched.
const struct MirroredTarget* gfx_mirrored_target_for(const SpriteRecord* sprite, SDL_Texture* page,
                                                     const SDL_Vertex quad[4]);
// Draws the quad from its target.
void gfx_mirrored_target_copy(const struct MirroredTarget* target, const SDL_Vertex quad[4]);

// Every target dropped: render resets and shutdown.
void gfx_mirrored_targets_release();

struct GfxMirroredTargetStats {
    uint64_t made;     // targets stretched and mirrored from a page
    uint64_t copies;   // quads drawn from a target
    uint64_t evicted;  // targets dropped to make room for another
    int32_t live;      // targets holding a texture now
};
GfxMirroredTargetStats gfx_mirrored_target_stats();
