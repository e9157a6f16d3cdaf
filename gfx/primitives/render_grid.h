// What the renderer's pixel grid is to a logical unit: whether whole logical
// coordinates name pixel edges, and whether it is SDL's software renderer
// drawing on that grid (where the drawer may write pixels itself).
#pragma once

#include <SDL3/SDL_render.h>

#include <cstdint>

// A whole number of logical units (and far inside the float's integers).
bool gfx_whole_unit(float v);
// The renderer draws one logical unit to a pixel on the pixel grid: no render
// scale, and a logical presentation (if any) of the logical size itself at a
// whole-pixel offset. Only there does a whole logical coordinate name a
// pixel edge.
bool gfx_unit_is_pixel(SDL_Renderer* renderer);
// SDL's software renderer, which draws every pixel on the CPU with its own
// blitters.
bool gfx_renderer_is_software(SDL_Renderer* renderer);
// Both: the software renderer drawing one logical unit to a pixel. Within a
// batch walk the answer is held (gfx_hold_software_grid), since nothing in
// the walk changes it, so that each of its quads need not ask the renderer.
bool gfx_software_grid(SDL_Renderer* renderer);
// 1 or 0: the answer held from now on; -1: asked of the renderer again.
void gfx_hold_software_grid(int32_t held);
