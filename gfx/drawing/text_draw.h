// Drawing a command text entry: a cached run or a byte span, from its kept
// target where one stands, else as glyphs. Main thread only.
#pragma once

#include <cstdint>

// The glyph drawing, for the callers that draw text outside a frame's
// commands.
#include "gfx/primitives/glyph_draw.h"

// Draws text entry `entry` of an accepted frame's command buffers, whose
// text bytes are the first text_bytes of cmd_u8 (which may be null): a
// negative offset names a cached run (minus its handle), any other a span
// of cmd_u8 that must lie within those bytes.
void gfx_draw_text_entry(const int32_t* cmd_i32, const float* cmd_f32, const uint8_t* cmd_u8,
                         int32_t text_bytes, int32_t entry);
