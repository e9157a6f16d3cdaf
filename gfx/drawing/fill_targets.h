// Large translucent rectangles on SDL's software renderer. Its blended fill
// works pixel by pixel in plain C, several times slower than its blended
// copy of a picture, which has a vectorised path; a field's tint over the
// whole view is such a fill every frame. Such a rectangle is copied instead
// from a render target filled once with its colour (a rectangle of any size
// takes the part of it that it needs), blended as the fill blends.
//
// The copy and the fill round the blend differently (by at most one step of
// a colour channel) and cover the same pixels: both cut the rectangle's
// corner and extent to integers, and the view cuts both. Only on the pixel
// grid (gfx_unit_is_pixel), for rectangles of at least kFillTargetArea
// pixels within the view (below that the copy's own cost, and the batch it
// breaks, outweigh the blend), with an alpha strictly between 0 and 1. Main
// thread only; a target (and its texture) is made once per colour, never
// per frame.
#pragma once

#include <cstdint>

// Colours kept at once; the one drawn longest ago gives way. Each target is
// at most kFillTargetWidth x kFillTargetHeight pixels (a rectangle larger
// than that is copied from it in pieces), so that a frame of many colours
// keeps them all in a few MiB.
constexpr int32_t kFillTargets = 32;
constexpr int32_t kFillTargetWidth = 512;
constexpr int32_t kFillTargetHeight = 256;
constexpr int32_t kFillTargetArea = 2048;

// Draws the rectangle (logical units, colour channels 0..1) from a target:
// 1 when drawn, 0 when the caller draws it as before.
int32_t gfx_fill_target_draw(float x, float y, float w, float h, float r, float g, float b, float a);

// Blends the colour over the area (0, 0, w, h) of the renderer's present
// target, as a rectangle of it drawn from a fill target blends over the
// view: for washing a colour into another target. 1 when done, 0 when the
// colour is not one a fill target serves or no target could be made.
int32_t gfx_fill_target_wash(int32_t w, int32_t h, float r, float g, float b, float a);

// Every target dropped: render resets and shutdown.
void gfx_fill_targets_release();

struct GfxFillTargetStats {
    uint64_t made;    // targets filled
    uint64_t copies;  // rectangles drawn from a target
    int32_t live;     // targets holding a texture now
};
GfxFillTargetStats gfx_fill_target_stats();
