#include "gfx/text/font_bake_cost.h"

#include <cmath>

#include "gfx/text/font_bake_fit.h"

namespace {

// The flatness stb_truetype rasterises glyphs at, in pixels.
constexpr float kFlatnessPixels = 0.35f;
// The flattener's subdivision stops below this depth.
constexpr int32_t kMaxSubdivision = 16;

struct Point {
    float x, y;  // font units, as the flattener emits them
};

// One glyph's bitmap placement and the running counts of the bake.
struct Counter {
    const stbtt_fontinfo* info;
    FontBakeCost* cost;
    float scale;                // pixels per font unit
    float flatness_squared;     // font units squared, as the flattener computes it
    int32_t off_x, off_y;       // the glyph box's top left in pixels
    int32_t w, h;               // the glyph box in pixels
    Point last;                 // the last point emitted
    Point contour_first;        // the first point of the contour being emitted
    bool over;                  // a budget was passed
};

void check_budgets(Counter* c) {
    const FontBakeCost* k = c->cost;
    if (k->vertices > kFontBakeMaxVertices || k->segments > kFontBakeMaxSegments ||
        k->raster_steps > kFontBakeMaxRasterSteps) {
        c->over = true;
    }
}

// The scanline work of the edge from a to b, as the v2 rasteriser spends
// it: an edge is inserted on the first row its top reaches (edges above
// the box on row 0), walked on every row until its bottom, and costs the
// pixels it crosses in a row, or the whole row once it leaves the box
// sideways (the rasteriser's clipping path walks every pixel of the row).
uint64_t edge_steps(const Counter& c, Point a, Point b) {
    if (a.y == b.y) return 0;  // horizontal: never an edge
    const double ya = -static_cast<double>(a.y) * c.scale - c.off_y;
    const double yb = -static_cast<double>(b.y) * c.scale - c.off_y;
    const double top = std::fmin(ya, yb);
    const double bottom = std::fmax(ya, yb);
    if (top > c.h) return 0;  // below the box: sorted, never walked
    const double first = top <= 1.0 ? 0.0 : std::ceil(top) - 1.0;
    const double last = bottom <= 0.0 ? 0.0 : std::fmin(c.h - 1.0, std::ceil(bottom) - 1.0);
    const double rows = std::fmax(1.0, last - first + 1.0);
    const double xa = static_cast<double>(a.x) * c.scale - c.off_x;
    const double xb = static_cast<double>(b.x) * c.scale - c.off_x;
    const double width = static_cast<double>(c.w);
    if (xa == xb) return static_cast<uint64_t>(rows);  // a vertical edge takes one pixel a row
    const bool inside = std::fmin(xa, xb) >= 0.0 && std::fmax(xa, xb) < width;
    const double steps = inside ? rows + std::fmin(rows * width, std::fabs(xb - xa) + rows) : rows * width;
    // Every factor is at most the box's side (below 2^16), so this fits.
    return static_cast<uint64_t>(steps);
}

void emit(Counter* c, Point p) {
    c->cost->segments += 1;
    c->cost->raster_steps += edge_steps(*c, c->last, p);
    c->last = p;
    check_budgets(c);
}

// The closing edge the rasteriser adds from a contour's last point back to
// its first.
void close_contour(Counter* c) { c->cost->raster_steps += edge_steps(*c, c->last, c->contour_first); }

// stbtt__tesselate_curve, step for step in the same floats, emitting its
// points; a call below the depth limit emits nothing but is still work.
void tesselate_curve(Counter* c, float x0, float y0, float x1, float y1, float x2, float y2, int32_t n) {
    if (c->over) return;
    const float mx = (x0 + 2 * x1 + x2) / 4;
    const float my = (y0 + 2 * y1 + y2) / 4;
    const float dx = (x0 + x2) / 2 - mx;
    const float dy = (y0 + y2) / 2 - my;
    if (n > kMaxSubdivision) {
        c->cost->segments += 1;
        check_budgets(c);
        return;
    }
    if (dx * dx + dy * dy > c->flatness_squared) {
        c->cost->segments += 1;
        tesselate_curve(c, x0, y0, (x0 + x1) / 2.0f, (y0 + y1) / 2.0f, mx, my, n + 1);
        tesselate_curve(c, mx, my, (x1 + x2) / 2.0f, (y1 + y2) / 2.0f, x2, y2, n + 1);
    } else {
        emit(c, Point{x2, y2});
    }
}

// stbtt__tesselate_cubic likewise (its flatness measure is its own).
void tesselate_cubic(Counter* c, float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3,
                     int32_t n) {
    if (c->over) return;
    const float dx0 = x1 - x0;
    const float dy0 = y1 - y0;
    const float dx1 = x2 - x1;
    const float dy1 = y2 - y1;
    const float dx2 = x3 - x2;
    const float dy2 = y3 - y2;
    const float dx = x3 - x0;
    const float dy = y3 - y0;
    const float longlen = std::sqrt(dx0 * dx0 + dy0 * dy0) + std::sqrt(dx1 * dx1 + dy1 * dy1) +
                          std::sqrt(dx2 * dx2 + dy2 * dy2);
    const float shortlen = std::sqrt(dx * dx + dy * dy);
    const float flatness_squared = longlen * longlen - shortlen * shortlen;
    if (n > kMaxSubdivision) {
        c->cost->segments += 1;
        check_budgets(c);
        return;
    }
    if (flatness_squared > c->flatness_squared) {
        const float x01 = (x0 + x1) / 2;
        const float y01 = (y0 + y1) / 2;
        const float x12 = (x1 + x2) / 2;
        const float y12 = (y1 + y2) / 2;
        const float x23 = (x2 + x3) / 2;
        const float y23 = (y2 + y3) / 2;
        const float xa = (x01 + x12) / 2;
        const float ya = (y01 + y12) / 2;
        const float xb = (x12 + x23) / 2;
        const float yb = (y12 + y23) / 2;
        const float mx = (xa + xb) / 2;
        const float my = (ya + yb) / 2;
        c->cost->segments += 1;
        tesselate_cubic(c, x0, y0, x01, y01, xa, ya, mx, my, n + 1);
        tesselate_cubic(c, mx, my, xb, yb, x23, y23, x3, y3, n + 1);
    } else {
        emit(c, Point{x3, y3});
    }
}

// stbtt_FlattenCurves' walk of an outline, counted instead of stored.
void flatten(Counter* c, const stbtt_vertex* v, int32_t count) {
    bool open = false;
    float x = 0.0f;
    float y = 0.0f;
    for (int32_t i = 0; i < count && !c->over; ++i) {
        const float vx = v[i].x;
        const float vy = v[i].y;
        switch (v[i].type) {
        case STBTT_vmove:
            if (open) close_contour(c);
            open = true;
            c->contour_first = Point{vx, vy};
            c->last = c->contour_first;
            c->cost->segments += 1;
            check_budgets(c);
            break;
        case STBTT_vline:
            emit(c, Point{vx, vy});
            break;
        case STBTT_vcurve:
            tesselate_curve(c, x, y, v[i].cx, v[i].cy, vx, vy, 0);
            break;
        case STBTT_vcubic:
            tesselate_cubic(c, x, y, v[i].cx, v[i].cy, v[i].cx1, v[i].cy1, vx, vy, 0);
            break;
        default:
            break;
        }
        x = vx;
        y = vy;
    }
    if (open && !c->over) close_contour(c);
    check_budgets(c);
}

// One placed glyph of the bake: the bake reads every placed glyph's
// outline, but rasterises only a box with area. The outline is expanded
// before anything of it is counted, so this relies on the file's check
// (gfx_font_file_is_sound, run before stb_truetype parses the font) having
// bounded what a compound glyph's expansion costs.
int32_t count_glyph(const FontBakeGlyph* glyph, void* context) {
    Counter* const c = static_cast<Counter*>(context);
    stbtt_vertex* vertices = nullptr;
    const int32_t count = stbtt_GetGlyphShape(c->info, glyph->glyph, &vertices);
    c->cost->vertices += static_cast<uint64_t>(count > 0 ? count : 0);
    check_budgets(c);
    if (!c->over && glyph->width != 0 && glyph->height != 0) {
        c->off_x = glyph->box_x;
        c->off_y = glyph->box_y;
        c->w = glyph->width;
        c->h = glyph->height;
        flatten(c, vertices, count);
    }
    stbtt_FreeShape(c->info, vertices);
    if (c->over) return 0;
    c->cost->characters = glyph->index + 1;
    return 1;
}

}  // namespace

int32_t gfx_font_bake_within_budget(const stbtt_fontinfo* info, float pixel_height, int32_t side,
                                    int32_t first_char, int32_t char_count, FontBakeCost* cost) {
    cost->characters = 0;
    Counter c{};
    c.info = info;
    c.cost = cost;
    c.scale = stbtt_ScaleForPixelHeight(info, pixel_height);
    // As stbtt_Rasterize derives it from the flatness in pixels.
    const float objspace_flatness = kFlatnessPixels / c.scale;
    c.flatness_squared = objspace_flatness * objspace_flatness;
    // The glyphs the bake would place, in its order; a box out of range
    // (which gfx_font_bake_fit names first) has nothing to count.
    const FontBakeWalkEnd end = gfx_font_bake_walk(info, c.scale, side, first_char, char_count, count_glyph, &c, nullptr);
    return end == FONT_BAKE_WALK_STOPPED || end == FONT_BAKE_WALK_OUT_OF_RANGE ? 0 : 1;
}
