// Sprite batching. Consecutive sprite runs and rectangles of the order list
// become textured quads, one SDL_RenderGeometry call per atlas page change
// (or per 2,048 quads); rectangles sample the page's white patch so that
// they ride in the sprites' batch instead of breaking it, except opaque ones
// on the pixel grid, which are filled unblended between batches.
//
// A renderer that shades every pixel of a quad (OpenGL; without a GPU that
// is Mesa's rasteriser on the processor) pays for what each pixel's shader
// does. There the quads that write their colour as it is (opaque sprites and
// rectangles, untinted) are drawn in batches of their own with blending off,
// and large rectangles are filled as plain rectangles rather than as quads
// sampling the white patch: the same pixels, without reading the target back
// or sampling a texture for them.
#include "gfx/drawing/sprite_batch.h"

#include <cmath>
#include <cstring>

#include "gfx/sprites/atlas.h"
#include "gfx/targets/fill_targets.h"
#include "gfx/primitives/clip_stack.h"
#include "gfx/primitives/render_grid.h"
#include "gfx/primitives/shape_draw.h"
#include "gfx/targets/ground_targets.h"
#include "gfx/targets/mirrored_targets.h"
#include "gfx/device/gfx_state.h"
#include "gfx/contract/render_contract.h"
#include "gfx/sprites/sprite_rebake.h"
#include "gfx/targets/sprite_targets.h"
#include "gfx/targets/text_targets.h"
#include "gfx/targets/turned_targets.h"
#include "gfx/primitives/view_areas.h"
#include "gfx/primitives/soft_blend.h"
#include "host/base/log.h"

namespace {

constexpr int32_t kIndices = GFX_BATCH_QUADS * 6;

struct BatchState {
    int32_t indices[kIndices];
    int32_t indices_built;
    int32_t unblended;  // 1: the quads pending are drawn with blending off
    GfxBatchStats stats;
};

BatchState g_batch;

void build_indices() {
    if (g_batch.indices_built) return;
    for (int32_t q = 0; q < GFX_BATCH_QUADS; ++q) {
        int32_t* const i = &g_batch.indices[q * 6];
        i[0] = 4 * q;
        i[1] = 4 * q + 1;
        i[2] = 4 * q + 2;
        i[3] = 4 * q;
        i[4] = 4 * q + 2;
        i[5] = 4 * q + 3;
    }
    g_batch.indices_built = 1;
}

void flush(int32_t page, int32_t* n) {
    build_indices();
    SDL_Renderer* const renderer = gfx_renderer();
    SDL_Texture* const texture = gfx_page_texture(page);
    if (renderer != nullptr && texture != nullptr && *n > 0) {
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        SDL_SetTextureBlendMode(texture, g_batch.unblended ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(renderer, texture, gfx_batch_slots(), 4 * *n, g_batch.indices, 6 * *n);
        for (int32_t q = 0; q < *n; ++q) {
            const SDL_Vertex* const v = &gfx_batch_slots()[4 * q];
            const SDL_FPoint corners[4] = {v[0].position, v[1].position, v[2].position, v[3].position};
            const SDL_FColor& c = v[0].color;
            gfx_view_area_quad(VIEW_AREA_BATCH, corners,
                               !g_batch.unblended && !(c.r == 1.0f && c.g == 1.0f && c.b == 1.0f && c.a == 1.0f));
        }
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        g_batch.stats.geometry_calls += 1;
        g_batch.stats.quads += static_cast<uint64_t>(*n);
    }
    *n = 0;
}

void rect_quad(const float* cmd_f32, int32_t j, int32_t slot, int32_t page) {
    const float* const f = &cmd_f32[gfx_rect_f32(j)];
    const AtlasPage* const p = gfx_atlas_page(page);
    const float u = (static_cast<float>(p->white_x) + 0.5f) / static_cast<float>(p->width);
    const float v = (static_cast<float>(p->white_y) + 0.5f) / static_cast<float>(p->height);
    const SDL_FColor colour{f[GFX_POOL_R], f[GFX_POOL_G], f[GFX_POOL_B], f[GFX_POOL_A]};
    const float x = f[GFX_RECT_X];
    const float y = f[GFX_RECT_Y];
    const float w = f[GFX_RECT_W];
    const float h = f[GFX_RECT_H];
    const SDL_FPoint corners[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    SDL_Vertex* const vx = &gfx_batch_slots()[slot * 4];
    for (int32_t c = 0; c < 4; ++c) vx[c] = SDL_Vertex{corners[c], colour, SDL_FPoint{u, v}};
}

// An opaque rectangle, its colour in 0..1 and its size positive: the white
// patch's texel times an opaque colour is the colour itself, and blending it
// writes it as it is, so such a rectangle is filled unblended, outside the
// batch. The software renderer fills a quad of one texel's colour as a
// blended rectangle; the unblended fill writes the same pixels at the cost of
// a plain fill. The colour is handed over as the same floats.
// A batch of several quads is drawn as triangles, which cover the same
// pixels as a filled rectangle only where every edge lies on the pixel grid:
// so the rectangle must be whole logical units on a picture drawn one unit
// to a pixel.
bool fills_opaque(const float* f) {
    const auto unit = [](float c) { return c >= 0.0f && c <= 1.0f; };
    return f[GFX_POOL_A] == 1.0f && unit(f[GFX_POOL_R]) && unit(f[GFX_POOL_G]) && unit(f[GFX_POOL_B]) &&
           gfx_whole_unit(f[GFX_RECT_X]) && gfx_whole_unit(f[GFX_RECT_Y]) && gfx_whole_unit(f[GFX_RECT_W]) &&
           gfx_whole_unit(f[GFX_RECT_H]) && f[GFX_RECT_W] > 0.0f && f[GFX_RECT_H] > 0.0f;
}

void fill_opaque(const float* f) {
    SDL_Renderer* const renderer = gfx_renderer();
    if (renderer == nullptr) return;
    SDL_SetRenderDrawColorFloat(renderer, f[GFX_POOL_R], f[GFX_POOL_G], f[GFX_POOL_B], 1.0f);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    const SDL_FRect rect{f[GFX_RECT_X], f[GFX_RECT_Y], f[GFX_RECT_W], f[GFX_RECT_H]};
    SDL_RenderFillRect(renderer, &rect);
    gfx_view_area_rect(VIEW_AREA_OPAQUE_FILL, rect.x, rect.y, rect.w, rect.h, false);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}

// Whether a quad of the colour writes it as it is: opaque, each channel
// within 0..1, on texels that are all opaque. Blending such a quad over
// anything gives its own colour, so it is drawn the same with blending off.
bool writes_as_is(const SDL_FColor& c) {
    const auto unit = [](float v) { return v >= 0.0f && v <= 1.0f; };
    return c.a == 1.0f && unit(c.r) && unit(c.g) && unit(c.b);
}

// The next quad joins a batch drawn blended or one drawn with blending off;
// a change of kind draws the quads pending first, in their order.
void join_batch(bool unblended, int32_t page, int32_t* n) {
    const int32_t want = unblended ? 1 : 0;
    if (g_batch.unblended == want) return;
    if (*n > 0 && page >= 0) flush(page, n);
    g_batch.unblended = want;
}

// The least area of a rectangle filled plain on a shading renderer.
constexpr int32_t kPlainFillArea = 65536;

// On a shading renderer, a large rectangle filled as a plain rectangle, in
// its place after the quads pending before it. Its corners are those of
// the quad it would have been, and its colour the same floats: the white
// patch's texel times that colour is the colour itself.
bool fills_plain(const float* f, int32_t page, int32_t* n) {
    const float w = f[GFX_RECT_W];
    const float h = f[GFX_RECT_H];
    if (!std::isfinite(f[GFX_RECT_X]) || !std::isfinite(f[GFX_RECT_Y]) || !std::isfinite(w) || !std::isfinite(h) ||
        !(w > 0.0f && h > 0.0f) || static_cast<double>(w) * h < kPlainFillArea) {
        return false;
    }
    SDL_Renderer* const renderer = gfx_renderer();
    if (renderer == nullptr) return false;
    if (*n > 0 && page >= 0) flush(page, n);
    const SDL_FColor colour{f[GFX_POOL_R], f[GFX_POOL_G], f[GFX_POOL_B], f[GFX_POOL_A]};
    SDL_SetRenderDrawColorFloat(renderer, colour.r, colour.g, colour.b, colour.a);
    SDL_SetRenderDrawBlendMode(renderer, writes_as_is(colour) ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    const SDL_FRect rect{f[GFX_RECT_X], f[GFX_RECT_Y], w, h};
    SDL_RenderFillRect(renderer, &rect);
    gfx_view_area_rect(writes_as_is(colour) ? VIEW_AREA_OPAQUE_FILL : VIEW_AREA_BLENDED_FILL, rect.x, rect.y, w, h,
                       false);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    return true;
}

// A rectangle blended into the view by the drawer itself (translucent, or
// opaque off the pixel grid: gfx/fill_targets.h), after the quads pending
// before it; false when it is to be batched.
bool fills_from_target(const float* f, int32_t page, int32_t* n) {
    const float x = f[GFX_RECT_X];
    const float y = f[GFX_RECT_Y];
    const float w = f[GFX_RECT_W];
    const float h = f[GFX_RECT_H];
    const float a = f[GFX_POOL_A];
    if (!(a > 0.0f && a <= 1.0f)) return false;
    if (*n > 0 && page >= 0) flush(page, n);
    return gfx_fill_target_draw(x, y, w, h, f[GFX_POOL_R], f[GFX_POOL_G], f[GFX_POOL_B], f[GFX_POOL_A]) != 0;
}

// The page a rectangle with no current page joins: that of the next run's
// first instance within the look-ahead, else the fallback's. -1: none.
int32_t look_ahead_page(const int32_t* cmd_i32, int32_t i, int32_t order_count, int32_t run_count) {
    const SpriteRecord* chosen = nullptr;
    bool decided = false;
    for (int32_t j = i + 1; j <= i + GFX_BATCH_LOOK_AHEAD && j < order_count; ++j) {
        const int32_t e = cmd_i32[gfx_order_i32(j)];
        if (e < 0) break;
        const int32_t kind = e / GFX_ORDER_KIND_SCALE;
        const int32_t index = e % GFX_ORDER_KIND_SCALE;
        if (kind == ORDER_RECT) continue;
        if (kind != ORDER_SPRITE_RUN || index >= run_count) break;
        const int32_t* const run = &cmd_i32[gfx_run_i32(index)];
        if (run[GFX_RUN_COUNT] <= 0) continue;
        chosen = gfx_sprite_for_instance(cmd_i32, run[GFX_RUN_FIRST]);
        decided = true;
        break;
    }
    if (!decided) chosen = gfx_fallback_sprite();
    return chosen != nullptr ? chosen->page : -1;
}

}  // namespace

GfxBatchStats* gfx_batch_stats() { return &g_batch.stats; }

int32_t gfx_draw_batch(const int32_t* cmd_i32, const float* cmd_f32, int32_t i, int32_t order_count,
                       int32_t rect_count, int32_t run_count) {
    int32_t n = 0;
    int32_t page = -1;
    SDL_Renderer* const renderer = gfx_renderer();
    const bool grid = renderer != nullptr && gfx_unit_is_pixel(renderer);
    const bool shading = renderer != nullptr && !gfx_renderer_is_software(renderer);
    gfx_hold_software_grid(grid && !shading ? 1 : 0);
    gfx_soft_canvas_hold(true);
    g_batch.unblended = 0;
    for (; i < order_count; ++i) {
        const int32_t e = cmd_i32[gfx_order_i32(i)];
        if (e < 0) break;
        const int32_t kind = e / GFX_ORDER_KIND_SCALE;
        const int32_t index = e % GFX_ORDER_KIND_SCALE;
        if (kind == ORDER_RECT) {
            if (index < rect_count) {
                const int32_t target = page >= 0 ? page : look_ahead_page(cmd_i32, i, order_count, run_count);
                if (target < 0 || gfx_page_texture(target) == nullptr) {
                    const float* const f = &cmd_f32[gfx_rect_f32(index)];
                    gfx_fill_rect(f[GFX_RECT_X], f[GFX_RECT_Y], f[GFX_RECT_W], f[GFX_RECT_H], f[GFX_POOL_R],
                                  f[GFX_POOL_G], f[GFX_POOL_B], f[GFX_POOL_A]);
                } else if (grid && fills_opaque(&cmd_f32[gfx_rect_f32(index)])) {
                    if (n > 0 && page >= 0) flush(page, &n);
                    page = target;
                    fill_opaque(&cmd_f32[gfx_rect_f32(index)]);
                } else if (grid && !shading && fills_from_target(&cmd_f32[gfx_rect_f32(index)], page, &n)) {
                    page = target;
                } else if (shading && fills_plain(&cmd_f32[gfx_rect_f32(index)], page, &n)) {
                    page = target;
                } else {
                    if (shading) {
                        const float* const f = &cmd_f32[gfx_rect_f32(index)];
                        join_batch(writes_as_is(SDL_FColor{f[GFX_POOL_R], f[GFX_POOL_G], f[GFX_POOL_B], f[GFX_POOL_A]}),
                                   page, &n);
                    }
                    page = target;
                    rect_quad(cmd_f32, index, n, page);
                    n += 1;
                }
            }
        } else if (kind == ORDER_SPRITE_RUN) {
            // The view's ground and the washes over it, folded together,
            // where they begin a stretch of their own.
            if (grid && !shading && n == 0 && index < run_count) {
                const int32_t after = gfx_ground_draw(cmd_i32, cmd_f32, i, order_count, rect_count, run_count);
                if (after > i) {
                    i = after - 1;
                    page = -1;
                    continue;
                }
            }
            if (index < run_count) {
                const int32_t* const run = &cmd_i32[gfx_run_i32(index)];
                const int32_t clip = run[GFX_RUN_CLIP];
                if (clip != -1) {
                    if (n > 0 && page >= 0) flush(page, &n);
                    gfx_apply_run_clip(cmd_f32, clip);
                    page = -1;
                }
                const int32_t first = run[GFX_RUN_FIRST];
                const int32_t count = run[GFX_RUN_COUNT];
                for (int32_t k = first; k < first + count; ++k) {
                    const SpriteRecord* const sprite = gfx_sprite_for_instance(cmd_i32, k);
                    if (sprite == nullptr) continue;
                    if (page >= 0 && sprite->page != page) flush(page, &n);
                    if (shading) {
                        const int32_t colour = cmd_i32[gfx_instance_i32(k) + GFX_INSTANCE_COLOUR];
                        join_batch(sprite->opaque != 0 && static_cast<uint32_t>(colour) == 0xFFFFFFFFu, page, &n);
                    }
                    page = sprite->page;
                    if (!gfx_sprite_quad(cmd_i32, cmd_f32, k, n, sprite)) continue;
                    const SDL_Vertex* const quad = &gfx_batch_slots()[n * 4];
                    const SpriteTarget* const kept = grid ? gfx_sprite_target_for(sprite, gfx_page_texture(page), quad)
                                                          : nullptr;
                    if (kept != nullptr) {
                        // In its place in the painter's order: after the
                        // quads before it, before those after it.
                        SDL_Vertex copy[4];
                        memcpy(copy, quad, sizeof copy);
                        flush(page, &n);
                        gfx_sprite_target_copy(kept, copy);
                        continue;
                    }
                    const TurnedTarget* const turned =
                        grid ? gfx_turned_target_for(sprite, gfx_page_texture(page), quad) : nullptr;
                    if (turned != nullptr) {
                        SDL_Vertex copy[4];
                        memcpy(copy, quad, sizeof copy);
                        flush(page, &n);
                        gfx_turned_target_copy(turned, copy);
                        continue;
                    }
                    const MirroredTarget* const mirrored =
                        grid ? gfx_mirrored_target_for(sprite, gfx_page_texture(page), quad) : nullptr;
                    if (mirrored != nullptr) {
                        SDL_Vertex copy[4];
                        memcpy(copy, quad, sizeof copy);
                        flush(page, &n);
                        gfx_mirrored_target_copy(mirrored, copy);
                        continue;
                    }
                    n += 1;
                    if (n == GFX_BATCH_QUADS) flush(page, &n);
                }
                if (clip != -1) {
                    flush(page, &n);
                    gfx_restore_stack_clip();
                    page = -1;
                }
            }
        } else {
            break;
        }
        if (n == GFX_BATCH_QUADS) flush(page, &n);
    }
    flush(page, &n);
    g_batch.unblended = 0;
    gfx_hold_software_grid(-1);
    gfx_soft_canvas_hold(false);
    return i;
}

void gfx_draw_sprite_immediate(int32_t handle, float x, float y, float w, float h, float rotation,
                               int32_t colour, float source_x, float source_y, float source_w,
                               float source_h, float origin_x, float origin_y, float scale_x,
                               float scale_y) {
    SpriteRecord* r = gfx_live_sprite(handle);
    if (r == nullptr) r = gfx_fallback_sprite();
    if (r == nullptr) return;
    if (!(w > 0.0f) || !(h > 0.0f) || scale_x == 0.0f || scale_y == 0.0f) return;
    if (r->path != nullptr) {
        gfx_raise_sampling_multiplier(r, gfx_sampling_need(r, w, h, source_w, source_h, scale_x, scale_y));
    }
    if (!gfx_rebake_dirty_sprite(r, gfx_sampling_frame() + 1)) r = gfx_fallback_sprite();
    if (r == nullptr) return;
    const GfxState* const g = gfx_state();
    if (!gfx_sprite_generations_current(r)) {
        log_info("Kavrin renderer rejected stale sprite: handle=%d path=%s logical=%dx%d raster=%dx%d backend=%s "
                 "surface_generation=%u resource_surface_generation=%u renderer_generation=%u "
                 "resource_renderer_generation=%u",
                 handle, r->path != nullptr ? r->path : "<fallback>", r->logical_width, r->logical_height,
                 r->raster_width, r->raster_height, "sdl", g->surface_generation, r->surface_generation,
                 g->renderer_generation, r->renderer_generation);
        return;
    }
    GfxSourceRect m{};
    if (!gfx_map_source_rect(source_x, source_y, source_w, source_h, static_cast<float>(r->logical_width),
                             static_cast<float>(r->logical_height), static_cast<float>(r->raster_width),
                             static_cast<float>(r->raster_height), &m)) {
        return;
    }
    SDL_Renderer* const renderer = gfx_renderer();
    if (renderer == nullptr || r->texture == nullptr) return;
    const float dw = std::fabs(w * scale_x);
    const float dh = std::fabs(h * scale_y);
    const float pivot_x = std::fabs(origin_x * scale_x);
    const float pivot_y = std::fabs(origin_y * scale_y);
    const SDL_FRect dst{x + origin_x - pivot_x, y + origin_y - pivot_y, dw, dh};
    const SDL_FRect src{static_cast<float>(r->image_x) + m.x, static_cast<float>(r->image_y) + m.y, m.w, m.h};
    const SDL_FPoint centre{pivot_x, pivot_y};
    const uint32_t c = static_cast<uint32_t>(colour);
    SDL_SetTextureColorMod(r->texture, (c >> 24) & 0xFF, (c >> 16) & 0xFF, (c >> 8) & 0xFF);
    SDL_SetTextureAlphaMod(r->texture, c & 0xFF);
    int flip = SDL_FLIP_NONE;
    if (scale_x < 0.0f) flip |= SDL_FLIP_HORIZONTAL;
    if (scale_y < 0.0f) flip |= SDL_FLIP_VERTICAL;
    SDL_RenderTextureRotated(renderer, r->texture, &src, &dst, rotation, &centre, static_cast<SDL_FlipMode>(flip));
    gfx_view_area_rect(VIEW_AREA_BATCH, dst.x, dst.y, dst.w, dst.h, c != 0xFFFFFFFFu);
}

void gfx_draw_state_clear() {
    // Targets are textures of the renderer: gone with it, or emptied by a
    // reset.
    gfx_sprite_targets_release();
    gfx_text_targets_release();
    gfx_turned_targets_release();
    gfx_mirrored_targets_release();
    gfx_ground_targets_release();
    memset(gfx_batch_slots(), 0, sizeof(SDL_Vertex) * GFX_BATCH_QUADS * 4);
    gfx_fallback_sprite_reset();
}
