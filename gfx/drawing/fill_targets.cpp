#include "gfx/drawing/fill_targets.h"

#include <SDL3/SDL_render.h>

#include <algorithm>
#include <cmath>

#include "gfx/drawing/frame_draw.h"
#include "gfx/device/gfx_state.h"
#include "gfx/drawing/target_slots.h"
#include "gfx/drawing/view_areas.h"

namespace {

struct FillTarget {
    int32_t in_use;
    float colour[4];           // the rectangle's channels, as given
    int32_t width;             // the view's size when made, pixels
    int32_t height;
    uint32_t surface_generation;
    uint32_t renderer_generation;
    uint64_t frame;            // the last frame that drew from it
    SDL_Texture* texture;      // owned
    int32_t failed;            // 1: no target could be made; the rectangle is filled
};

struct TargetTable {
    FillTarget targets[kFillTargets];
    GfxFillTargetStats stats;
};

TargetTable g_targets;

bool unit(float c) { return c >= 0.0f && c <= 1.0f; }

// A texture (at most the view's size) holding the colour itself: the software
// renderer's clear writes the channels as the fill would blend them.
bool make(FillTarget* t, SDL_Renderer* renderer) {
    SDL_Texture* const texture = gfx_target_render(renderer, t->width, t->height, SDL_BLENDMODE_BLEND, [&] {
        SDL_SetRenderDrawColorFloat(renderer, t->colour[0], t->colour[1], t->colour[2], t->colour[3]);
        return SDL_RenderClear(renderer);
    });
    if (texture == nullptr) return false;
    t->texture = texture;
    g_targets.stats.made += 1;
    g_targets.stats.live += 1;
    return true;
}

}  // namespace

namespace {

// The target of the colour for the present view and renderer, made now when
// there is none; null when none can be made.
FillTarget* target_of(SDL_Renderer* renderer, float r, float g, float b, float a) {
    const PresentationState* const p = gfx_presentation();
    const GfxState* const s = gfx_state();
    FillTarget* t = nullptr;
    for (FillTarget& c : g_targets.targets) {
        if (c.in_use && c.colour[0] == r && c.colour[1] == g && c.colour[2] == b && c.colour[3] == a &&
            c.width == std::min(kFillTargetWidth, p->logical_width) &&
            c.height == std::min(kFillTargetHeight, p->logical_height) &&
            c.surface_generation == s->surface_generation && c.renderer_generation == s->renderer_generation) {
            t = &c;
            break;
        }
    }
    if (t == nullptr) {
        t = gfx_target_take(g_targets.targets, &g_targets.stats.live);
        *t = FillTarget{1, {r, g, b, a}, std::min(kFillTargetWidth, p->logical_width),
                        std::min(kFillTargetHeight, p->logical_height), s->surface_generation,
                        s->renderer_generation, 0, nullptr, 0};
        if (!make(t, renderer)) t->failed = 1;
    }
    t->frame = s->presented_frames;
    return t->failed ? nullptr : t;
}

// Every texel of a target is its colour, so any part of it serves any part
// of an area: the area (whole pixels) is covered in pieces of the target's
// size, each blended over what lies there.
bool copy_pieces(SDL_Renderer* renderer, const FillTarget* t, int32_t x0, int32_t y0, int32_t w, int32_t h) {
    bool ok = true;
    for (int32_t y = 0; y < h; y += t->height) {
        for (int32_t x = 0; x < w; x += t->width) {
            const float pw = static_cast<float>(w - x < t->width ? w - x : t->width);
            const float ph = static_cast<float>(h - y < t->height ? h - y : t->height);
            const SDL_FRect source{0.0f, 0.0f, pw, ph};
            const SDL_FRect dst{static_cast<float>(x0 + x), static_cast<float>(y0 + y), pw, ph};
            ok = SDL_RenderTexture(renderer, t->texture, &source, &dst) && ok;
        }
    }
    return ok;
}

bool washable(SDL_Renderer* renderer, float r, float g, float b, float a) {
    return renderer != nullptr && a > 0.0f && a < 1.0f && unit(r) && unit(g) && unit(b) &&
           gfx_renderer_is_software(renderer);
}

}  // namespace

int32_t gfx_fill_target_draw(float x, float y, float w, float h, float r, float g, float b, float a) {
    SDL_Renderer* const renderer = gfx_renderer();
    if (!washable(renderer, r, g, b, a)) return 0;
    constexpr float kLimit = 1048576.0f;
    if (!(w >= 1.0f && h >= 1.0f && w < kLimit && h < kLimit && std::fabs(x) < kLimit && std::fabs(y) < kLimit)) {
        return 0;
    }
    // The pixels the fill covers: its corner and extent cut toward zero,
    // then cut to the view (which the renderer's clip is at least as tight
    // as, and clips a copy as it clips a fill).
    const PresentationState* const p = gfx_presentation();
    const int32_t left = static_cast<int32_t>(x);
    const int32_t top = static_cast<int32_t>(y);
    const int32_t x0 = left > 0 ? left : 0;
    const int32_t y0 = top > 0 ? top : 0;
    const int32_t x1 = std::min(left + static_cast<int32_t>(w), p->logical_width);
    const int32_t y1 = std::min(top + static_cast<int32_t>(h), p->logical_height);
    if (x1 <= x0 || y1 <= y0) return 0;
    if (static_cast<int64_t>(x1 - x0) * (y1 - y0) < kFillTargetArea) return 0;
    if (!gfx_unit_is_pixel(renderer)) return 0;
    const FillTarget* const t = target_of(renderer, r, g, b, a);
    if (t == nullptr) return 0;
    copy_pieces(renderer, t, x0, y0, x1 - x0, y1 - y0);
    gfx_view_area_rect(VIEW_AREA_FILL_COPY, static_cast<float>(x0), static_cast<float>(y0),
                       static_cast<float>(x1 - x0), static_cast<float>(y1 - y0), false);
    g_targets.stats.copies += 1;
    return 1;
}

int32_t gfx_fill_target_wash(int32_t w, int32_t h, float r, float g, float b, float a) {
    SDL_Renderer* const renderer = gfx_renderer();
    if (!washable(renderer, r, g, b, a) || w < 1 || h < 1) return 0;
    const FillTarget* const t = target_of(renderer, r, g, b, a);
    if (t == nullptr) return 0;
    return copy_pieces(renderer, t, 0, 0, w, h) ? 1 : 0;
}

void gfx_fill_targets_release() {
    for (FillTarget& t : g_targets.targets) gfx_target_drop(&t, &g_targets.stats.live);
}

GfxFillTargetStats gfx_fill_target_stats() { return g_targets.stats; }
