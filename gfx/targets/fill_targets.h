// The rectangles of a sprite batch on SDL's software renderer. That
// renderer fills a batch quad on one texel as a blended rectangle, pixel by
// pixel in plain C, one queued command each: a field's tint over the whole
// view every frame, and two small bars under each of the flock's sheep.
// Such a rectangle is blended here instead, straight into the window's
// pixels, several at a time (gfx/soft_blend.h), with the formula of the
// draw the renderer made of it before: the same pixels, bit for bit.
//
// That draw: a translucent rectangle of at least kFillTargetWholeArea units
// lying wholly within the view was copied from a picture of its colour (the
// vectorised blend, its colour's channels rounded to bytes, its corner and
// extent cut to integers); any other was a batch quad on one texel, which
// the renderer fills as a rectangle (the blended fill, the same bytes, the
// corner and the far corner less the corner cut to integers; an opaque one
// writes its colour so). Only on the pixel grid (gfx_unit_is_pixel) drawing
// into the window, for rectangles that reach into the view, with an alpha
// above 0 and at most 1 and every channel within 0..1. Main thread only.
#pragma once

#include <cstdint>

#include "gfx/primitives/soft_blend.h"

constexpr int32_t kFillTargetWholeArea = 65536;

// Where and how a translucent rectangle of a batch blends.
struct GfxFillPlace {
    int32_t left;    // logical pixels, the right and bottom edges excluded
    int32_t top;
    int32_t right;
    int32_t bottom;
    uint8_t r;       // the colour's bytes
    uint8_t g;
    uint8_t b;
    uint8_t a;
    GfxSoftBlend blend;  // SOFT_BLEND_VECTOR or SOFT_BLEND_CUT
};
// False when the rectangle is not one drawn here (no alpha, a channel out
// of 0..1, a value not finite or far off, smaller than a unit, or opaque
// and as large as a copied one).
bool gfx_fill_target_place(float x, float y, float w, float h, float r, float g, float b, float a, GfxFillPlace* out);

// Draws the rectangle (logical units, colour channels 0..1): 1 when drawn,
// 0 when the caller draws it as before.
int32_t gfx_fill_target_draw(float x, float y, float w, float h, float r, float g, float b, float a);

// Blends the place's colour over w x h pixels (rows `pitch` bytes apart,
// ARGB8888 or, without `alpha`, XRGB8888) as its draw blends it over the
// view: for washing a colour into a target's pixels.
void gfx_fill_target_wash(void* pixels, int32_t pitch, int32_t w, int32_t h, bool alpha, const GfxFillPlace& place);

struct GfxFillTargetStats {
    uint64_t copies;  // rectangles drawn here
};
GfxFillTargetStats gfx_fill_target_stats();
