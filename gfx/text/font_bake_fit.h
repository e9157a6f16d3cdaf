// Whether one stbtt_BakeFontBitmap call of characters 32 to 126 keeps every
// glyph inside its bitmap, decided before it runs. stb_truetype places each
// glyph by the box its header declares, scaled to pixels, and guards the
// placement only by assertions, which the normal build compiles out: a box
// wider than a row (a 488-byte font's space, 11,111 units wide in a font
// ten units high, is 40,000 pixels at a 36-pixel raster) is rasterised
// across the rows below it and past the bitmap's end. Its pixel edges are
// computed in int from floats, so a box whose edges leave that range is
// undefined before any placement.
//
// The other assertions on the paths the fonts call are each covered before
// stb_truetype runs, or guard no memory:
//   InitFont, GetGlyfOffset and the CFF buffer reads: CFF outlines are
//     refused by the file's check (gfx/admission/font_check.h), so none of them runs;
//   FindGlyphIndex's unhandled cmap formats: refused by the file's check,
//     which follows the same lookup;
//   GetGlyphShape's components placed by matching points: refused by the
//     file's check;
//   GetGlyphHMetrics, GetGlyphBitmapBox and GetBakedQuad assert nothing;
//   the rasteriser's assertions (its active edges, clipped edges, areas):
//     invariants of its float arithmetic; every write they stand beside is
//     bounded by the conditions around it (a row index in [0, width)), and
//     a null edge from its allocator is tested as well as asserted;
//   BakeFontBitmap's `y+gh < ph`: implied by the test before it, which
//     ends the bake instead;
//   BakeFontBitmap's `x+gw < pw`: checked here, as is the int range of the
//     box's edges.
// Main thread only; no allocation.
#pragma once

#include <stb/stb_truetype.h>

#include <cstdint>

enum FontBakeFit : int32_t {
    FONT_BAKE_FITS = 1,          // every glyph the bake places lies inside the bitmap (the bake may still
                                 // end early for want of rows, as stb_truetype reports)
    FONT_BAKE_TOO_WIDE = 0,      // a glyph it would place is wider than a row of this side holds; a larger
                                 // side may hold it
    FONT_BAKE_OUT_OF_RANGE = -1, // a glyph's pixel edges leave the range stb_truetype computes them in;
                                 // no side holds it
};

// Where the check stopped: the character (first_char + i) and its box in
// pixels, as stb_truetype computes it (0 wide for a box out of range).
struct FontBakeFitStop {
    int32_t character;
    int32_t width;
    int32_t height;
};

// One glyph as stbtt_BakeFontBitmap places it.
struct FontBakeGlyph {
    int32_t index;          // i of the character first_char + i
    int32_t glyph;          // the font's glyph index
    int32_t box_x, box_y;   // the box's top left in pixels, from the glyph's origin
    int32_t width, height;  // the box in pixels; 0 by 0 for a glyph without outline data
    int32_t x, y;           // where the bake writes the box's top left in the bitmap
};

// How a walk of the bake's packing ended.
enum FontBakeWalkEnd : int32_t {
    FONT_BAKE_WALK_PLACED_ALL = 0,  // every character was visited
    FONT_BAKE_WALK_OUT_OF_ROWS,     // the bake ends at the glyph in *last, which would reach the bottom
    FONT_BAKE_WALK_OUT_OF_RANGE,    // the glyph in *last has pixel edges outside stb_truetype's range
                                    // (its box reads 0 by 0)
    FONT_BAKE_WALK_STOPPED,         // the visit asked to stop at the glyph in *last
};

// Asked of each placed glyph, in the bake's order; 1 goes on, 0 stops.
using FontBakeVisit = int32_t (*)(const FontBakeGlyph* glyph, void* context);

// stbtt_BakeFontBitmap's packing at scale (pixels per font unit) into a
// side by side bitmap, step for step: glyphs left to right in rows from
// (1, 1), a new row when one would reach the right side, the end at the
// first glyph that would reach the bottom. Each box is computed as
// stb_truetype computes it, after its edges are known to be in range, and
// visit sees every glyph the bake would place. last (may be null) holds the
// glyph the walk ended at, all zero when every character was placed. Both
// the fit below and the cost count (gfx/font_bake_cost.h) follow the bake
// through this one walk.
FontBakeWalkEnd gfx_font_bake_walk(const stbtt_fontinfo* info, float scale, int32_t side, int32_t first_char,
                                   int32_t char_count, FontBakeVisit visit, void* context, FontBakeGlyph* last);

// The fit of baking char_count characters from first_char at pixel_height
// into a side by side bitmap, following stbtt_BakeFontBitmap's packing step
// for step: the characters it places, in its order, until the first one it
// would leave out for want of rows. stop (may be null) names the character
// that did not fit. info is the font as stb_truetype parsed it from the
// bytes the bake will read, after the file's check.
FontBakeFit gfx_font_bake_fit(const stbtt_fontinfo* info, float pixel_height, int32_t side, int32_t first_char,
                              int32_t char_count, FontBakeFitStop* stop);
