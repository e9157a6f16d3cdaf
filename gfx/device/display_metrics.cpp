/*
 * Works out how a picture of fixed logical size is letterboxed into the window and into its pixel
 * output, and tracks when that changes. gfx_measure_display_metrics asks SDL for the window,
 * output, safe and usable sizes, runs them through the calculations above it and stores the
 * results in the shared GfxState. It compares against what the previous run stored, so each
 * comparison has to come before its store. gfx_refresh_display_metrics re-reads only the safe area
 * and relies on an earlier measurement for the sizes. Changes go out as generation counters, a
 * call to the host input and the returned raster bits.
 */
#include "gfx/device/display_metrics.h"

#include <SDL3/SDL_init.h>
#include <SDL3/SDL_rect.h>
#include <SDL3/SDL_video.h>

#include <cmath>

#include "gfx/device/gfx_state.h"
#include "host/base/input_state.h"

namespace {

constexpr int32_t kRasterSizeMax = 65536;

// Nothing has been measured before the first recomputation.
int32_t g_display_may_have_changed = 1;

// Euclid's remainders: 768 and 180 go through 48, 36 and 12 to 0, giving 12. If a is the smaller,
// the first round just swaps the two.
int64_t gcd64(int64_t a, int64_t b) {
    while (b != 0) {
        const int64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

GfxRatio reduced(int64_t num, int64_t den) {
    const int64_t g = gcd64(num, den);
    // Two zeros have a gcd of 0; the pair is then returned as it is instead of being divided by
    // zero.
    if (g <= 0) return GfxRatio{num, den};
    return GfxRatio{num / g, den / g};
}

// Compares the fields, not the values, so both ratios must be in lowest terms: 4/2 and 2/1 would
// count as a change.
int32_t ratio_equal(GfxRatio a, GfxRatio b) { return a.num == b.num && a.den == b.den; }

// NaN compares unequal to itself, so a NaN always counts as a change.
int32_t rect_differs(const GfxRectF& a, const GfxRectF& b) {
    return !(a.x == b.x) || !(a.y == b.y) || !(a.w == b.w) || !(a.h == b.h);
}

int32_t fits_differ(const DisplayMetrics& a, const DisplayMetrics& b) {
    return rect_differs(a.native_fit, b.native_fit) || rect_differs(a.drawable_fit, b.drawable_fit) ||
           rect_differs(a.safe_area, b.safe_area);
}

// Scale and density are left out because they follow from the logical size and the drawable fit,
// which are compared here and in fits_differ.
int32_t sizes_differ(const DisplayMetrics& a, const DisplayMetrics& b) {
    return a.logical_width != b.logical_width || a.logical_height != b.logical_height ||
           a.native_width != b.native_width || a.native_height != b.native_height ||
           a.drawable_width != b.drawable_width || a.drawable_height != b.drawable_height;
}

}  // namespace

// Takes the smaller axis scale so that the whole source fits, then rounds to whole pixels. 320x180
// in 1366x768 scales by 768/180, giving 1365x768 at 0,0: the odd column left over falls on the
// right, since offsets round down.
GfxRectF gfx_letterbox_fit(int32_t sw, int32_t sh, int32_t dw, int32_t dh) {
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return GfxRectF{0.0f, 0.0f, 0.0f, 0.0f};
    const float fsw = static_cast<float>(sw);
    const float fsh = static_cast<float>(sh);
    const float fdw = static_cast<float>(dw);
    const float fdh = static_cast<float>(dh);
    const float sx = fdw / fsw;
    const float sy = fdh / fsh;
    const float s = sx < sy ? sx : sy;
    float w = floorf(fsw * s + 0.5f);
    float h = floorf(fsh * s + 0.5f);
    // A very thin source can round to nothing: 1000x1 in 100x100 gives a height of floor(0.6) = 0.
    // Holding it to 1 also keeps the divisions by the fit's sides in gfx_compute_display_metrics
    // away from zero.
    if (w < 1.0f) w = 1.0f;
    if (h < 1.0f) h = 1.0f;
    return GfxRectF{floorf((fdw - w) * 0.5f), floorf((fdh - h) * 0.5f), w, h};
}

DisplayMetrics gfx_compute_display_metrics(int32_t logical_w, int32_t logical_h, int32_t native_w,
                                           int32_t native_h, int32_t drawable_w, int32_t drawable_h,
                                           GfxRectF safe) {
    DisplayMetrics m{};
    // Sizes that are not positive fall back in a chain, drawable to native to logical to 1, so the
    // order of these lines matters and both fits get positive sides.
    m.logical_width = logical_w > 0 ? logical_w : 1;
    m.logical_height = logical_h > 0 ? logical_h : 1;
    m.native_width = native_w > 0 ? native_w : m.logical_width;
    m.native_height = native_h > 0 ? native_h : m.logical_height;
    m.drawable_width = drawable_w > 0 ? drawable_w : m.native_width;
    m.drawable_height = drawable_h > 0 ? drawable_h : m.native_height;
    m.native_fit = gfx_letterbox_fit(m.logical_width, m.logical_height, m.native_width, m.native_height);
    m.drawable_fit =
        gfx_letterbox_fit(m.logical_width, m.logical_height, m.drawable_width, m.drawable_height);

    const float lw = static_cast<float>(m.logical_width);
    const float lh = static_cast<float>(m.logical_height);
    const float scale_x = m.drawable_fit.w / lw;
    const float scale_y = m.drawable_fit.h / lh;
    m.scale = scale_x < scale_y ? scale_x : scale_y;
    m.density = m.scale < 1.0f ? 1.0f : (m.scale < 8.0f ? m.scale : 8.0f);

    GfxRectF r = safe;
    // Written as a negated test so that a NaN side, like an empty one, falls back to the whole
    // native area.
    if (!(r.w > 0.0f && r.h > 0.0f)) {
        r = GfxRectF{0.0f, 0.0f, static_cast<float>(m.native_width), static_cast<float>(m.native_height)};
    }
    const GfxRectF& fit = m.native_fit;
    const float fit_right = fit.x + fit.w;
    const float fit_bottom = fit.y + fit.h;
    // Clamps the safe rectangle to the picture, left and top first, because right and bottom are
    // then held to be no less than them. A safe area wholly in a letterbox bar thus ends with a
    // zero side, not a negative one.
    const float left = fit.x > r.x ? fit.x : (fit_right < r.x ? fit_right : r.x);
    const float top = fit.y > r.y ? fit.y : (fit_bottom < r.y ? fit_bottom : r.y);
    const float r_right = r.x + r.w;
    const float r_bottom = r.y + r.h;
    const float right = left > r_right ? left : (fit_right < r_right ? fit_right : r_right);
    const float bottom = top > r_bottom ? top : (fit_bottom < r_bottom ? fit_bottom : r_bottom);
    const float sx = lw / fit.w;
    const float sy = lh / fit.h;
    // Moves the result from window to logical units. With 320x180 in 1280x800 the fit is 1280x720
    // at y 40; a safe top of 60 becomes (60 - 40) x 0.25 = 5.
    m.safe_area = GfxRectF{(left - fit.x) * sx, (top - fit.y) * sy, (right - left) * sx, (bottom - top) * sy};
    return m;
}

GfxRatio gfx_density_ratio(int32_t logical_w, int32_t logical_h, int32_t drawable_w, int32_t drawable_h) {
    if (logical_w <= 0 || logical_h <= 0 || drawable_w <= 0 || drawable_h <= 0) return GfxRatio{1, 1};
    // The smaller of dw/lw and dh/lh, compared by cross-multiplying; the
    // width wins a tie.
    int64_t num = drawable_w;
    int64_t den = logical_w;
    // Widened to 64 bits before multiplying, as the product of two int32 sizes can overflow 32
    // bits. For 320x180 in 1366x768, 245760 < 245880 picks the height, and 768/180 reduces to
    // 64/15.
    if (static_cast<int64_t>(drawable_h) * logical_w < static_cast<int64_t>(drawable_w) * logical_h) {
        num = drawable_h;
        den = logical_h;
    }
    // Holds the ratio between 1 and 8, the same range as the density in DisplayMetrics, but in
    // exact integers, so that equality tests are reliable.
    if (num < den) num = den;
    if (num > 8 * den) num = 8 * den;
    return reduced(num, den);
}

// Works from the rounded fit, whose sides are whole numbers, so the casts drop nothing. There is a
// lower bound but no upper one: 320x180 shown at 480x270 gives 3/2 with a floor of 1, and 2/1 with
// a floor of 2.
GfxRatio gfx_raster_ratio(const DisplayMetrics* m, int64_t floor_value) {
    const int64_t fw = static_cast<int64_t>(m->drawable_fit.w);
    const int64_t fh = static_cast<int64_t>(m->drawable_fit.h);
    const int64_t lw = m->logical_width;
    const int64_t lh = m->logical_height;
    if (fw <= 0 || fh <= 0 || lw <= 0 || lh <= 0) return GfxRatio{floor_value, 1};
    // The larger of fw/lw and fh/lh; the width wins a tie.
    int64_t num = fw;
    int64_t den = lw;
    if (fh * lw > fw * lh) {
        num = fh;
        den = lh;
    }
    if (num < floor_value * den) return GfxRatio{floor_value, 1};
    return reduced(num, den);
}

int32_t gfx_raster_size_for_scale(int32_t size, float scale) {
    if (size < 1) return 0;
    double s = static_cast<double>(scale);
    // An infinite scale counts as 1 here, not as the cap of 8.
    if (!std::isfinite(s) || s < 1.0) s = 1.0;
    if (s > 8.0) s = 8.0;
    // Rounds up so the raster is not smaller than the scaled size: 13 at 1.5 is 19.5, giving 20.
    const double v = std::ceil(s * static_cast<double>(size));
    // Tested as a double before the cast, since converting a value outside the int32 range is
    // undefined.
    if (v >= static_cast<double>(kRasterSizeMax)) return kRasterSizeMax;
    return static_cast<int32_t>(v);
}

// The result is in window coordinates. It starts from the stored window size, which
// gfx_measure_display_metrics therefore updates before calling here.
GfxRectF gfx_window_safe_area() {
    GfxState* g = gfx_state();
    GfxRectF r{0.0f, 0.0f, static_cast<float>(g->presentation.window_width),
               static_cast<float>(g->presentation.window_height)};
    if (g->window == nullptr) return r;
    SDL_Rect safe;
    if (SDL_GetWindowSafeArea(g->window, &safe) && safe.w > 0 && safe.h > 0) {
        r = GfxRectF{static_cast<float>(safe.x), static_cast<float>(safe.y), static_cast<float>(safe.w),
                     static_cast<float>(safe.h)};
    }
    const SDL_DisplayID display = SDL_GetDisplayForWindow(g->window);
    SDL_Rect usable;
    if (display != 0 && SDL_GetDisplayUsableBounds(display, &usable)) {
        int wx = 0;
        int wy = 0;
        if (!SDL_GetWindowPosition(g->window, &wx, &wy)) {
            wx = 0;
            wy = 0;
        }
        // Usable bounds are in desktop coordinates; subtracting the window's position brings them
        // into the window's. A window at x -100 on a display usable from 0 gets a left limit of
        // 100.
        const float ux = static_cast<float>(usable.x - wx);
        const float uy = static_cast<float>(usable.y - wy);
        const float uw = static_cast<float>(usable.w);
        const float uh = static_cast<float>(usable.h);
        const float left = fmaxf(r.x, ux);
        const float top = fmaxf(r.y, uy);
        const float right = fminf(r.x + r.w, ux + uw);
        const float bottom = fminf(r.y + r.h, uy + uh);
        // If the two areas do not overlap, the safe area found so far stands, so an empty
        // intersection is not returned.
        if (right > left && bottom > top) r = GfxRectF{left, top, right - left, bottom - top};
    }
    return r;
}

void gfx_usable_display_size(int32_t default_w, int32_t default_h, int32_t* out_w, int32_t* out_h) {
    int32_t w = 0;
    int32_t h = 0;
    // Without SDL's video subsystem there is no display to ask, and both sides come from the
    // defaults. Each side falls back by itself, and both outputs are at least 1.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_Window* window = gfx_window();
        const SDL_DisplayID display = window != nullptr ? SDL_GetDisplayForWindow(window) : SDL_GetPrimaryDisplay();
        if (display != 0) {
            SDL_Rect usable;
            if (SDL_GetDisplayUsableBounds(display, &usable)) {
                w = usable.w;
                h = usable.h;
            } else if (const SDL_DisplayMode* mode = SDL_GetDesktopDisplayMode(display)) {
                w = mode->w;
                h = mode->h;
            }
        }
    }
    if (default_w <= 0) default_w = 1;
    if (default_h <= 0) default_h = 1;
    *out_w = w > 0 ? w : default_w;
    *out_h = h > 0 ? h : default_h;
}

void gfx_mark_display_changed() { g_display_may_have_changed = 1; }

int32_t gfx_display_may_have_changed() { return g_display_may_have_changed; }

int32_t gfx_measure_display_metrics() {
    GfxState* g = gfx_state();
    if (g->window == nullptr) return DISPLAY_CHANGE_NONE;
    // Cleared before the queries, so a mark set while they run is kept for the next measurement.
    // Without a window the function has already returned and the mark stays.
    g_display_may_have_changed = 0;
    PresentationState* p = &g->presentation;

    int ww = 0;
    int wh = 0;
    if (SDL_GetWindowSize(g->window, &ww, &wh)) {
        if (ww > 0) p->window_width = ww;
        if (wh > 0) p->window_height = wh;
    }
    // The window size stands in for the output size when there is no renderer or its query fails.
    int dw = p->window_width;
    int dh = p->window_height;
    if (g->renderer != nullptr) {
        int ow = 0;
        int oh = 0;
        if (SDL_GetRenderOutputSize(g->renderer, &ow, &oh)) {
            dw = ow;
            dh = oh;
        }
        SDL_SetRenderLogicalPresentation(g->renderer, p->logical_width, p->logical_height,
                                         SDL_LOGICAL_PRESENTATION_LETTERBOX);
    }
    if (dw <= 0) dw = p->logical_width;
    if (dh <= 0) dh = p->logical_height;

    const GfxRectF safe = gfx_window_safe_area();
    int32_t usable_w = 0;
    int32_t usable_h = 0;
    gfx_usable_display_size(p->window_width, p->window_height, &usable_w, &usable_h);
    const DisplayMetrics m = gfx_compute_display_metrics(p->logical_width, p->logical_height, p->window_width,
                                                         p->window_height, dw, dh, safe);

    const GfxRatio density = gfx_density_ratio(m.logical_width, m.logical_height, m.drawable_width,
                                               m.drawable_height);
    const GfxRatio font = gfx_raster_ratio(&m, 2);
    const GfxRatio sprite = gfx_raster_ratio(&m, 1);
    // Must be worked out before g->metrics and the usable sizes are overwritten below, or nothing
    // would ever differ.
    const int32_t changed = sizes_differ(m, g->metrics) || fits_differ(m, g->metrics) ||
                            usable_w != g->usable_width || usable_h != g->usable_height;

    int32_t changes = DISPLAY_CHANGE_NONE;
    // Generation 0 means nothing has been measured, so the first run counts as a change whatever
    // the ratios are.
    if (g->density_generation == 0 || !ratio_equal(density, g->density_ratio)) {
        g->density_generation += 1;
        g->density_ratio = density;
        p->density_value = m.density;
        changes |= DISPLAY_CHANGE_SPRITE_RASTER;
    }
    if (!ratio_equal(font, g->font_raster_ratio)) changes |= DISPLAY_CHANGE_FONT_RASTER;
    if (!ratio_equal(sprite, g->sprite_raster_ratio)) changes |= DISPLAY_CHANGE_SPRITE_RASTER;
    g->font_raster_ratio = font;
    g->sprite_raster_ratio = sprite;
    // A moved safe area or a new usable size shows up only here, not in the returned bits, which
    // cover rasters alone.
    if (g->display_generation == 0 || changed) {
        g->display_generation += 1;
        host_input_set_presentation_changed();
    }
    p->drawable_width = dw;
    p->drawable_height = dh;
    g->metrics = m;
    g->usable_width = usable_w;
    g->usable_height = usable_h;
    return changes;
}

// Leaves the density, the raster ratios and the changed mark alone, so a later measurement still
// compares its ratios with those of the last one.
void gfx_refresh_display_metrics() {
    GfxState* g = gfx_state();
    if (g->window == nullptr) return;
    const PresentationState* p = &g->presentation;
    const GfxRectF safe = gfx_window_safe_area();
    const DisplayMetrics m = gfx_compute_display_metrics(p->logical_width, p->logical_height, p->window_width,
                                                         p->window_height, p->drawable_width,
                                                         p->drawable_height, safe);
    // Uses the stored window and drawable sizes, so a resize is not noticed here until a
    // measurement has recorded it.
    if (fits_differ(m, g->metrics)) {
        g->display_generation += 1;
        host_input_set_presentation_changed();
    }
    g->metrics = m;
}
