// Drawing glyphs on the renderer: a byte span glyph by glyph, and a cached
// run in batches of quads. Everything is in logical units; y is the top of
// the first line, the first baseline lies an ascent below it. Main thread
// only.
#pragma once

#include <SDL3/SDL_rect.h>

#include <cstdint>

constexpr int32_t kTextDrawBatchQuads = 256;

// A colour component as a byte: clamped to 0..1, times 255, truncated
// (NaN counts as 0).
uint8_t gfx_text_colour_byte(float c);

// Draws length bytes of text (ending early at a NUL) at (x, y); '\n' starts
// a new line, bytes other than 32 to 126 are skipped. Nothing unless the
// font is ready and has an atlas.
void gfx_draw_text_immediate(int32_t font, const char* text, int32_t length, float x, float y,
                             float r, float g, float b, float a);

// The box (logical units) of the glyphs of a byte span in font slot `slot`
// drawn at (x, y): 1, or 0 when the span has no glyph to draw.
int32_t gfx_text_span_box(int32_t slot, const char* text, int32_t length, float x, float y, SDL_FRect* box);

// Draws cached run `entry` with its origin at (x, y) in the atlas of font
// slot `slot`, in batches of 256 quads with one static index list. Its
// texture coordinates are snapped to whole atlas texels; positions are not.
void gfx_draw_cached_text(int32_t entry, int32_t slot, float x, float y, uint8_t r, uint8_t g,
                          uint8_t b, uint8_t a);
