// Fonts baked into glyph atlases, named by FontHandle (slot + 1 in bits 0-5,
// generation in bits 6-30; 0 is none).
#pragma once

#include <cstdint>

// Loads the TrueType file at path at a logical size in pixels, or takes one
// more reference to the font already loaded from it at that size. 0 for a
// size that is not positive or a font that cannot be loaded.
int32_t kavrin_load_font(const char* path, int32_t size);
// Sum of the advances of the printable bytes of a NUL-terminated text, in
// logical pixels; 0 for a null text or a font that is not ready.
float gfx_text_width(int32_t font, const char* text);
// Draws text entry `entry` of an accepted frame's command buffers, whose
// text bytes are the first text_bytes of cmd_u8 (which may be null).
void gfx_draw_text_entry(const int32_t* cmd_i32, const float* cmd_f32, const uint8_t* cmd_u8,
                         int32_t text_bytes, int32_t entry);
