// The checks a TrueType file passes before stb_truetype may parse or bake
// it. stb_truetype trusts every offset, length and count in the file and
// reads, and writes its glyph outlines, wherever they point; these checks
// follow exactly what loading and baking characters 32 to 126 follow (the
// table directory, the cmap subtable that is chosen and the lookups of
// those characters in it, the horizontal metrics, loca against glyf, and
// every outline those characters draw, components included) and refuse a
// file where any of it would reach past its table or the file, where an
// outline would overflow what the baker computes, or where expanding a
// compound glyph would ask the loader for unbounded work (stb_truetype
// expands components anew wherever they are reached, so this check runs
// before anything of stb_truetype's reads an outline).
#pragma once

#include <cstdint>

// 1 when the font at bytes[0..size) can be loaded at offset 0 and its
// characters 32 to 126 baked; 0 otherwise.
int32_t gfx_font_file_is_sound(const uint8_t* bytes, int64_t size);
