/*
 * Answers whether whole logical coordinates land on pixel edges and whether SDL's software
 * renderer draws on that grid, with a held answer that can stand in for asking.
 */
#include "gfx/primitives/render_grid.h"

#include <SDL3/SDL_render.h>

#include <cmath>
#include <cstring>

// NaN and infinities fail the comparisons. The bound is 2^24, past which a float cannot hold every
// integer.
bool gfx_whole_unit(float v) { return v > -16777216.0f && v < 16777216.0f && std::floor(v) == v; }

bool gfx_unit_is_pixel(SDL_Renderer* renderer) {
    float sx = 0.0f;
    float sy = 0.0f;
    int lw = 0;
    int lh = 0;
    SDL_RendererLogicalPresentation mode = SDL_LOGICAL_PRESENTATION_DISABLED;
    SDL_FRect fit{};
    if (!SDL_GetRenderScale(renderer, &sx, &sy) || sx != 1.0f || sy != 1.0f) return false;
    if (!SDL_GetRenderLogicalPresentation(renderer, &lw, &lh, &mode)) return false;
    if (mode == SDL_LOGICAL_PRESENTATION_DISABLED) return true;
    // A 1600 x 720 view fitted into 1280 pixels fails on the width.
    return lw > 0 && lh > 0 && SDL_GetRenderLogicalPresentationRect(renderer, &fit) &&
           fit.w == static_cast<float>(lw) && fit.h == static_cast<float>(lh) && gfx_whole_unit(fit.x) &&
           gfx_whole_unit(fit.y);
}

bool gfx_renderer_is_software(SDL_Renderer* renderer) {
    const char* const name = renderer != nullptr ? SDL_GetRendererName(renderer) : nullptr;
    return name != nullptr && strcmp(name, SDL_SOFTWARE_RENDERER) == 0;
}

namespace {
int32_t g_software_grid_held = -1;
}  // namespace

bool gfx_software_grid(SDL_Renderer* renderer) {
    // A held answer is returned before the renderer is looked at, even a null one.
    if (g_software_grid_held >= 0) return g_software_grid_held == 1;
    return renderer != nullptr && gfx_renderer_is_software(renderer) && gfx_unit_is_pixel(renderer);
}

void gfx_hold_software_grid(int32_t held) { g_software_grid_held = held; }
