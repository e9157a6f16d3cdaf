// Loads and releases on the sprite table (gfx/sprites/sprite_table.h):
// reference counts and generations behind SpriteHandles, reuse, the
// fallback record and the marking of records to be baked again.
//
// A handle names one lifetime of one record: every final release advances
// the record's 11-bit generation, so handles of earlier lifetimes fail the
// live test; after 2,048 lifetimes the record is retired rather than let a
// generation come round again.
#include "gfx/sprites/sprites.h"

#include <cstdlib>
#include <cstring>

#include "gfx/admission/asset_paths.h"
#include "gfx/sprites/atlas.h"
#include "gfx/device/gfx_state.h"
#include "gfx/sprites/sprite_bake.h"
#include "gfx/sprites/sprite_prefetch.h"
#include "gfx/sprites/sprite_rebake.h"
#include "host/base/log.h"

namespace {

// Lives outside the table, so it has no handle and gfx_sprite_index_of gives -1 for it. Its in_use
// flag says whether it has been built.
SpriteRecord g_fallback;

// A record back to free, keeping its generation and retirement.
void clear_record(SpriteRecord* r) {
    // The generation has to outlast the wipe: starting again from 0 would let handles of earlier
    // lifetimes match a new sprite.
    const uint32_t generation = r->generation;
    const int32_t retired = r->retired;
    memset(r, 0, sizeof *r);
    r->generation = generation;
    r->retired = retired;
    r->page = -1;
}

// Takes the lowest free slot. A retired slot is passed over for good, so the table can be full
// with fewer live sprites than its capacity.
int32_t find_free_record() {
    for (int32_t i = 0; i < gfx_sprite_capacity(); ++i) {
        const SpriteRecord& r = *gfx_sprite_record(i);
        if (!r.in_use && !r.retired) return i;
    }
    return -1;
}

char* copy_text(const char* s) {
    const size_t n = strlen(s) + 1;
    char* const copy = static_cast<char*>(malloc(n));
    if (copy != nullptr) memcpy(copy, s, n);
    return copy;
}

}  // namespace

// Looks first for a record with the same resolved path and logical size, then for a free slot, and
// grows the table last. The new sprite is counted as live once its bake has worked.
int32_t gfx_load_sprite(const char* path, int32_t width, int32_t height) {
    const GfxState* const g = gfx_state();
    if (path == nullptr || path[0] == '\0' || g->window == nullptr || g->renderer == nullptr) return 0;
    if (width <= 0 || height <= 0) return 0;
    char resolved[GFX_ASSET_PATH_MAX];
    if (!gfx_resolve_asset_path(path, resolved, sizeof resolved)) {
        log_info("gfx_load_sprite: could not resolve %s", path);
        return 0;
    }
    for (int32_t i = 0; i < gfx_sprite_capacity(); ++i) {
        SpriteRecord* const r = gfx_sprite_record(i);
        // The logical size is part of the match, so one file loaded at 32x32 and at 64x64 takes
        // two records, each with its own raster.
        if (!r->in_use || r->path == nullptr || r->logical_width != width || r->logical_height != height) continue;
        if (strcmp(r->path, resolved) != 0) continue;
        const int32_t was_dirty = r->dirty;
        const int32_t rw = gfx_sprite_raster_size(width, r->sampling_multiplier);
        const int32_t rh = gfx_sprite_raster_size(height, r->sampling_multiplier);
        // The raster size wanted now may differ from the baked one, for instance after a density
        // change. The shared record is then baked again before another reference is given out.
        if (rw != r->raster_width || rh != r->raster_height) r->dirty = 1;
        if (r->dirty && !gfx_bake_sprite(r, r->path, width, height)) {
            // A failed bake gives the caller no reference and puts the dirty flag back as it was,
            // so this attempt leaves no extra re-bake request for the existing holders.
            r->dirty = was_dirty;
            return 0;
        }
        // Refuses the load instead of overflowing the count, which would break the last-reference
        // test in gfx_release_sprite.
        if (r->ref_count == INT32_MAX) return 0;
        r->ref_count += 1;
        return gfx_sprite_handle(i);
    }
    if (!gfx_reserve_sprites(1)) {
        log_info("gfx_load_sprite: sprite table allocation failed for %s", resolved);
        return 0;
    }
    int32_t index = find_free_record();
    if (index < 0) {
        // Asking for one more record lets the reserve step choose the real growth. Records may
        // move here, so the search result is kept as an index and the pointer is fetched
        // afterwards.
        if (gfx_sprite_capacity() < INT32_MAX && gfx_reserve_sprites(gfx_sprite_capacity() + 1)) index = find_free_record();
        if (index < 0) {
            log_info("gfx_load_sprite: sprite table full for %s sprites=%d capacity=%d limit=%d", resolved,
                     gfx_sprite_live_count(), gfx_sprite_capacity(), gfx_sprite_configured_limit());
            return 0;
        }
    }
    SpriteRecord* const r = gfx_sprite_record(index);
    clear_record(r);
    r->path = copy_text(resolved);
    // in_use is still 0 at this point, so returning leaves the slot free for the next load.
    if (r->path == nullptr) return 0;
    r->in_use = 1;
    r->sampling_multiplier = 1.0;
    r->ref_count = 1;
    // A decode started when the game named the file is taken when it is
    // the one this bake asks; the bake checks it as its own.
    r->decode = gfx_take_prefetched_sprite(resolved, gfx_sprite_raster_size(width, 1.0),
                                           gfx_sprite_raster_size(height, 1.0));
    if (!gfx_bake_sprite(r, r->path, width, height)) {
        log_info("gfx_load_sprite: failed path=%s resolved=%s", path, resolved);
        // The decode and the path go before clear_record, which would wipe the pointers to them.
        // The generation stays as it is because no handle of this lifetime was given out.
        gfx_drop_sprite_decode(r);
        free(r->path);
        clear_record(r);
        return 0;
    }
    gfx_sprite_count_live(1);
    const int32_t handle = gfx_sprite_handle(index);
    if (gfx_sprite_logging()) {
        log_info("gfx_load_sprite: %s (%dx%d) -> handle=%d raster=%dx%d backend=%s page=%d pages=%d sprites=%d/%d",
                 resolved, width, height, handle, r->raster_width, r->raster_height, "sdl", r->page, 0,
                 gfx_sprite_live_count(), gfx_sprite_capacity());
    }
    return handle;
}

void gfx_release_sprite(int32_t handle) {
    SpriteRecord* const r = gfx_sprite_from_handle(handle);
    if (r == nullptr) return;
    // With two or more references only the count changes, and the handle stays valid for the other
    // holders. The last reference goes on to free the slot.
    if (r->ref_count >= 2) {
        r->ref_count -= 1;
        return;
    }
    const AtlasPage* const page =
        r->page >= 0 && r->page < gfx_atlas_page_count() ? gfx_atlas_page(r->page) : nullptr;
    // The place is given back only if the page still has the texture this record was baked into.
    // After an atlas reset the same page index may belong to a new page, where freeing the
    // rectangle would release another sprite's space.
    if (r->texture != nullptr && page != nullptr && page->texture == r->texture) {
        gfx_atlas_free(r->page, r->padded_x, r->padded_y, r->padded_width, r->padded_height);
    }
    gfx_drop_sprite_decode(r);
    free(r->path);
    const uint32_t generation = r->generation;
    memset(r, 0, sizeof *r);
    // Generation 2046 moves on to 2047 and the slot stays usable. At 2047 the next value wraps to
    // 0, which the slot's first handles carried, so the slot is retired instead.
    r->retired = (generation & GFX_SPRITE_GENERATION_MASK) == GFX_SPRITE_GENERATION_MASK ? 1 : 0;
    r->generation = (generation + 1) & GFX_SPRITE_GENERATION_MASK;
    r->page = -1;
    gfx_sprite_count_live(-1);
}

SpriteRecord* gfx_fallback_sprite() {
    if (g_fallback.in_use) return &g_fallback;
    const GfxState* const g = gfx_state();
    if (g->window == nullptr || g->renderer == nullptr) return nullptr;
    const int32_t side = gfx_atlas_page_size();
    if (side <= 0) return nullptr;
    int32_t page = -1;
    for (int32_t i = 0; i < gfx_atlas_page_count(); ++i) {
        const AtlasPage* const p = gfx_atlas_page(i);
        // A shared page is reused when there is one; a dedicated page is passed over, and a new
        // shared page is made only when the search finds none.
        if (p->texture != nullptr && !p->dedicated) {
            page = i;
            break;
        }
    }
    if (page < 0) page = gfx_atlas_new_page(side, side, 0);
    if (page < 0) return nullptr;
    const AtlasPage* const p = gfx_atlas_page(page);
    clear_record(&g_fallback);
    g_fallback.raster_width = 2;
    g_fallback.raster_height = 2;
    g_fallback.logical_width = 2;
    g_fallback.logical_height = 2;
    g_fallback.sampling_multiplier = 1.0;
    g_fallback.page = page;
    g_fallback.image_x = p->checker_x;
    g_fallback.image_y = p->checker_y;
    // Texture coordinates are fractions of the page: a checker at x = 10 on a page 1024 wide spans
    // 10/1024 to 12/1024.
    g_fallback.uv_left = static_cast<float>(p->checker_x) / static_cast<float>(p->width);
    g_fallback.uv_top = static_cast<float>(p->checker_y) / static_cast<float>(p->height);
    g_fallback.uv_right = static_cast<float>(p->checker_x + 2) / static_cast<float>(p->width);
    g_fallback.uv_bottom = static_cast<float>(p->checker_y + 2) / static_cast<float>(p->height);
    g_fallback.texture = p->texture;
    g_fallback.in_use = 1;
    g_fallback.surface_generation = g->surface_generation;
    g_fallback.renderer_generation = g->renderer_generation;
    return &g_fallback;
}

void gfx_fallback_sprite_reset() {
    memset(&g_fallback, 0, sizeof g_fallback);
    g_fallback.page = -1;
}

void gfx_sprites_mark_dirty() {
    for (int32_t i = 0; i < gfx_sprite_capacity(); ++i) {
        SpriteRecord* const r = gfx_sprite_record(i);
        // The fallback is outside this walk, and its 2x2 raster does not depend on density.
        // Marking finishes before the first decode starts.
        if (r->in_use && r->logical_width > 0 && r->logical_height > 0) r->dirty = 1;
    }
    // Their decodes start now, side by side; each re-bake takes its own.
    for (int32_t i = 0; i < gfx_sprite_capacity(); ++i) {
        SpriteRecord* const r = gfx_sprite_record(i);
        if (r->in_use && r->dirty) gfx_rebake_start_decode(r);
    }
}

void gfx_sprites_take_decoded() {
    for (int32_t i = 0; i < gfx_sprite_capacity(); ++i) gfx_rebake_decoded_sprite(gfx_sprite_record(i));
}

void gfx_sprites_invalidate() {
    gfx_atlas_reset();
    for (int32_t i = 0; i < gfx_sprite_capacity(); ++i) {
        SpriteRecord* const r = gfx_sprite_record(i);
        if (!r->in_use) continue;
        // With no texture, a later final release skips gfx_atlas_free, since the record's
        // rectangle belonged to a page that is gone.
        r->texture = nullptr;
        r->dirty = 1;
    }
    gfx_fallback_sprite_reset();
}

int32_t gfx_sprites_restore(const char* reason_name) {
    const GfxState* const g = gfx_state();
    int32_t ok = 1;
    for (int32_t i = 0; i < gfx_sprite_capacity(); ++i) {
        SpriteRecord* const r = gfx_sprite_record(i);
        // Decodes are started for the whole table before the first bake, so later files can be
        // decoding while earlier ones are baked.
        if (r->in_use && r->path != nullptr) gfx_start_sprite_decode(r);
    }
    for (int32_t i = 0; i < gfx_sprite_capacity(); ++i) {
        SpriteRecord* const r = gfx_sprite_record(i);
        if (!r->in_use || r->path == nullptr) continue;
        if (gfx_bake_sprite(r, r->path, r->logical_width, r->logical_height)) continue;
        // A failed sprite stays in use with its handle and references intact; the result becomes 0
        // and the walk goes on to the next record.
        ok = 0;
        log_info("Kavrin renderer restore failed: stage=sprite handle=%d path=%s logical=%dx%d raster=%dx%d "
                 "backend=%s surface_generation=%u renderer_generation=%u reason=%s failure=texture_rebuild_failed",
                 gfx_sprite_handle(i), r->path, r->logical_width, r->logical_height, r->raster_width,
                 r->raster_height, "sdl", g->surface_generation, g->renderer_generation, reason_name);
    }
    if (gfx_fallback_sprite() == nullptr) {
        ok = 0;
        log_info("Kavrin renderer restore failed: stage=fallback handle=0 path=<procedural> logical=2x2 raster=2x2 "
                 "backend=%s surface_generation=%u renderer_generation=%u reason=%s failure=texture_rebuild_failed",
                 "sdl", g->surface_generation, g->renderer_generation, reason_name);
    }
    return ok;
}

void gfx_sprites_release_all() {
    gfx_drop_prefetched_sprites();
    for (int32_t i = 0; i < gfx_sprite_capacity(); ++i) {
        // Decodes and paths are reached through the records, so they are freed before the table's
        // storage. Free slots need no test for their path, as free accepts null.
        gfx_drop_sprite_decode(gfx_sprite_record(i));
        free(gfx_sprite_record(i)->path);
    }
    gfx_sprite_table_release();
    gfx_sprite_limits_forget();
}
