/*
 * Draws one text entry of a frame by one of two paths, chosen by the sign of its offset. Both
 * ready the font first, then offer the text to a kept target, and draw glyphs only when the target
 * declines. An entry that fails a check is dropped without drawing.
 */
#include "gfx/drawing/text_draw.h"

#include <SDL3/SDL_render.h>

#include <climits>

#include "gfx/contract/render_contract.h"
#include "gfx/device/gfx_state.h"
#include "gfx/primitives/glyph_draw.h"
#include "gfx/targets/text_targets.h"
#include "gfx/text/cached_text.h"
#include "gfx/text/fonts.h"

void gfx_draw_text_entry(const int32_t* cmd_i32, const float* cmd_f32, const uint8_t* cmd_u8,
                         int32_t text_bytes, int32_t entry) {
    const int32_t* w = &cmd_i32[gfx_text_i32(entry)];
    const float* v = &cmd_f32[gfx_text_f32(entry)];
    const int32_t font = w[GFX_TEXT_FONT];
    const int32_t offset = w[GFX_TEXT_OFFSET];
    const int32_t length = w[GFX_TEXT_LENGTH];
    if (font <= 0) return;
    const float x = v[GFX_TEXT_X];
    const float y = v[GFX_TEXT_Y];

    if (offset < 0) {
        // The entry's own font only has to be positive: a cached run is
        // drawn in the font it was laid out with.
        if (offset == INT32_MIN) return;
        // INT32_MIN has already returned, since its negation does not fit in 32 bits; an offset of
        // -5 gives handle 5.
        const int32_t e = gfx_cached_text_from_handle(-offset);
        if (e < 0) return;
        const int32_t run_font = gfx_cached_text_run(e)->font;
        if (!gfx_prepare_font(run_font)) return;
        // Readiness may have laid the runs out again; the handle still names
        // the same run.
        const int32_t slot = gfx_font_from_handle(run_font);
        const FontSlot* f = gfx_font_slot(slot);
        if (f->atlas == nullptr || gfx_renderer() == nullptr) return;
        SDL_SetTextureBlendMode(f->atlas, SDL_BLENDMODE_BLEND);
        const uint8_t r = gfx_text_colour_byte(v[GFX_TEXT_R]);
        const uint8_t g = gfx_text_colour_byte(v[GFX_TEXT_G]);
        const uint8_t b = gfx_text_colour_byte(v[GFX_TEXT_B]);
        const uint8_t a = gfx_text_colour_byte(v[GFX_TEXT_A]);
        if (!gfx_text_target_run(e, slot, x, y, r, g, b, a)) gfx_draw_cached_text(e, slot, x, y, r, g, b, a);
        return;
    }

    // The byte count is clamped to 0..GFX_MAX_TEXT_BYTES before the span is measured against it.
    int32_t bytes = text_bytes;
    if (bytes < 0) bytes = 0;
    if (bytes > GFX_MAX_TEXT_BYTES) bytes = GFX_MAX_TEXT_BYTES;
    // Subtracting the offset, already known to be below bytes, avoids the overflow that offset +
    // length could cause. The length must stay strictly below the remainder: with 10 bytes and
    // offset 4, 5 passes and 6 is refused.
    if (cmd_u8 == nullptr || bytes == 0 || length < 0 || offset >= bytes || length >= bytes - offset) return;
    const char* const text = reinterpret_cast<const char*>(cmd_u8 + offset);
    if (gfx_prepare_font(font) &&
        gfx_text_target_span(font, text, length, x, y, gfx_text_colour_byte(v[GFX_TEXT_R]),
                             gfx_text_colour_byte(v[GFX_TEXT_G]), gfx_text_colour_byte(v[GFX_TEXT_B]),
                             gfx_text_colour_byte(v[GFX_TEXT_A]))) {
        return;
    }
    // Also reached when the font could not be prepared; the colour goes on as floats, not as the
    // bytes the target takes.
    gfx_draw_text_immediate(font, text, length, x, y, v[GFX_TEXT_R], v[GFX_TEXT_G], v[GFX_TEXT_B], v[GFX_TEXT_A]);
}
