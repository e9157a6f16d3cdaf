/*
 * Keeps running sums of the view pixels covered by each way of drawing. A reported rectangle or
 * quad is intersected with the visible box, made from the presentation's logical size and the
 * stored clip, and the result is added to its kind and, if modulated, to a shared second sum. A
 * clip change must be reported before the draws it affects, because counting reads only the stored
 * copy.
 */
#include "gfx/primitives/view_areas.h"

#include <cmath>

#include "gfx/device/gfx_state.h"

namespace {

GfxViewAreas g_areas;

// The drawer's clip rectangle, as it last set it (asking the renderer for
// it at every draw costs more than the counting).
bool g_clipped = false;
SDL_Rect g_clip{};

// Indexed by kind, so the order must match GfxViewAreaKind.
const char* const kNames[VIEW_AREA_KINDS] = {
    "clear", "opaque_fill", "blended_fill", "fill_copy", "background", "kept_copy",
    "turned_copy", "mirrored_copy", "text_copy", "glyphs", "batch", "lines",
};

struct Box {
    double left;
    double top;
    double right;
    double bottom;
};

// The view, and within it the renderer's clip rectangle when one is set.
Box visible_box() {
    const PresentationState* const p = gfx_presentation();
    Box b{0.0, 0.0, static_cast<double>(p->logical_width), static_cast<double>(p->logical_height)};
    // Stored before the clip narrows the box, so it remains the full view's size.
    g_areas.view_pixels = b.right * b.bottom;
    if (g_clipped) {
        b.left = std::fmax(b.left, g_clip.x);
        b.top = std::fmax(b.top, g_clip.y);
        // Widening before the addition keeps x + w from overflowing int.
        b.right = std::fmin(b.right, static_cast<double>(g_clip.x) + g_clip.w);
        b.bottom = std::fmin(b.bottom, static_cast<double>(g_clip.y) + g_clip.h);
    }
    return b;
}

// Both extents are tested before multiplying: boxes apart on both axes give two negative extents,
// such as -10 and -10, whose product would look like 100 pixels.
double overlap(const Box& a, const Box& b) {
    const double w = std::fmin(a.right, b.right) - std::fmax(a.left, b.left);
    const double h = std::fmin(a.bottom, b.bottom) - std::fmax(a.top, b.top);
    return w > 0.0 && h > 0.0 ? w * h : 0.0;
}

void add(int32_t kind, double pixels, bool modulated) {
    // The negated test drops NaN as well as zero and negative counts.
    if (kind < 0 || kind >= VIEW_AREA_KINDS || !(pixels > 0.0)) return;
    g_areas.pixels[kind] += pixels;
    if (modulated) g_areas.modulated += pixels;
}

}  // namespace

void gfx_view_area_clip(const SDL_Rect* clip) {
    g_clipped = clip != nullptr;
    g_clip = clip != nullptr ? *clip : SDL_Rect{};
}

const char* gfx_view_area_name(int32_t kind) {
    return kind >= 0 && kind < VIEW_AREA_KINDS ? kNames[kind] : "?";
}

void gfx_view_area_rect(int32_t kind, float x, float y, float w, float h, bool modulated) {
    if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h))) return;
    // The software renderer's integer rectangle: corner and extent cut
    // toward zero.
    const double ix = std::trunc(static_cast<double>(x));
    const double iy = std::trunc(static_cast<double>(y));
    // Position and extent are cut separately: x 10.7 with w 5.9 covers 10 to 15, not 10 to 16.
    const Box r{ix, iy, ix + std::trunc(static_cast<double>(w)), iy + std::trunc(static_cast<double>(h))};
    add(kind, overlap(r, visible_box()), modulated);
}

void gfx_view_area_quad(int32_t kind, const SDL_FPoint corners[4], bool modulated) {
    Box bounds{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    double twice_area = 0.0;
    for (int32_t i = 0; i < 4; ++i) {
        const SDL_FPoint& a = corners[i];
        const SDL_FPoint& b = corners[(i + 1) % 4];
        if (!(std::isfinite(a.x) && std::isfinite(a.y))) return;
        bounds.left = std::fmin(bounds.left, a.x);
        bounds.top = std::fmin(bounds.top, a.y);
        bounds.right = std::fmax(bounds.right, a.x);
        bounds.bottom = std::fmax(bounds.bottom, a.y);
        // Shoelace sum over the closed edge; its sign depends on the winding, hence the absolute
        // value below.
        twice_area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    const double box = (bounds.right - bounds.left) * (bounds.bottom - bounds.top);
    if (!(box > 0.0)) return;
    // Scales the visible part of the bounding box by the share the quad fills. A square turned 45
    // degrees fills half its box, so a 10 x 10 box fully in view counts 50 pixels.
    add(kind, overlap(bounds, visible_box()) * (std::fabs(twice_area) / 2.0 / box), modulated);
}

GfxViewAreas gfx_view_areas() { return g_areas; }
