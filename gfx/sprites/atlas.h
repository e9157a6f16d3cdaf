// Sprite atlas pages: a table of 256 page slots, each page a texture of
// straight-alpha RGBA that holds many sprite images (shared) or one too
// large to share (dedicated), plus a white and a checker patch.
#pragma once

#include <SDL3/SDL_render.h>

#include <cstdint>

constexpr int32_t GFX_ATLAS_MAX_PAGES = 256;
constexpr int32_t GFX_ATLAS_MAX_FREE_RECTS = 256;
constexpr int32_t GFX_ATLAS_SHELF_X = 1;  // where the first shelf of a new or emptied page starts
constexpr int32_t GFX_ATLAS_SHELF_Y = 6;
constexpr int32_t GFX_ATLAS_WHITE_X = 1;  // the 2 x 2 opaque white patch
constexpr int32_t GFX_ATLAS_WHITE_Y = 1;
constexpr int32_t GFX_ATLAS_CHECKER_X = 5;  // the 2 x 2 magenta and dark grey patch
constexpr int32_t GFX_ATLAS_CHECKER_Y = 1;

struct AtlasRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

struct AtlasPage {
    SDL_Texture* texture;     // owned; null for an empty slot
    int32_t width;            // page size in pixels
    int32_t height;
    int32_t shelf_x;          // where the next shelf allocation starts
    int32_t shelf_y;
    int32_t shelf_height;     // tallest allocation on the current shelf; 0 on a new shelf
    int32_t white_x;          // white patch position
    int32_t white_y;
    int32_t checker_x;        // checker patch position
    int32_t checker_y;
    int32_t dedicated;        // 1: made for one sprite, destroyed with it
    int32_t live_allocations; // allocations not yet given back
    int32_t free_count;       // 0..GFX_ATLAS_MAX_FREE_RECTS
    AtlasRect free_rects[GFX_ATLAS_MAX_FREE_RECTS];  // areas given back, available again
};

// 1 when n is accepted as the page size (a power of two from 256 to 4096,
// before any page exists), else 0.
int32_t gfx_set_atlas_page_size(int32_t n);
// The effective page side under the renderer's texture limit; 0 when no
// page can be made.
int32_t gfx_atlas_page_size();
// Pure: the page side for a configured size and a device maximum (0: none
// known).
int32_t gfx_atlas_effective_size(int32_t configured, int64_t device_max);

// Places a w x h image: 1 with its page and image position, else 0.
int32_t gfx_atlas_allocate(int32_t w, int32_t h, int32_t* page, int32_t* x, int32_t* y);
// Places a w x h image (with its 1-pixel border) within one page: best fit
// among the free rectangles, else the shelf. 1 with the image position.
int32_t gfx_atlas_page_allocate(AtlasPage* page, int32_t w, int32_t h, int32_t* x, int32_t* y);
// Gives a rectangle back to a page's free list, merging it with neighbours.
void gfx_atlas_add_free_rect(AtlasPage* page, int32_t x, int32_t y, int32_t width, int32_t height);
// Gives back the padded allocation at (x, y, width, height) of page index.
void gfx_atlas_free(int32_t page, int32_t x, int32_t y, int32_t width, int32_t height);
// Writes a w x h image at (x, y) with its edge pixels repeated over the
// padded allocation of padded_w x padded_h that starts one pixel up and left.
int32_t gfx_atlas_upload(int32_t page, int32_t x, int32_t y, const uint8_t* rgba, int32_t w, int32_t h,
                         int32_t padded_w, int32_t padded_h);
// A new page in the first empty slot: its index, or -1.
int32_t gfx_atlas_new_page(int32_t width, int32_t height, int32_t dedicated);
int32_t gfx_atlas_init_page(int32_t slot, int32_t width, int32_t height, int32_t dedicated);
// Drops every page (after a render reset, and at shutdown).
void gfx_atlas_reset();

// The page table: slot index or null outside 0..GFX_ATLAS_MAX_PAGES - 1.
AtlasPage* gfx_atlas_page(int32_t index);
// One past the highest slot that holds a page.
int32_t gfx_atlas_page_count();
// Graphics shutdown: every page dropped (as gfx_atlas_reset).
void gfx_atlas_release_all();
