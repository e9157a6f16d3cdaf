// Rotated sprite quads on SDL's software renderer. That renderer draws a
// sprite quad that is not axis-aligned as two textured triangles, and
// blends each of their pixels through its generic per-pixel loop: the
// flock's turned sheep and the rotated grazing patches, frame after frame.
// Such a quad is rasterised once instead, unblended and untinted, into a
// render target by the same two triangles, its colour (tint and alpha)
// modulated into a copy of the texels as SDL's modulated copy modulates
// them, and then blended at its place by the drawer itself, several pixels
// at a time (gfx/soft_blend.h), with the formula of SDL's copy of the
// target with that colour as its modulation: the modulated copy's, which
// cuts each share, or for an untinted opaque colour the vectorised one's,
// which cuts their sum once. Where the target's texels cannot be read, SDL
// copies the target with the colour as its modulation; where the drawer
// cannot reach the renderer's pixels (a window surface of another format),
// SDL copies the texels it holds, premultiplied ones with its premultiplied
// blend (each share cut, as the triangles).
//
// The renderer cuts each corner to an integer pixel (toward zero) and each
// texture coordinate to an integer texel before it rasterises, with integer
// edge functions: the pixels a triangle covers and the texel each takes
// depend on those integer points alone, and moving every corner by whole
// pixels moves the picture by as much. So a target is named by the page,
// the sprite's bake, the four texel points, the four corners less the
// least of them and the colour, and serves the same quad wherever on the
// screen, in any frame, it lies. The copy covers the pixels the triangles
// cover.
//
// Only on the pixel grid (gfx_unit_is_pixel), for quads SDL does not take
// for a rectangle, with one colour on all four corners (each colour its own target) and a bounding box of
// at most kTurnedTargetSide pixels a side and kTurnedTargetArea pixels.
// Main thread only. The tables are fixed. Small targets (at most
// kTurnedSmallArea pixels: a sheep turned, a fence post) sit in
// kTurnedTargetSets sets of kTurnedTargetWays entries, a target's set
// chosen by its name; the few large ones (the grazing patches) in one table
// of kTurnedLargeTargets. A new target replaces the entry of its set or
// table drawn longest ago, so the textures held stay within 128 MiB of small
// ones and 64 MiB of large ones. A minute of the last course (200 sheep,
// the camera following the dog) makes some 1,200 small targets and 26
// large ones, about 26 MiB; with half as many sets, some sets overflow and
// keep giving up targets still in use.
#pragma once

#include <SDL3/SDL_render.h>

#include <cstdint>

#include "gfx/sprites/sprites.h"

constexpr int32_t kTurnedTargetSets = 512;
constexpr int32_t kTurnedTargetWays = 8;
constexpr int32_t kTurnedSmallArea = 8192;
constexpr int32_t kTurnedLargeTargets = 64;
constexpr int32_t kTurnedTargetSide = 1024;
constexpr int32_t kTurnedTargetArea = 262144;
// A large target is copied in bands of this many rows, each cut to the
// columns that hold texels not wholly transparent (read back once the
// target is made; else the columns its triangles can cover), and a small
// one as the one box of such texels: turned, a quad leaves much of its box
// transparent, and the copy would blend every pixel of the box.
constexpr int32_t kTurnedBandRows = 16;

// The target to draw quad (four vertices as the batch writes them, of an
// instance of sprite on page texture `page`) from, made now when there is
// none yet; null when the quad is to be batched.
const struct TurnedTarget* gfx_turned_target_for(const SpriteRecord* sprite, SDL_Texture* page,
                                                 const SDL_Vertex quad[4]);
// Draws the quad from its target.
void gfx_turned_target_copy(const struct TurnedTarget* target, const SDL_Vertex quad[4]);

// Every target dropped: render resets and shutdown.
void gfx_turned_targets_release();

struct GfxTurnedTargetStats {
    uint64_t made;     // targets rasterised from a page
    uint64_t copies;   // quads drawn from a target
    uint64_t evicted;  // targets dropped to make room for another
    int32_t live;      // targets holding a texture now
};
GfxTurnedTargetStats gfx_turned_target_stats();
