#include "gfx/targets/fill_targets.h"

#include <SDL3/SDL_render.h>

#include <algorithm>
#include <cstddef>
#include <cmath>

#include "gfx/primitives/render_grid.h"
#include "gfx/device/gfx_state.h"
#include "gfx/primitives/view_areas.h"

namespace {

GfxFillTargetStats g_stats;

bool unit(float c) { return c >= 0.0f && c <= 1.0f; }

// A channel's byte as the renderer takes a float draw colour.
uint8_t rounded_byte(float c) { return static_cast<uint8_t>(std::round(c * 255.0f)); }

}  // namespace

bool gfx_fill_target_place(float x, float y, float w, float h, float r, float g, float b, float a, GfxFillPlace* out) {
    if (!(a > 0.0f && a <= 1.0f) || !unit(r) || !unit(g) || !unit(b)) return false;
    constexpr float kLimit = 1048576.0f;
    if (!(w >= 1.0f && h >= 1.0f && w < kLimit && h < kLimit && std::fabs(x) < kLimit && std::fabs(y) < kLimit)) {
        return false;
    }
    const PresentationState* const p = gfx_presentation();
    const bool whole = static_cast<double>(w) * h >= kFillTargetWholeArea && x >= 0.0f && y >= 0.0f &&
                       x + w <= static_cast<float>(p->logical_width) && y + h <= static_cast<float>(p->logical_height);
    // An opaque one was never copied from a picture of its colour.
    if (a == 1.0f && whole) return false;
    const int32_t left = static_cast<int32_t>(x);
    const int32_t top = static_cast<int32_t>(y);
    // The copy cuts the extent itself; the quad's fill its far corner less
    // its corner, in floats, and at least one pixel.
    const int32_t width = whole ? static_cast<int32_t>(w) : std::max(static_cast<int32_t>((x + w) - x), 1);
    const int32_t height = whole ? static_cast<int32_t>(h) : std::max(static_cast<int32_t>((y + h) - y), 1);
    *out = GfxFillPlace{left, top, left + width, top + height, rounded_byte(r), rounded_byte(g), rounded_byte(b),
                        rounded_byte(a), whole ? SOFT_BLEND_VECTOR : SOFT_BLEND_CUT};
    return true;
}

int32_t gfx_fill_target_draw(float x, float y, float w, float h, float r, float g, float b, float a) {
    SDL_Renderer* const renderer = gfx_renderer();
    GfxFillPlace place{};
    if (renderer == nullptr || !gfx_fill_target_place(x, y, w, h, r, g, b, a, &place)) return 0;
    // Nothing of it within the view: nothing to draw. The canvas cuts the
    // rest to the renderer's viewport and clip.
    const PresentationState* const p = gfx_presentation();
    const int32_t x0 = std::max(place.left, 0);
    const int32_t y0 = std::max(place.top, 0);
    const int32_t x1 = std::min(place.right, p->logical_width);
    const int32_t y1 = std::min(place.bottom, p->logical_height);
    if (x1 <= x0 || y1 <= y0) return 0;
    GfxSoftCanvas canvas{};
    if (!gfx_soft_canvas_open(renderer, &canvas)) return 0;
    gfx_soft_fill(canvas, place.left, place.top, place.right, place.bottom, place.r, place.g, place.b, place.a,
                  place.blend);
    gfx_soft_canvas_close(&canvas);
    gfx_view_area_rect(VIEW_AREA_FILL_COPY, static_cast<float>(x0), static_cast<float>(y0),
                       static_cast<float>(x1 - x0), static_cast<float>(y1 - y0), false);
    g_stats.copies += 1;
    return 1;
}

void gfx_fill_target_wash(void* pixels, int32_t pitch, int32_t w, int32_t h, bool alpha, const GfxFillPlace& place) {
    for (int32_t y = 0; y < h; ++y) {
        gfx_soft_fill_row(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch),
                          w, place.r, place.g, place.b, place.a, place.blend, alpha);
    }
}

GfxFillTargetStats gfx_fill_target_stats() { return g_stats; }
