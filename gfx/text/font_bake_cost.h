// What one stbtt_BakeFontBitmap call of characters 32 to 126 would cost,
// counted before it runs. A font can be sound in every table and still ask
// the baker for unbounded work: it sizes a glyph's bitmap from the box its
// header declares, but flattens every curve at the pixel scale, so tall
// curves under a small box become millions of segments to allocate, sort
// and walk. The count follows the bake's own steps (its packing, which
// glyphs it rasterises, the flattener's subdivision in the same floats)
// and stops as soon as a budget is passed, so counting is bounded too.
#pragma once

#include <stb/stb_truetype.h>

#include <cstdint>

// Budgets of one font's bake at one size, over every side it tries. The
// installed and packaged fonts stay 20 to 120 times below them at the
// largest rasters the game bakes; work at these limits takes a fraction of
// a second, and the segments of one glyph stay below the RGBA atlas's size.
constexpr uint64_t kFontBakeMaxVertices = 1u << 20;     // outline vertices decoded
constexpr uint64_t kFontBakeMaxSegments = 1u << 20;     // flattener calls, each at most one segment
constexpr uint64_t kFontBakeMaxRasterSteps = 1u << 26;  // pixels of scanline work on edges

// Work counted over the characters the bake would place, in its order.
struct FontBakeCost {
    uint64_t vertices;      // outline vertices stbtt_GetGlyphShape decodes, every placed character
    uint64_t segments;      // curve subdivision steps, lines and moves: the flattener's calls, and at
                            // least as many as the segments it allocates and the rasteriser sorts
    uint64_t raster_steps;  // per segment, the rows it is active in times the pixels it crosses in
                            // a row (the whole row when it leaves the box sideways); the passes over
                            // each glyph's box are bounded by the atlas and not counted
    int32_t characters;     // characters of the last call placed before one did not fit or a
                            // budget was passed
};

// Adds to *cost what baking the char_count characters from first_char at
// pixel_height into a side by side bitmap would cost. 1 when the totals stay
// within every budget; 0 as soon as one is passed (the counts then stop
// where it was passed), and 0 for a glyph box out of range, which
// gfx_font_bake_fit refuses before any count. Start from a zero cost and pass the same one to each
// side a font tries, so that the tries share one budget. info is the font
// as stb_truetype parsed it from the bytes the bake will read.
int32_t gfx_font_bake_within_budget(const stbtt_fontinfo* info, float pixel_height, int32_t side,
                                    int32_t first_char, int32_t char_count, FontBakeCost* cost);
