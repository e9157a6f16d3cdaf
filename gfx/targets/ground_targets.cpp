#include "gfx/targets/ground_targets.h"

#include <SDL3/SDL_render.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "gfx/sprites/atlas.h"
#include "gfx/targets/fill_targets.h"
#include "gfx/primitives/render_grid.h"
#include "gfx/device/gfx_state.h"
#include "gfx/contract/render_contract.h"
#include "gfx/primitives/sprite_instances.h"
#include "gfx/targets/sprite_targets.h"
#include "gfx/targets/target_slots.h"
#include "gfx/primitives/view_areas.h"
#include "gfx/primitives/soft_blend.h"

struct GroundTarget {
    int32_t in_use;
    uint64_t picture;                   // the serial of the tile's kept picture
    int32_t washes;                     // how many colours are blended over it
    GfxFillPlace colours[kGroundWashes];  // each wash's colour and blend (no place), in their order; unused ones zero
    int32_t width;                      // the tile's size, pixels
    int32_t height;
    uint32_t surface_generation;
    uint32_t renderer_generation;
    uint64_t frame;                     // the last frame that drew from it
    SDL_Texture* texture;               // owned: a streaming texture the drawer can read
    SDL_PixelFormat format;             // its pixels' format (the window's)
    int32_t failed;                     // 1: it could not be made; the stretch is drawn as before
};

namespace {

struct TargetTable {
    GroundTarget targets[kGroundTargets];
    GfxGroundStats stats;
};

TargetTable g_ground;

// Whole pixels, the right and bottom edges excluded.
struct Box {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

bool empty(const Box& b) { return b.right <= b.left || b.bottom <= b.top; }

Box meet(const Box& a, const Box& b) {
    return Box{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}

bool holds(const Box& outer, const Box& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The pixels the software renderer covers for a rectangle on the pixel
// grid: its corner and its extent each cut toward zero. False when a value
// is not finite or far off.
bool cut(float x, float y, float w, float h, Box* out) {
    constexpr float kLimit = 1048576.0f;
    for (const float v : {x, y, w, h}) {
        if (!(std::fabs(v) < kLimit)) return false;
    }
    const int32_t left = static_cast<int32_t>(x);
    const int32_t top = static_cast<int32_t>(y);
    *out = Box{left, top, left + static_cast<int32_t>(w), top + static_cast<int32_t>(h)};
    return true;
}

struct Tile {
    GfxKeptPicture picture;
    Box place;  // where its texels land, not cut to the view
};

struct Wash {
    GfxFillPlace colour;  // its colour and blend, its place zeroed
    Box place;  // cut to the view
};

// The distinct edges of the boxes' sides across [low, high], with both ends.
template <typename Side>
int32_t edges(int32_t low, int32_t high, const Tile* tiles, int32_t n, Side side, int32_t* out) {
    int32_t count = 0;
    out[count++] = low;
    out[count++] = high;
    for (int32_t t = 0; t < n; ++t) {
        for (const int32_t e : side(tiles[t].place)) {
            if (e > low && e < high) out[count++] = e;
        }
    }
    std::sort(out, out + count);
    return static_cast<int32_t>(std::unique(out, out + count) - out);
}

// Every pixel of the wash lies on some tile.
bool covered(const Wash& w, const Tile* tiles, int32_t n) {
    int32_t xs[2 + 2 * kGroundTiles];
    int32_t ys[2 + 2 * kGroundTiles];
    const int32_t nx = edges(w.place.left, w.place.right, tiles, n,
                             [](const Box& b) { return std::array<int32_t, 2>{b.left, b.right}; }, xs);
    const int32_t ny = edges(w.place.top, w.place.bottom, tiles, n,
                             [](const Box& b) { return std::array<int32_t, 2>{b.top, b.bottom}; }, ys);
    for (int32_t a = 0; a + 1 < nx; ++a) {
        for (int32_t b = 0; b + 1 < ny; ++b) {
            const Box cell{xs[a], ys[b], xs[a + 1], ys[b + 1]};
            bool on = false;
            for (int32_t t = 0; t < n && !on; ++t) on = holds(tiles[t].place, cell);
            if (!on) return false;
        }
    }
    return true;
}

// The washes (of the first n) that cover the cell, as a mask.
uint32_t washes_over(const Box& cell, const Wash* washes, int32_t n) {
    uint32_t mask = 0;
    for (int32_t k = 0; k < n; ++k) {
        if (holds(washes[k].place, cell)) mask |= 1u << k;
    }
    return mask;
}

// The pixel format of the window's own surface, where the software renderer
// draws: a target of it is copied to the window row by row as it is, with
// no conversion of each pixel; the washes blend over it exactly as over the
// window. ARGB8888 when the window gives none.
SDL_PixelFormat window_format() {
    SDL_Window* const window = gfx_window();
    const SDL_PixelFormat format = window != nullptr ? SDL_GetWindowPixelFormat(window) : SDL_PIXELFORMAT_UNKNOWN;
    return format == SDL_PIXELFORMAT_XRGB8888 || format == SDL_PIXELFORMAT_ARGB8888 ? format
                                                                                     : SDL_PIXELFORMAT_ARGB8888;
}

// The tile's picture, read back once it is copied into the target, with
// the washes blended over those pixels as the renderer's blended fill
// blends them over the view, and written back.
bool make(GroundTarget* t, SDL_Renderer* renderer, const GfxKeptPicture& picture) {
    const SDL_PixelFormat format = window_format();
    SDL_Surface* read = nullptr;
    SDL_Texture* const texture = gfx_target_render(renderer, t->width, t->height, SDL_BLENDMODE_NONE, [&] {
        const SDL_FRect whole{0.0f, 0.0f, static_cast<float>(t->width), static_cast<float>(t->height)};
        if (!SDL_RenderTexture(renderer, picture.texture, &whole, &whole)) return false;
        read = SDL_RenderReadPixels(renderer, nullptr);
        return read != nullptr;
    }, format);
    if (read != nullptr && read->format != format) {
        SDL_Surface* const converted = SDL_ConvertSurface(read, format);
        SDL_DestroySurface(read);
        read = converted;
    }
    bool ok = texture != nullptr && read != nullptr && read->w == t->width && read->h == t->height;
    for (int32_t k = 0; k < t->washes && ok; ++k) {
        gfx_fill_target_wash(read->pixels, read->pitch, read->w, read->h, format == SDL_PIXELFORMAT_ARGB8888,
                             t->colours[k]);
    }
    // Kept where the drawer can read it: it copies the pixels to the window
    // itself (gfx_soft_copy), and the renderer copies them the same where
    // the drawer cannot.
    SDL_Texture* const kept =
        ok ? SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, t->width, t->height) : nullptr;
    ok = kept != nullptr && SDL_SetTextureBlendMode(kept, SDL_BLENDMODE_NONE) &&
         SDL_UpdateTexture(kept, nullptr, read->pixels, read->pitch);
    if (read != nullptr) SDL_DestroySurface(read);
    if (texture != nullptr) SDL_DestroyTexture(texture);
    if (!ok) {
        if (kept != nullptr) SDL_DestroyTexture(kept);
        return false;
    }
    t->texture = kept;
    t->format = format;
    g_ground.stats.made += 1;
    g_ground.stats.live += 1;
    return true;
}

// The target of the tile under the washes of the mask, made when there is
// none; null when none can be made.
const GroundTarget* target_of(SDL_Renderer* renderer, const Tile& tile, const Wash* washes, uint32_t mask) {
    GroundTarget want{};
    want.picture = tile.picture.serial;
    for (int32_t k = 0; k < kGroundWashes; ++k) {
        if ((mask & (1u << k)) == 0) continue;
        want.colours[want.washes] = washes[k].colour;
        want.washes += 1;
    }
    const GfxState* const g = gfx_state();
    GroundTarget* t = nullptr;
    for (GroundTarget& c : g_ground.targets) {
        if (c.in_use && c.picture == want.picture && c.washes == want.washes &&
            memcmp(c.colours, want.colours, sizeof want.colours) == 0 && c.width == tile.picture.width &&
            c.height == tile.picture.height && c.surface_generation == g->surface_generation &&
            c.renderer_generation == g->renderer_generation) {
            t = &c;
            break;
        }
    }
    if (t == nullptr) {
        t = gfx_target_take(g_ground.targets, &g_ground.stats.live);
        *t = want;
        t->in_use = 1;
        t->width = tile.picture.width;
        t->height = tile.picture.height;
        t->surface_generation = g->surface_generation;
        t->renderer_generation = g->renderer_generation;
        if (!make(t, renderer, tile.picture)) t->failed = 1;
    }
    t->frame = g->presented_frames;
    return t->failed ? nullptr : t;
}

// The tile's parts within the view, each a band of rows split where the
// washes' edges cross it, with the washes over each: for each part,
// visit(part, mask). False as soon as visit is.
template <typename Visit>
bool parts(const Tile& tile, const Box& view, const Wash* washes, int32_t n, Visit visit) {
    const Box on_view = meet(tile.place, view);
    if (empty(on_view)) return true;
    int32_t xs[2 + 2 * kGroundWashes];
    int32_t ys[2 + 2 * kGroundWashes];
    int32_t nx = 0;
    int32_t ny = 0;
    xs[nx++] = on_view.left;
    xs[nx++] = on_view.right;
    ys[ny++] = on_view.top;
    ys[ny++] = on_view.bottom;
    for (int32_t k = 0; k < n; ++k) {
        for (const int32_t e : {washes[k].place.left, washes[k].place.right}) {
            if (e > on_view.left && e < on_view.right) xs[nx++] = e;
        }
        for (const int32_t e : {washes[k].place.top, washes[k].place.bottom}) {
            if (e > on_view.top && e < on_view.bottom) ys[ny++] = e;
        }
    }
    std::sort(xs, xs + nx);
    nx = static_cast<int32_t>(std::unique(xs, xs + nx) - xs);
    std::sort(ys, ys + ny);
    ny = static_cast<int32_t>(std::unique(ys, ys + ny) - ys);
    for (int32_t b = 0; b + 1 < ny; ++b) {
        int32_t a = 0;
        while (a + 1 < nx) {
            // Neighbouring cells under the same washes are one part.
            const uint32_t mask = washes_over(Box{xs[a], ys[b], xs[a + 1], ys[b + 1]}, washes, n);
            int32_t end = a + 1;
            while (end + 1 < nx && washes_over(Box{xs[end], ys[b], xs[end + 1], ys[b + 1]}, washes, n) == mask) {
                end += 1;
            }
            if (!visit(Box{xs[a], ys[b], xs[end], ys[b + 1]}, mask)) return false;
            a = end;
        }
    }
    return true;
}

}  // namespace

int32_t gfx_ground_draw(const int32_t* cmd_i32, const float* cmd_f32, int32_t i, int32_t order_count,
                        int32_t rect_count, int32_t run_count) {
    SDL_Renderer* const renderer = gfx_renderer();
    if (renderer == nullptr || !gfx_software_grid(renderer)) return i;

    Tile tiles[kGroundTiles];
    int32_t tile_count = 0;
    int32_t j = i;
    for (; j < order_count; ++j) {
        const int32_t e = cmd_i32[gfx_order_i32(j)];
        if (e < 0 || e / GFX_ORDER_KIND_SCALE != ORDER_SPRITE_RUN || e % GFX_ORDER_KIND_SCALE >= run_count) break;
        const int32_t* const run = &cmd_i32[gfx_run_i32(e % GFX_ORDER_KIND_SCALE)];
        if (run[GFX_RUN_CLIP] != -1) return i;
        for (int32_t k = run[GFX_RUN_FIRST]; k < run[GFX_RUN_FIRST] + run[GFX_RUN_COUNT]; ++k) {
            if (tile_count == kGroundTiles) return i;
            const SpriteRecord* const sprite = gfx_sprite_for_instance(cmd_i32, k);
            if (sprite == nullptr || !sprite->opaque) return i;
            // The quad is written into the batch's first slot, which no
            // pending quad holds when the walk asks here.
            if (!gfx_sprite_quad(cmd_i32, cmd_f32, k, 0, sprite)) return i;
            const SDL_Vertex* const quad = gfx_batch_vertices();
            const GfxKeptPicture picture =
                gfx_sprite_target_picture(gfx_sprite_target_for(sprite, gfx_atlas_page(sprite->page)->texture, quad));
            if (picture.texture == nullptr || picture.blended) return i;
            Tile& tile = tiles[tile_count++];
            tile.picture = picture;
            if (!cut(quad[0].position.x, quad[0].position.y, static_cast<float>(picture.width),
                     static_cast<float>(picture.height), &tile.place)) {
                return i;
            }
        }
    }
    if (tile_count == 0) return i;

    const PresentationState* const p = gfx_presentation();
    const Box view{0, 0, p->logical_width, p->logical_height};
    Wash washes[kGroundWashes];
    int32_t wash_count = 0;
    int32_t end = j;
    for (; end < order_count && wash_count < kGroundWashes; ++end) {
        const int32_t e = cmd_i32[gfx_order_i32(end)];
        if (e < 0 || e / GFX_ORDER_KIND_SCALE != ORDER_RECT || e % GFX_ORDER_KIND_SCALE >= rect_count) break;
        const float* const f = &cmd_f32[gfx_rect_f32(e % GFX_ORDER_KIND_SCALE)];
        GfxFillPlace place{};
        // An opaque rectangle the batch may fill unblended, which sets the
        // unused byte of a pixel otherwise than a wash's blend.
        if (!(f[GFX_POOL_A] < 1.0f) ||
            !gfx_fill_target_place(f[GFX_RECT_X], f[GFX_RECT_Y], f[GFX_RECT_W], f[GFX_RECT_H], f[GFX_POOL_R],
                                   f[GFX_POOL_G], f[GFX_POOL_B], f[GFX_POOL_A], &place)) {
            break;
        }
        Wash w{place, Box{place.left, place.top, place.right, place.bottom}};
        w.colour.left = w.colour.top = w.colour.right = w.colour.bottom = 0;
        w.place = meet(w.place, view);
        if (empty(w.place) || !covered(w, tiles, tile_count)) break;
        washes[wash_count++] = w;
    }
    if (wash_count == 0) return i;

    // Every target first, so that nothing is drawn unless all of it is.
    bool ready = true;
    for (int32_t t = 0; t < tile_count && ready; ++t) {
        ready = parts(tiles[t], view, washes, wash_count, [&](const Box&, uint32_t mask) {
            return target_of(renderer, tiles[t], washes, mask) != nullptr;
        });
    }
    if (!ready) return i;

    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    GfxSoftCanvas canvas{};
    const bool soft = gfx_soft_canvas_open(renderer, &canvas);
    for (int32_t t = 0; t < tile_count; ++t) {
        const Tile& tile = tiles[t];
        parts(tile, view, washes, wash_count, [&](const Box& part, uint32_t mask) {
            const GroundTarget* const target = target_of(renderer, tile, washes, mask);
            const float w = static_cast<float>(part.right - part.left);
            const float h = static_cast<float>(part.bottom - part.top);
            const SDL_FRect source{static_cast<float>(part.left - tile.place.left),
                                   static_cast<float>(part.top - tile.place.top), w, h};
            const SDL_FRect dst{static_cast<float>(part.left), static_cast<float>(part.top), w, h};
            void* pixels = nullptr;
            int pitch = 0;
            if (soft && target->format == canvas.surface->format &&
                SDL_LockTexture(target->texture, nullptr, &pixels, &pitch)) {
                gfx_soft_copy(canvas, pixels, pitch, part.left - tile.place.left, part.top - tile.place.top, part.left,
                              part.top, part.right - part.left, part.bottom - part.top);
                SDL_UnlockTexture(target->texture);
            } else {
                SDL_SetTextureBlendMode(target->texture, SDL_BLENDMODE_NONE);
                SDL_RenderTexture(renderer, target->texture, &source, &dst);
            }
            gfx_view_area_rect(VIEW_AREA_BACKGROUND, dst.x, dst.y, w, h, false);
            g_ground.stats.copies += 1;
            return true;
        });
    }
    if (soft) gfx_soft_canvas_close(&canvas);
    g_ground.stats.folded += static_cast<uint64_t>(wash_count);
    return end;
}

void gfx_ground_targets_release() {
    for (GroundTarget& t : g_ground.targets) gfx_target_drop(&t, &g_ground.stats.live);
}

GfxGroundStats gfx_ground_stats() { return g_ground.stats; }
