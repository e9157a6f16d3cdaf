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

}  // namespace

FontBakeFit gfx_font_bake_fit(const stbtt_fontinfo* info, float pixel_height, int32_t side, int32_t first_char,
                              int32_t char_count, FontBakeFitStop* stop) {
    FontBakeFitStop ignored{};
    if (stop == nullptr) stop = &ignored;
    const float scale = stbtt_ScaleForPixelHeight(info, pixel_height);
    // stbtt_BakeFontBitmap's packing, as gfx_font_bake_within_budget also
    // follows it: left to right in rows from (1, 1), a new row when a glyph
    // would reach the right side, the end at the first glyph that would
    // reach the bottom.
    int32_t x = 1;
    int32_t y = 1;
    int32_t bottom_y = 1;
    for (int32_t i = 0; i < char_count; ++i) {
        const int32_t g = stbtt_FindGlyphIndex(info, first_char + i);
        *stop = FontBakeFitStop{first_char + i, 0, 0};
        int32_t gw = 0;
        int32_t gh = 0;
        int x_min = 0;
        int y_min = 0;
        int x_max = 0;
        int y_max = 0;
        // A glyph without outline data has an empty box, as stb_truetype
        // gives it.
        if (stbtt_GetGlyphBox(info, g, &x_min, &y_min, &x_max, &y_max)) {
            const Edges e = pixel_edges(x_min, y_min, x_max, y_max, scale);
            if (!in_range(e.x0) || !in_range(e.y0) || !in_range(e.x1) || !in_range(e.y1)) {
                return FONT_BAKE_OUT_OF_RANGE;
            }
            gw = static_cast<int32_t>(e.x1) - static_cast<int32_t>(e.x0);
            gh = static_cast<int32_t>(e.y1) - static_cast<int32_t>(e.y0);
            // The file's check keeps x_min <= x_max and y_min <= y_max; a
            // negative side would size the rasteriser's rows below zero.
            if (gw < 0 || gh < 0) return FONT_BAKE_OUT_OF_RANGE;
        }
        *stop = FontBakeFitStop{first_char + i, gw, gh};
        if (x + gw + 1 >= side) {
            y = bottom_y;
            x = 1;
        }
        if (y + gh + 1 >= side) return FONT_BAKE_FITS;  // the bake ends here, before writing this glyph
        // The assertion stb_truetype makes next, and the only bound on the
        // glyph's rows: each is gw pixels wide at a stride of side. A box
        // reaching left of its origin is as wide as its two edges make it.
        if (x + gw >= side) return FONT_BAKE_TOO_WIDE;
        x = x + gw + 1;
        if (y + gh + 1 > bottom_y) bottom_y = y + gh + 1;
    }
    *stop = FontBakeFitStop{};
    return FONT_BAKE_FITS;
}
