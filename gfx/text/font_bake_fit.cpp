#include "gfx/text/font_bake_fit.h"

#include <cmath>

namespace {

// No pixel edge the bake uses may be larger in magnitude: the bake adds a
// glyph's width to its pen (below 4096) and a box's side is the difference
// of two edges, so both stay inside int with room to spare. Real glyphs'
// edges are a few thousand pixels at the largest rasters.
constexpr double kEdgeMax = 536870912.0;  // 2^29

// stbtt_GetGlyphBitmapBox's edges for a box of font units at scale, in
// the same float steps (its shift is 0), as doubles before stb_truetype's
// conversion to int.
struct Edges {
    double x0, y0, x1, y1;
};

Edges pixel_edges(int32_t x_min, int32_t y_min, int32_t x_max, int32_t y_max, float scale) {
    const float left = static_cast<float>(x_min) * scale + 0.0f;
    const float top = static_cast<float>(-y_max) * scale + 0.0f;
    const float right = static_cast<float>(x_max) * scale + 0.0f;
    const float bottom = static_cast<float>(-y_min) * scale + 0.0f;
    return Edges{std::floor(static_cast<double>(left)), std::floor(static_cast<double>(top)),
                 std::ceil(static_cast<double>(right)), std::ceil(static_cast<double>(bottom))};
}

bool in_range(double v) { return v >= -kEdgeMax && v <= kEdgeMax; }

// The assertion stb_truetype makes after placing a glyph, and the only
// bound on its rows: each is width pixels wide at a stride of side. A box
// reaching left of its origin is as wide as its two edges make it.
int32_t within_row(const FontBakeGlyph* glyph, void* context) {
    const int32_t side = *static_cast<const int32_t*>(context);
    return glyph->x + glyph->width < side ? 1 : 0;
}

}  // namespace

FontBakeWalkEnd gfx_font_bake_walk(const stbtt_fontinfo* info, float scale, int32_t side, int32_t first_char,
                                   int32_t char_count, FontBakeVisit visit, void* context, FontBakeGlyph* last) {
    FontBakeGlyph ignored{};
    if (last == nullptr) last = &ignored;
    int32_t x = 1;
    int32_t y = 1;
    int32_t bottom_y = 1;
    for (int32_t i = 0; i < char_count; ++i) {
        FontBakeGlyph g{};
        g.index = i;
        g.glyph = stbtt_FindGlyphIndex(info, first_char + i);
        int x_min = 0;
        int y_min = 0;
        int x_max = 0;
        int y_max = 0;
        // A glyph without outline data has an empty box, as stb_truetype
        // gives it.
        if (stbtt_GetGlyphBox(info, g.glyph, &x_min, &y_min, &x_max, &y_max)) {
            const Edges e = pixel_edges(x_min, y_min, x_max, y_max, scale);
            // The file's check keeps x_min <= x_max and y_min <= y_max; a
            // negative side would size the rasteriser's rows below zero.
            const bool usable = in_range(e.x0) && in_range(e.y0) && in_range(e.x1) && in_range(e.y1) &&
                                e.x1 >= e.x0 && e.y1 >= e.y0;
            if (!usable) {
                *last = FontBakeGlyph{i, g.glyph, 0, 0, 0, 0, 0, 0};
                return FONT_BAKE_WALK_OUT_OF_RANGE;
            }
            g.box_x = static_cast<int32_t>(e.x0);
            g.box_y = static_cast<int32_t>(e.y0);
            g.width = static_cast<int32_t>(e.x1) - g.box_x;
            g.height = static_cast<int32_t>(e.y1) - g.box_y;
        }
        if (x + g.width + 1 >= side) {
            y = bottom_y;
            x = 1;
        }
        g.x = x;
        g.y = y;
        *last = g;
        if (y + g.height + 1 >= side) return FONT_BAKE_WALK_OUT_OF_ROWS;  // before writing this glyph
        if (visit != nullptr && !visit(&g, context)) return FONT_BAKE_WALK_STOPPED;
        x = x + g.width + 1;
        if (y + g.height + 1 > bottom_y) bottom_y = y + g.height + 1;
    }
    *last = FontBakeGlyph{};
    return FONT_BAKE_WALK_PLACED_ALL;
}

FontBakeFit gfx_font_bake_fit(const stbtt_fontinfo* info, float pixel_height, int32_t side, int32_t first_char,
                              int32_t char_count, FontBakeFitStop* stop) {
    const float scale = stbtt_ScaleForPixelHeight(info, pixel_height);
    int32_t row_side = side;
    FontBakeGlyph last{};
    const FontBakeWalkEnd end =
        gfx_font_bake_walk(info, scale, side, first_char, char_count, within_row, &row_side, &last);
    if (stop != nullptr) {
        *stop = end == FONT_BAKE_WALK_PLACED_ALL ? FontBakeFitStop{}
                                                 : FontBakeFitStop{first_char + last.index, last.width, last.height};
    }
    if (end == FONT_BAKE_WALK_OUT_OF_RANGE) return FONT_BAKE_OUT_OF_RANGE;
    // The bake may still end early for want of rows, as stb_truetype
    // reports; every glyph it writes is inside.
    return end == FONT_BAKE_WALK_STOPPED ? FONT_BAKE_TOO_WIDE : FONT_BAKE_FITS;
}
