// Texts kept ready at their drawn size. Fonts are baked at least at twice
// their logical size, so every glyph is scaled down whenever it is drawn;
// a text drawn at the same place frame after frame is drawn once into a
// render target instead and copied from it one texel to a pixel, tinted with
// its colour. A text becomes a target on the second frame in a row that
// draws it at the same place, so that moving texts never pay for one.
//
// Only where a logical unit is a pixel on the pixel grid (gfx_unit_is_pixel)
// is the copy the same picture as the glyphs: elsewhere, and whenever a
// target cannot be made, the caller draws the glyphs itself. A target names
// its text (font slot, font handle and atlas, the text's bytes or cached
// run), its place and the render generations; any change makes another.
// Main thread only; a target is made (and its texture allocated) only when
// a text first settles, never per frame.
#pragma once

#include <cstdint>

// Targets kept at once; the one drawn longest ago gives way.
constexpr int32_t kTextTargets = 64;
// Text bytes a target of a byte span remembers; longer spans are drawn as
// glyphs.
constexpr int32_t kTextTargetBytes = 192;
// The largest side of a target, in pixels.
constexpr int32_t kTextTargetSide = 2048;

// Draws length bytes of text (ending early at a NUL) in font at (x, y) with
// the colour bytes from its target: 1 when drawn, 0 when the caller draws
// the glyphs (gfx_draw_text_immediate). The font must be ready.
int32_t gfx_text_target_span(int32_t font, const char* text, int32_t length, float x, float y, uint8_t r,
                             uint8_t g, uint8_t b, uint8_t a);
// The same for cached run `entry` in font slot `slot` (gfx_draw_cached_text).
int32_t gfx_text_target_run(int32_t entry, int32_t slot, float x, float y, uint8_t r, uint8_t g, uint8_t b,
                            uint8_t a);

// Every target dropped: render resets (their pixels are gone) and shutdown.
void gfx_text_targets_release();

// What the targets did since start-up, for tests and benchmarks.
struct GfxTextTargetStats {
    uint64_t made;    // targets drawn from glyphs
    uint64_t copies;  // texts drawn from a target
    int32_t live;     // targets holding a texture now
};
GfxTextTargetStats gfx_text_target_stats();
