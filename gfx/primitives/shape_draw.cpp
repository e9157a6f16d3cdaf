// The drawer does not check the values of lines, rectangles and colours;
// where it turns one of those into an integer, a value that is not finite
// is skipped instead, and a finite one is converted without overflowing.
//
// SDL's software renderer also turns coordinates into integers and clips
// lines in integer arithmetic; far outside the target that overflows, and a
// line can then be clipped for ever. Lines and rectangles reaching beyond a
// box much larger than any target are therefore cut to that box first,
// which leaves every pixel they cover on screen as it was.
#include "gfx/primitives/shape_draw.h"

#include <SDL3/SDL_render.h>

#include <cmath>
#include <cstring>

#include "gfx/contract/render_contract.h"
#include "gfx/device/gfx_state.h"
#include "gfx/primitives/view_areas.h"

namespace {

constexpr int32_t kLineFloats = GFX_POOL_SLOT_FLOATS;

struct LineQueue {
    float lines[GFX_MAX_LINES * kLineFloats];  // queued x1, y1, x2, y2, r, g, b, a
    int32_t line_count;
};

LineQueue g_lines;


// 2^20 logical units, even at the largest density far inside the integer
// range of the renderer's pixel coordinates.
constexpr double kCoordLimit = 1048576.0;

bool within_limit(float v) { return v >= -kCoordLimit && v <= kCoordLimit; }

// Liang-Barsky against the box [-limit, limit]^2 in double precision; false
// when nothing of the line lies inside. The coordinate of the side a cut end
// lies on is set exactly: with ends beyond 2^53 times the limit, computing
// it would cancel to nonsense. The other coordinate is as exact as double
// arithmetic on the given ends allows, and is kept inside the box.
bool cut_line_to_limit(float* x1, float* y1, float* x2, float* y2) {
    if (within_limit(*x1) && within_limit(*y1) && within_limit(*x2) && within_limit(*y2)) return true;
    const double ax = *x1;
    const double ay = *y1;
    const double dx = static_cast<double>(*x2) - ax;
    const double dy = static_cast<double>(*y2) - ay;
    double t0 = 0.0;
    double t1 = 1.0;
    int32_t side0 = -1;  // the box side that cut each end, -1 for none
    int32_t side1 = -1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax + kCoordLimit, kCoordLimit - ax, ay + kCoordLimit, kCoordLimit - ay};
    for (int32_t i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t1) return false;
            if (t > t0) {
                t0 = t;
                side0 = i;
            }
        } else {
            if (t < t0) return false;
            if (t < t1) {
                t1 = t;
                side1 = i;
            }
        }
    }
    const double sides[4] = {-kCoordLimit, kCoordLimit, -kCoordLimit, kCoordLimit};
    auto end = [&](double t, int32_t side, float* x, float* y) {
        double ex = ax + t * dx;
        double ey = ay + t * dy;
        if (side == 0 || side == 1) ex = sides[side];
        if (side == 2 || side == 3) ey = sides[side];
        ex = ex < -kCoordLimit ? -kCoordLimit : (ex > kCoordLimit ? kCoordLimit : ex);
        ey = ey < -kCoordLimit ? -kCoordLimit : (ey > kCoordLimit ? kCoordLimit : ey);
        *x = static_cast<float>(ex);
        *y = static_cast<float>(ey);
    };
    end(t0, side0, x1, y1);
    end(t1, side1, x2, y2);
    return true;
}

// The part of a rectangle inside the box; false when none is.
bool cut_rect_to_limit(SDL_FRect* r) {
    if (within_limit(r->x) && within_limit(r->y) && within_limit(r->w) && within_limit(r->h)) return true;
    const double x0 = r->x > -kCoordLimit ? r->x : -kCoordLimit;
    const double y0 = r->y > -kCoordLimit ? r->y : -kCoordLimit;
    const double right = static_cast<double>(r->x) + r->w;
    const double bottom = static_cast<double>(r->y) + r->h;
    const double x1 = right < kCoordLimit ? right : kCoordLimit;
    const double y1 = bottom < kCoordLimit ? bottom : kCoordLimit;
    if (x1 <= x0 || y1 <= y0) return false;
    *r = SDL_FRect{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
                   static_cast<float>(y1 - y0)};
    return true;
}

bool finite4(float a, float b, float c, float d) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// Sets the draw colour from four float channels; false (and nothing set)
// when a channel is not finite. With `alpha`, the alpha byte set.
bool set_draw_colour(SDL_Renderer* renderer, float r, float g, float b, float a, uint8_t* alpha = nullptr) {
    bool ok_r = false;
    bool ok_g = false;
    bool ok_b = false;
    bool ok_a = false;
    const uint8_t br = gfx_colour_byte(r, &ok_r);
    const uint8_t bg = gfx_colour_byte(g, &ok_g);
    const uint8_t bb = gfx_colour_byte(b, &ok_b);
    const uint8_t ba = gfx_colour_byte(a, &ok_a);
    if (!(ok_r && ok_g && ok_b && ok_a)) return false;
    SDL_SetRenderDrawColor(renderer, br, bg, bb, ba);
    if (alpha != nullptr) *alpha = ba;
    return true;
}

// SDL draws a line under a logical presentation as the path of a square
// one logical unit wide. Where the picture is shrunk (a 1600 x 720 view in
// a 1280 x 720 window is at 0.8) that square is less than a pixel, and a
// line between pixel centres covers none of them and vanishes. There the
// lines are drawn here instead, as the path of a square one pixel wide
// (the convex hull of the squares at both ends), so that every line shows;
// at a scale of 1 or more SDL's own lines are drawn, as they always were.
struct ThinLines {
    float unit_x;  // logical units per pixel across, 0 when a unit is at least a pixel
    float unit_y;
};

float units_per_pixel(float scale) { return scale > 0.0f && scale < 1.0f ? 1.0f / scale : 0.0f; }

ThinLines thin_lines(SDL_Renderer* renderer) {
    float sx = 1.0f;
    float sy = 1.0f;
    SDL_GetRenderScale(renderer, &sx, &sy);
    int lw = 0;
    int lh = 0;
    SDL_RendererLogicalPresentation mode = SDL_LOGICAL_PRESENTATION_DISABLED;
    SDL_FRect fit{};
    if (SDL_GetRenderLogicalPresentation(renderer, &lw, &lh, &mode) && mode != SDL_LOGICAL_PRESENTATION_DISABLED &&
        lw > 0 && lh > 0 && SDL_GetRenderLogicalPresentationRect(renderer, &fit)) {
        sx *= fit.w / static_cast<float>(lw);
        sy *= fit.h / static_cast<float>(lh);
    }
    const ThinLines t{units_per_pixel(sx), units_per_pixel(sy)};
    if (t.unit_x == 0.0f && t.unit_y == 0.0f) return t;
    // Both directions are drawn by the same hull: where only one is
    // shrunk, the other keeps its one logical unit.
    return ThinLines{t.unit_x > 0.0f ? t.unit_x : 1.0f, t.unit_y > 0.0f ? t.unit_y : 1.0f};
}

constexpr int32_t kHullLines = 128;  // lines per geometry call

struct HullBatch {
    SDL_Vertex vertices[kHullLines * 6];
    int indices[kHullLines * 12];
    int32_t count;
};

HullBatch g_hulls;

void flush_hulls(SDL_Renderer* renderer) {
    if (g_hulls.count == 0) return;
    SDL_RenderGeometry(renderer, nullptr, g_hulls.vertices, g_hulls.count * 6, g_hulls.indices, g_hulls.count * 12);
    g_hulls.count = 0;
}

// The hull of the w x h squares whose top-left corners are the two ends:
// a hexagon, in order around its edge, drawn as a fan of four triangles (a
// horizontal or vertical line makes some of them empty).
void add_hull(SDL_Renderer* renderer, float x1, float y1, float x2, float y2, float w, float h) {
    if (x2 < x1) {
        const float tx = x1;
        const float ty = y1;
        x1 = x2;
        y1 = y2;
        x2 = tx;
        y2 = ty;
    }
    SDL_FPoint corners[6];
    if (y2 >= y1) {  // rightwards and down
        corners[0] = {x1, y1};
        corners[1] = {x1 + w, y1};
        corners[2] = {x2 + w, y2};
        corners[3] = {x2 + w, y2 + h};
        corners[4] = {x2, y2 + h};
        corners[5] = {x1, y1 + h};
    } else {  // rightwards and up
        corners[0] = {x1, y1};
        corners[1] = {x2, y2};
        corners[2] = {x2 + w, y2};
        corners[3] = {x2 + w, y2 + h};
        corners[4] = {x1 + w, y1 + h};
        corners[5] = {x1, y1 + h};
    }
    SDL_FColor colour{};
    SDL_GetRenderDrawColorFloat(renderer, &colour.r, &colour.g, &colour.b, &colour.a);
    SDL_Vertex* const v = &g_hulls.vertices[g_hulls.count * 6];
    int* const index = &g_hulls.indices[g_hulls.count * 12];
    const int first = g_hulls.count * 6;
    for (int32_t k = 0; k < 6; ++k) v[k] = SDL_Vertex{corners[k], colour, SDL_FPoint{0.0f, 0.0f}};
    for (int32_t t = 0; t < 4; ++t) {
        index[t * 3] = first;
        index[t * 3 + 1] = first + t + 1;
        index[t * 3 + 2] = first + t + 2;
    }
    g_hulls.count += 1;
    if (g_hulls.count == kHullLines) flush_hulls(renderer);
}

}  // namespace

uint8_t gfx_colour_byte(float c, bool* ok) {
    const float v = c * 255.0f;
    if (!std::isfinite(v)) {
        *ok = false;
        return 0;
    }
    *ok = true;
    // The low 8 bits of the truncated integer, for any finite value: fmod is
    // exact, so this agrees with an integer conversion wherever one exists.
    double m = std::fmod(std::trunc(static_cast<double>(v)), 256.0);
    if (m < 0.0) m += 256.0;
    return static_cast<uint8_t>(m);
}

void gfx_clear_frame(float r, float g, float b, float a) {
    SDL_Renderer* const renderer = gfx_renderer();
    if (renderer == nullptr) return;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const PresentationState* const view = gfx_presentation();
    gfx_view_area_rect(VIEW_AREA_CLEAR, 0.0f, 0.0f, static_cast<float>(view->logical_width),
                       static_cast<float>(view->logical_height), false);
    // Blending stays off for the fill, so the clear colour's alpha is
    // written as it is.
    if (set_draw_colour(renderer, r, g, b, a)) {
        const PresentationState* const p = gfx_presentation();
        const SDL_FRect area{0.0f, 0.0f, static_cast<float>(p->logical_width),
                             static_cast<float>(p->logical_height)};
        SDL_RenderFillRect(renderer, &area);
        gfx_view_area_rect(VIEW_AREA_CLEAR, area.x, area.y, area.w, area.h, false);
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}

void gfx_fill_rect(float x, float y, float w, float h, float r, float g, float b, float a) {
    if (!finite4(x, y, w, h) || w <= 0.0f || h <= 0.0f) return;
    SDL_Renderer* const renderer = gfx_renderer();
    if (renderer == nullptr) return;
    uint8_t alpha = 0;
    if (!set_draw_colour(renderer, r, g, b, a, &alpha)) return;
    SDL_FRect rect{x, y, w, h};
    if (!cut_rect_to_limit(&rect)) return;
    // Blending an opaque colour writes the colour itself, so an opaque
    // rectangle is filled unblended: the same pixels, without the software
    // renderer's blend of every one of them (several times the cost of a
    // plain fill). Blending is on again afterwards, as the rest of the
    // frame expects.
    if (alpha == 255) {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_RenderFillRect(renderer, &rect);
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    if (alpha != 255) SDL_RenderFillRect(renderer, &rect);
    gfx_view_area_rect(alpha == 255 ? VIEW_AREA_OPAQUE_FILL : VIEW_AREA_BLENDED_FILL, rect.x, rect.y, rect.w, rect.h,
                       false);
}

void gfx_queue_lines(const float* first, int32_t n) {
    for (int32_t i = 0; i < n && g_lines.line_count < GFX_MAX_LINES; ++i) {
        memcpy(&g_lines.lines[g_lines.line_count * kLineFloats], &first[i * kLineFloats],
               sizeof(float) * kLineFloats);
        g_lines.line_count += 1;
    }
}

void gfx_flush_lines() {
    if (g_lines.line_count == 0) return;
    SDL_Renderer* const renderer = gfx_renderer();
    if (renderer != nullptr) {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        const ThinLines thin = thin_lines(renderer);
        for (int32_t i = 0; i < g_lines.line_count; ++i) {
            const float* const l = &g_lines.lines[i * kLineFloats];
            if (!finite4(l[GFX_LINE_X1], l[GFX_LINE_Y1], l[GFX_LINE_X2], l[GFX_LINE_Y2])) continue;
            if (!set_draw_colour(renderer, l[GFX_POOL_R], l[GFX_POOL_G], l[GFX_POOL_B], l[GFX_POOL_A])) {
                continue;
            }
            float x1 = l[GFX_LINE_X1];
            float y1 = l[GFX_LINE_Y1];
            float x2 = l[GFX_LINE_X2];
            float y2 = l[GFX_LINE_Y2];
            if (!cut_line_to_limit(&x1, &y1, &x2, &y2)) continue;
            if (thin.unit_x > 0.0f) {
                add_hull(renderer, x1, y1, x2, y2, thin.unit_x, thin.unit_y);
            } else {
                SDL_RenderLine(renderer, x1, y1, x2, y2);
            }
            gfx_view_area_rect(VIEW_AREA_LINES, 0.0f, 0.0f, 1.0f,
                               static_cast<float>(std::fmax(std::fabs(x2 - x1), std::fabs(y2 - y1))) + 1.0f, false);
        }
        flush_hulls(renderer);
    }
    g_lines.line_count = 0;
}

int32_t gfx_queued_line_count() { return g_lines.line_count; }
void gfx_clear_line_queue() { g_lines.line_count = 0; }
