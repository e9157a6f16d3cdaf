// Atlas pages. Every image is placed with a 1-pixel border filled from its
// own edge pixels, so linear sampling at the edge of one sprite never reads
// its neighbour. Given-back rectangles merge with their neighbours, so that
// re-baking one sprite again and again does not fragment its page.
#include "gfx/sprites/atlas.h"

#include <cstdlib>
#include <cstring>

#include "gfx/device/gfx_state.h"

namespace {

// The lower bound is also where gfx_atlas_effective_size starts doubling, so both bounds must stay
// powers of two for that walk to land on an accepted size.
constexpr int32_t kMinPageSize = 256;
constexpr int32_t kMaxPageSize = 4096;
// The widest page whose byte count per row stays within an i32.
constexpr int32_t kMaxPageWidth = 536870911;

// Slots below count may be empty, marked by a null texture. Pages are not moved to close such
// gaps, because sprite records keep a page index that would then name another page.
struct AtlasTable {
    AtlasPage pages[GFX_ATLAS_MAX_PAGES];
    int32_t count;       // one past the highest slot holding a page
    int32_t configured;  // the configured page side
};

AtlasTable g_atlas = {{}, 0, 2048};

// n & (n - 1) clears the lowest set bit, so it is zero for a single bit: 2048 & 2047 is 0, 3000 &
// 2999 is not. Zero would pass that test too and is kept out by the lower bound.
bool power_of_two_in_range(int64_t n) {
    return n >= kMinPageSize && n <= kMaxPageSize && (n & (n - 1)) == 0;
}

// 0 means no known limit, with or without a renderer. Larger values are cut to the i32 range that
// page sides are held in.
int64_t device_max_texture_size() {
    SDL_Renderer* const renderer = gfx_renderer();
    if (renderer == nullptr) return 0;
    const int64_t v =
        SDL_GetNumberProperty(SDL_GetRendererProperties(renderer), SDL_PROP_RENDERER_MAX_TEXTURE_SIZE_NUMBER, 0);
    if (v <= 0) return 0;
    return v > 2147483647 ? 2147483647 : v;
}

int64_t rect_area(const AtlasRect& r) { return static_cast<int64_t>(r.width) * r.height; }

// The last entry fills the gap, so the order changes. A caller must copy the entry first if it
// still needs it, and must not rely on older indices afterwards.
void remove_free_rect(AtlasPage* page, int32_t i) {
    page->free_count -= 1;
    page->free_rects[i] = page->free_rects[page->free_count];
    page->free_rects[page->free_count] = AtlasRect{};
}

// Zeroing the whole page also clears its free list and live count, so a refilled slot inherits
// nothing. g_atlas.count is left alone; callers that may have emptied the last slot lower it
// themselves.
void destroy_slot(int32_t slot) {
    AtlasPage* const page = &g_atlas.pages[slot];
    if (page->texture != nullptr) SDL_DestroyTexture(page->texture);
    memset(page, 0, sizeof *page);
}

// Texture rectangle upload; the caller checked the sizes.
bool update_rect(SDL_Texture* texture, int32_t x, int32_t y, int32_t w, int32_t h, const void* pixels,
                 int32_t pitch) {
    const SDL_Rect rect{x, y, w, h};
    return SDL_UpdateTexture(texture, &rect, pixels, pitch);
}

}  // namespace

int32_t gfx_set_atlas_page_size(int32_t n) {
    // Shared pages are matched by comparing their sides with the current size, so a change made
    // while pages exist would shut the old ones out of later searches.
    if (!power_of_two_in_range(n) || g_atlas.count != 0) return 0;
    g_atlas.configured = n;
    return 1;
}

int32_t gfx_atlas_effective_size(int32_t configured, int64_t device_max) {
    if (!power_of_two_in_range(configured)) return 0;
    // Without a known maximum the configured size is its own bound. A known one need not be a
    // power of two: configured 4096 with a maximum of 3000 doubles from 256 and stops at 2048,
    // since 4096 would exceed 3000.
    const int64_t bound = device_max > 0 ? device_max : configured;
    if (bound < kMinPageSize) return 0;
    const int64_t limit = bound < configured ? bound : configured;
    int32_t side = kMinPageSize;
    while (static_cast<int64_t>(side) * 2 <= limit) side *= 2;
    return side;
}

int32_t gfx_atlas_page_size() { return gfx_atlas_effective_size(g_atlas.configured, device_max_texture_size()); }

AtlasPage* gfx_atlas_page(int32_t index) {
    if (index < 0 || index >= GFX_ATLAS_MAX_PAGES) return nullptr;
    return &g_atlas.pages[index];
}

int32_t gfx_atlas_page_count() { return g_atlas.count; }

int32_t gfx_atlas_page_allocate(AtlasPage* page, int32_t w, int32_t h, int32_t* x, int32_t* y) {
    if (page == nullptr || w <= 0 || h <= 0 || w > kMaxPageWidth - 2 || h > kMaxPageWidth - 2) return 0;
    const int32_t pw = w + 2;
    const int32_t ph = h + 2;
    int32_t best = -1;
    for (int32_t i = 0; i < page->free_count; ++i) {
        const AtlasRect& r = page->free_rects[i];
        if (r.width < pw || r.height < ph) continue;
        // The smallest rectangle that fits wins, which saves the large ones for large images; on
        // equal areas the earlier entry stays.
        if (best < 0 || rect_area(r) < rect_area(page->free_rects[best])) best = i;
    }
    if (best >= 0) {
        const AtlasRect r = page->free_rects[best];
        // The entry must go before its remainders are added: adding can merge and move entries,
        // after which best could name a different one.
        remove_free_rect(page, best);
        // The rest is cut into a piece to the right, as high as the allocation, and a full-width
        // piece below. A 30 x 20 image takes 32 x 22 from a 100 x 50 rectangle at (10, 40),
        // leaving 68 x 22 at (42, 40) and 100 x 28 at (10, 62). An exact fit yields zero sizes,
        // which the callee ignores.
        gfx_atlas_add_free_rect(page, r.x + pw, r.y, r.width - pw, ph);
        gfx_atlas_add_free_rect(page, r.x, r.y + ph, r.width, r.height - ph);
        *x = r.x + 1;
        *y = r.y + 1;
    } else {
        int32_t sx = page->shelf_x;
        int32_t sy = page->shelf_y;
        int32_t sh = page->shelf_height;
        // A row that is too full ends here, and the next shelf starts below its tallest
        // allocation. The width is not tested again after the wrap; gfx_atlas_allocate only sends
        // sizes that fit an empty shelf.
        if (static_cast<int64_t>(sx) + pw > page->width) {
            sy += sh;
            sx = 1;
            sh = 0;
        }
        // The shelf position is worked out in locals and stored only after this test, so a refused
        // image leaves the page as it was for smaller ones.
        if (static_cast<int64_t>(sy) + ph > page->height) return 0;
        page->shelf_y = sy;
        page->shelf_x = sx + pw;
        page->shelf_height = sh > ph ? sh : ph;
        *x = sx + 1;
        *y = sy + 1;
    }
    page->live_allocations += 1;
    return 1;
}

void gfx_atlas_add_free_rect(AtlasPage* page, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (page == nullptr || width <= 0 || height <= 0) return;
    AtlasRect rect{x, y, width, height};
    bool merged = true;
    // Two rectangles join only when they share a whole edge, so the union is again a rectangle.
    // Each join restarts the scan, because the grown rectangle may now match an entry already
    // passed over. It ends because every join shortens the list.
    while (merged) {
        merged = false;
        for (int32_t i = 0; i < page->free_count; ++i) {
            const AtlasRect e = page->free_rects[i];
            const bool side_by_side = e.y == rect.y && e.height == rect.height &&
                                      (e.x + e.width == rect.x || rect.x + rect.width == e.x);
            const bool stacked = e.x == rect.x && e.width == rect.width &&
                                 (e.y + e.height == rect.y || rect.y + rect.height == e.y);
            if (side_by_side) {
                const int32_t right = e.x + e.width > rect.x + rect.width ? e.x + e.width : rect.x + rect.width;
                rect.x = e.x < rect.x ? e.x : rect.x;
                rect.width = right - rect.x;
            } else if (stacked) {
                const int32_t bottom =
                    e.y + e.height > rect.y + rect.height ? e.y + e.height : rect.y + rect.height;
                rect.y = e.y < rect.y ? e.y : rect.y;
                rect.height = bottom - rect.y;
            } else {
                continue;
            }
            remove_free_rect(page, i);
            merged = true;
            break;
        }
    }
    if (page->free_count < GFX_ATLAS_MAX_FREE_RECTS) {
        page->free_rects[page->free_count++] = rect;
        return;
    }
    // With the list full, the smallest area is the one given up, be it an entry or the new
    // rectangle.
    int32_t smallest = 0;
    for (int32_t i = 1; i < page->free_count; ++i) {
        if (rect_area(page->free_rects[i]) < rect_area(page->free_rects[smallest])) smallest = i;
    }
    // A rectangle dropped here is lost until the page empties.
    if (rect_area(rect) > rect_area(page->free_rects[smallest])) page->free_rects[smallest] = rect;
}

void gfx_atlas_free(int32_t index, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (index < 0 || index >= g_atlas.count || width <= 0 || height <= 0) return;
    AtlasPage* const page = &g_atlas.pages[index];
    if (page->texture == nullptr) return;
    if (page->dedicated) {
        // A dedicated page goes whole, whatever rectangle was passed. Empty slots at the end of
        // the table are then trimmed so that count again follows the highest page.
        destroy_slot(index);
        while (g_atlas.count > 0 && g_atlas.pages[g_atlas.count - 1].texture == nullptr) g_atlas.count -= 1;
        return;
    }
    page->live_allocations = page->live_allocations > 0 ? page->live_allocations - 1 : 0;
    if (page->live_allocations == 0) {
        // An emptied page only rewinds; its pixels are overwritten by the
        // next uploads.
        page->free_count = 0;
        memset(page->free_rects, 0, sizeof page->free_rects);
        page->shelf_x = GFX_ATLAS_SHELF_X;
        page->shelf_y = GFX_ATLAS_SHELF_Y;
        page->shelf_height = 0;
        return;
    }
    // The rectangle has to be the padded one, borders included, or strips of the allocation would
    // never become available again.
    gfx_atlas_add_free_rect(page, x, y, width, height);
}

int32_t gfx_atlas_init_page(int32_t slot, int32_t width, int32_t height, int32_t dedicated) {
    SDL_Renderer* const renderer = gfx_renderer();
    if (renderer == nullptr || slot < 0 || slot >= GFX_ATLAS_MAX_PAGES || width <= 0 || height <= 0) return 0;
    if (width > kMaxPageWidth) return 0;
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
    if (bytes / 4u / static_cast<uint64_t>(width) != static_cast<uint64_t>(height) || bytes > SIZE_MAX) return 0;
    // The buffer is obtained before the slot is cleared, so running out of memory here leaves the
    // slot's present page intact.
    void* const zero = calloc(static_cast<size_t>(bytes), 1);
    if (zero == nullptr) return 0;
    destroy_slot(slot);
    AtlasPage* const page = &g_atlas.pages[slot];
    page->texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
    // A new static texture has undefined contents; uploading zeros makes the whole page
    // transparent before anything is placed.
    bool ok = page->texture != nullptr && SDL_UpdateTexture(page->texture, nullptr, zero, width * 4);
    free(zero);
    if (ok) {
        ok = SDL_SetTextureBlendMode(page->texture, SDL_BLENDMODE_BLEND) &&
             SDL_SetTextureScaleMode(page->texture, SDL_SCALEMODE_LINEAR);
    }
    if (ok) {
        page->width = width;
        page->height = height;
        page->white_x = GFX_ATLAS_WHITE_X;
        page->white_y = GFX_ATLAS_WHITE_Y;
        page->checker_x = GFX_ATLAS_CHECKER_X;
        page->checker_y = GFX_ATLAS_CHECKER_Y;
        // The shelf starts at y = 6, below both patches, which end at y = 2, so no allocation
        // overwrites them.
        page->shelf_x = GFX_ATLAS_SHELF_X;
        page->shelf_y = GFX_ATLAS_SHELF_Y;
        page->shelf_height = 0;
        page->dedicated = dedicated ? 1 : 0;
        static const uint8_t kWhite[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                           255, 255, 255, 255, 255, 255, 255, 255};
        static const uint8_t kChecker[16] = {255, 0, 255, 255, 24, 24, 24, 255,
                                             24, 24, 24, 255, 255, 0, 255, 255};
        ok = update_rect(page->texture, page->white_x, page->white_y, 2, 2, kWhite, 8) &&
             update_rect(page->texture, page->checker_x, page->checker_y, 2, 2, kChecker, 8);
    }
    if (!ok) {
        destroy_slot(slot);
        return 0;
    }
    return 1;
}

int32_t gfx_atlas_new_page(int32_t width, int32_t height, int32_t dedicated) {
    if (gfx_renderer() == nullptr || width <= 0 || height <= 0) return -1;
    int32_t slot = -1;
    for (int32_t i = 0; i < g_atlas.count; ++i) {
        if (g_atlas.pages[i].texture == nullptr) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        if (g_atlas.count >= GFX_ATLAS_MAX_PAGES) return -1;
        slot = g_atlas.count;
    }
    if (!gfx_atlas_init_page(slot, width, height, dedicated)) return -1;
    // The count grows only after the page was made, so a failure never leaves it covering a slot
    // that was not filled.
    if (slot == g_atlas.count) g_atlas.count += 1;
    return slot;
}

int32_t gfx_atlas_allocate(int32_t w, int32_t h, int32_t* page_out, int32_t* x, int32_t* y) {
    *page_out = -1;
    const int32_t e = gfx_atlas_page_size();
    if (e <= 0 || w <= 0 || h <= 0) return 0;
    // These are the largest sizes that fit an empty shared page: the shelf starts at (1, 6) and
    // the border adds 2, so w + 3 and h + 8 must not exceed the side. For 2048 that is 2045 x
    // 2040.
    if (w <= e - 3 && h <= e - 8) {
        for (int32_t i = 0; i < g_atlas.count; ++i) {
            AtlasPage* const page = &g_atlas.pages[i];
            if (page->texture == nullptr || page->dedicated || page->width != e || page->height != e) continue;
            if (gfx_atlas_page_allocate(page, w, h, x, y)) {
                *page_out = i;
                return 1;
            }
        }
        const int32_t slot = gfx_atlas_new_page(e, e, 0);
        if (slot < 0 || !gfx_atlas_page_allocate(&g_atlas.pages[slot], w, h, x, y)) return 0;
        *page_out = slot;
        return 1;
    }
    const int64_t device_max = device_max_texture_size();
    // The page is made to measure. The height is exactly the shelf start plus the padded image;
    // the width has some to spare, so that even a 1-pixel-wide image leaves room for the checker
    // patch, which ends at x = 6.
    const int64_t dw = static_cast<int64_t>(w) + 10;
    const int64_t dh = static_cast<int64_t>(h) + 8;
    if (dw > kMaxPageWidth || dh > kMaxPageWidth) return 0;
    if (device_max > 0 && (dw > device_max || dh > device_max)) return 0;
    const int32_t slot = gfx_atlas_new_page(static_cast<int32_t>(dw), static_cast<int32_t>(dh), 1);
    if (slot < 0) return 0;
    if (!gfx_atlas_page_allocate(&g_atlas.pages[slot], w, h, x, y)) {
        destroy_slot(slot);
        while (g_atlas.count > 0 && g_atlas.pages[g_atlas.count - 1].texture == nullptr) g_atlas.count -= 1;
        return 0;
    }
    *page_out = slot;
    return 1;
}

int32_t gfx_atlas_upload(int32_t index, int32_t x, int32_t y, const uint8_t* rgba, int32_t w, int32_t h,
                         int32_t padded_w, int32_t padded_h) {
    AtlasPage* const page = gfx_atlas_page(index);
    if (page == nullptr || page->texture == nullptr || rgba == nullptr || w <= 0 || h <= 0) return 0;
    // The padded area may be larger than w + 2 by h + 2, as when a smaller image is baked into an
    // older allocation; the surplus is filled from the edge pixels too.
    if (padded_w < static_cast<int64_t>(w) + 2 || padded_h < static_cast<int64_t>(h) + 2) return 0;
    if (padded_w > kMaxPageWidth) return 0;
    const uint64_t bytes = static_cast<uint64_t>(padded_w) * static_cast<uint64_t>(padded_h) * 4u;
    if (bytes / 4u / static_cast<uint64_t>(padded_w) != static_cast<uint64_t>(padded_h) || bytes > SIZE_MAX) {
        return 0;
    }
    uint8_t* const buffer = static_cast<uint8_t*>(malloc(static_cast<size_t>(bytes)));
    if (buffer == nullptr) return 0;
    // Column c of a padded row is image column min(w - 1, max(0, c - 1)):
    // the left edge pixel, the row itself, then its right edge pixel
    // repeated. Row r is likewise image row min(h - 1, max(0, r - 1)).
    const size_t row_bytes = static_cast<size_t>(padded_w) * 4u;
    for (int32_t r = 0; r < padded_h; ++r) {
        // With h = 2 and padded_h = 5 the rows are taken from image rows 0, 0, 1, 1, 1.
        int32_t sr = r - 1;
        sr = sr < 0 ? 0 : (sr > h - 1 ? h - 1 : sr);
        uint8_t* const row = buffer + static_cast<size_t>(r) * row_bytes;
        const uint8_t* const src = rgba + static_cast<size_t>(sr) * static_cast<size_t>(w) * 4u;
        memcpy(row, src, 4);
        memcpy(row + 4, src, static_cast<size_t>(w) * 4u);
        const uint8_t* const right = src + static_cast<size_t>(w - 1) * 4u;
        for (int32_t c = w + 1; c < padded_w; ++c) memcpy(row + static_cast<size_t>(c) * 4u, right, 4);
    }
    const bool ok = update_rect(page->texture, x - 1, y - 1, padded_w, padded_h, buffer, padded_w * 4);
    free(buffer);
    return ok ? 1 : 0;
}

void gfx_atlas_reset() {
    // Sprite records are not told, so they must compare their texture with the page's before they
    // use a stored page index.
    for (int32_t i = 0; i < GFX_ATLAS_MAX_PAGES; ++i) destroy_slot(i);
    g_atlas.count = 0;
}

void gfx_atlas_release_all() { gfx_atlas_reset(); }
