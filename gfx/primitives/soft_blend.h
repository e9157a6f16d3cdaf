// Blends written straight into the pixels of SDL's software renderer, with
// the renderer's own arithmetic. Its vectorised blend of a picture works
// out the sum of the source's and the destination's shares and cuts it to
// a whole step once; its blended fill, its modulated copy and its textured
// triangles cut each share on its own (the renderer's products over 255,
// however it writes them, are the quotient cut toward zero for every
// product of two bytes). A layer that the drawer keeps ready (a colour
// baked into a target's texels, a fill served without the renderer's fill)
// must blend as the renderer's own draw of it did, or stacked layers drift
// apart by a step of a channel each. So those layers are blended here, with
// the formula of the draw they stand for, vectorised:
//
//   cut (the blended fill of a colour c with alpha a; the textured
//   triangles and the modulated copy, texel c with alpha a, its colour
//   modulated in):
//       out = c*a/255 + (255-a)*d/255, each quotient cut toward zero
//   vector (the vectorised copy of a picture that is not modulated):
//       out = (c*a + (255-a)*d)/255, cut once
//   premultiplied: cut, on texels that hold c*a/255 already
//
// On a destination with an alpha channel its alpha is blended as a colour
// of 255 (out = a + share of the old alpha); without one its fourth byte is
// written 0 by cut, as those draws of the renderer write it, and 255 by
// vector. A wholly transparent texel leaves its pixel as it is (each
// formula gives back its channels).
//
// Pixels are 32-bit with blue in the low byte and the alpha (or unused)
// byte high: ARGB8888 and XRGB8888.
#pragma once

#include <SDL3/SDL_render.h>

#include <cstdint>

enum GfxSoftBlend {
    SOFT_BLEND_CUT = 0,       // as the renderer's fill, triangles and modulated copy blend
    SOFT_BLEND_VECTOR,        // as the renderer's vectorised copy blends
    SOFT_BLEND_PREMULTIPLIED, // CUT on texels whose colour share c*a/255 is worked out already
};

// n pixels of a row blended with colour (r, g, b) at alpha a: with CUT as
// the renderer's blended fill does, with VECTOR as its copy of a texel of
// that colour; `alpha`: the row has an alpha channel.
void gfx_soft_fill_row(uint32_t* row, int32_t n, uint8_t r, uint8_t g, uint8_t b, uint8_t a, GfxSoftBlend blend,
                       bool alpha);
// n texels (ARGB8888, not premultiplied) blended over n pixels of a row.
void gfx_soft_blend_row(uint32_t* row, const uint32_t* texels, int32_t n, GfxSoftBlend blend, bool alpha);
// The same with plain C alone, whatever the processor offers: the rows
// above must match it bit for bit.
void gfx_soft_fill_row_portable(uint32_t* row, int32_t n, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                                GfxSoftBlend blend, bool alpha);
void gfx_soft_blend_row_portable(uint32_t* row, const uint32_t* texels, int32_t n, GfxSoftBlend blend,
                                 bool alpha);

// The pixels the software renderer draws into (the window's, or the surface
// it was made on), opened for writing once every draw queued before is
// done.
struct GfxSoftCanvas {
    SDL_Surface* surface;  // the window's surface; null when not open
    int32_t offset_x;      // the pixel of logical (0, 0)
    int32_t offset_y;
    SDL_Rect clip;         // the pixels the renderer would write now (its viewport and clip)
    bool alpha;            // the surface has an alpha channel
};

// Opens the canvas: only on the software renderer drawing one logical unit
// to a pixel into the window (no render target), with a surface of one of
// the two pixel formats. False (and nothing done) otherwise.
bool gfx_soft_canvas_open(SDL_Renderer* renderer, GfxSoftCanvas* canvas);
// While held, the canvases opened find where the renderer draws (its
// surface and viewport) once, for a stretch of drawing in which neither can
// change (a sprite batch's walk); the clip is asked of it each time.
void gfx_soft_canvas_hold(bool hold);
void gfx_soft_canvas_close(GfxSoftCanvas* canvas);

// The rectangle (logical pixels, left/top included, right/bottom excluded)
// blended with the colour (gfx_soft_fill_row).
void gfx_soft_fill(const GfxSoftCanvas& canvas, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   uint8_t r, uint8_t g, uint8_t b, uint8_t a, GfxSoftBlend blend);
// w x h texels from (sx, sy) of a picture (ARGB8888 rows `pitch` bytes
// apart) blended with their top-left corner at logical pixel (x, y), cut to
// the canvas's clip as the renderer cuts a copy.
void gfx_soft_blend(const GfxSoftCanvas& canvas, const void* pixels, int32_t pitch, int32_t sx, int32_t sy,
                    int32_t x, int32_t y, int32_t w, int32_t h, GfxSoftBlend blend);

// w x h pixels from (sx, sy) of a picture in the canvas's own pixel format
// copied as they are, with their top-left corner at logical pixel (x, y),
// cut to the canvas's clip as the renderer cuts a copy: the renderer's
// unblended copy between pixels of one format, with stores that leave the
// pixels in the cache for the layers blended over them next (the
// renderer's copy streams them past it).
void gfx_soft_copy(const GfxSoftCanvas& canvas, const void* pixels, int32_t pitch, int32_t sx, int32_t sy, int32_t x,
                   int32_t y, int32_t w, int32_t h);

// The same with the texels (not premultiplied) modulated by `modulate`
// (red, green, blue, alpha bytes) as the renderer's modulated copy
// modulates them: each channel times its byte over 255, cut, then each
// colour share times the modulated alpha over 255, cut; and blended as that
// copy blends them (SOFT_BLEND_PREMULTIPLIED on the modulated texels).
void gfx_soft_blend_modulated(const GfxSoftCanvas& canvas, const void* pixels, int32_t pitch, int32_t sx, int32_t sy,
                              int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t modulate[4]);

// What was blended here since start-up, for tests and benchmarks.
struct GfxSoftBlendStats {
    uint64_t fills;   // rectangles filled
    uint64_t blends;  // pictures blended
};
GfxSoftBlendStats gfx_soft_blend_stats();
// Whether the rows may use 256-bit lanes where the processor has them (on
// by default); tests turn it off to check the narrower lanes against the
// portable rows too.
void gfx_soft_blend_allow_wide(bool allow);

// A copy of the texture's pixels that the canvas can read (an ARGB8888
// streaming texture with the same blend mode) in place of a render target
// `target`, which is destroyed; null (and the target kept) when it cannot
// be made. With `modulate` (red, green, blue, alpha bytes), each texel's
// channels modulated by them as the renderer's modulated copy does (each
// product over 255, cut); with `premultiply`, then each colour channel
// times the texel's alpha over 255, cut, for SOFT_BLEND_PREMULTIPLIED (and
// the copy's blend mode SDL's premultiplied blend, which blends such
// texels so when the renderer copies them itself).
// Main thread; the renderer's target must not be `target`.
SDL_Texture* gfx_soft_readable_copy(SDL_Renderer* renderer, SDL_Texture* target, const uint8_t* modulate,
                                    bool premultiply);
