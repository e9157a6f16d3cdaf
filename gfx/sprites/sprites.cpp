// The sprite table: records with reference counts and generations behind
// SpriteHandles, loading and reuse, release, the fallback record and the
// marking of records to be baked again.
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
#include "gfx/admission/env_integer.h"
#include "host/log.h"

namespace {

constexpr int32_t kMaxRecords = GFX_SPRITE_MAX_INDEX + 1;  // 1,048,575
constexpr int32_t kMaxConfiguredSprites = 1073741823;
constexpr int32_t kFirstCapacity = 256;

struct SpriteTable {
    SpriteRecord* records;  // null until the first load
    int32_t capacity;       // records allocated
    int32_t live;           // records in use
    int32_t limit_read;     // KAVRIN_GFX_MAX_SPRITES read
    int32_t limit;          // as configured (0: unset)
};

SpriteTable g_table;
SpriteRecord g_fallback;

int32_t configured_limit() {
    if (!g_table.limit_read) {
        g_table.limit_read = 1;
        g_table.limit = static_cast<int32_t>(gfx_env_integer("KAVRIN_GFX_MAX_SPRITES", 0, 0, kMaxConfiguredSprites));
    }
    return g_table.limit;
}

int32_t effective_limit() {
    const int32_t v = configured_limit();
    return v == 0 || v > kMaxRecords ? kMaxRecords : v;
}

// A record back to free, keeping its generation and retirement.
void clear_record(SpriteRecord* r) {
    const uint32_t generation = r->generation;
    const int32_t retired = r->retired;
    memset(r, 0, sizeof *r);
    r->generation = generation;
    r->retired = retired;
    r->page = -1;
}

int32_t find_free_record() {
    for (int32_t i = 0; i < g_table.capacity; ++i) {
        const SpriteRecord& r = g_table.records[i];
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

int32_t gfx_sprite_handle(int32_t index) {
    if (index < 0 || index > GFX_SPRITE_MAX_INDEX) return 0;
    const SpriteRecord* const r = index < g_table.capacity ? &g_table.records[index] : nullptr;
    const uint32_t generation = r != nullptr ? r->generation : 0;
    return (index + 1) | static_cast<int32_t>((generation & GFX_SPRITE_GENERATION_MASK) << GFX_SPRITE_GENERATION_SHIFT);
}

SpriteRecord* gfx_sprite_from_handle(int32_t handle) {
    if (handle <= 0) return nullptr;
    const int32_t i = handle & GFX_SPRITE_INDEX_MASK;
    if (i == 0 || i - 1 >= g_table.capacity || g_table.records == nullptr) return nullptr;
    SpriteRecord* const r = &g_table.records[i - 1];
    if (!r->in_use) return nullptr;
    if (static_cast<uint32_t>(handle >> GFX_SPRITE_GENERATION_SHIFT) != r->generation) return nullptr;
    return r;
}

SpriteRecord* gfx_sprite_record(int32_t index) {
    if (index < 0 || index >= g_table.capacity) return nullptr;
    return &g_table.records[index];
}

int32_t gfx_sprite_capacity() { return g_table.capacity; }
int32_t gfx_sprite_live_count() { return g_table.live; }

int32_t gfx_sprite_index_of(const SpriteRecord* record) {
    if (record == nullptr || g_table.records == nullptr) return -1;
    if (record < g_table.records || record >= g_table.records + g_table.capacity) return -1;
    return static_cast<int32_t>(record - g_table.records);
}

int32_t gfx_sprite_table_limit() { return effective_limit(); }

int32_t gfx_reserve_sprites(int32_t n) {
    if (g_table.capacity >= n) return 1;
    const int32_t limit = effective_limit();
    if (n > limit) return 0;
    int64_t capacity = g_table.capacity > 0 ? g_table.capacity : (limit < kFirstCapacity ? limit : kFirstCapacity);
    while (capacity < n) capacity = capacity > limit / 2 ? limit : capacity * 2;
    void* const grown = realloc(g_table.records, static_cast<size_t>(capacity) * sizeof(SpriteRecord));
    if (grown == nullptr) return 0;
    g_table.records = static_cast<SpriteRecord*>(grown);
    for (int64_t i = g_table.capacity; i < capacity; ++i) {
        memset(&g_table.records[i], 0, sizeof(SpriteRecord));
        g_table.records[i].page = -1;
    }
    g_table.capacity = static_cast<int32_t>(capacity);
    return 1;
}

int32_t gfx_load_sprite(const char* path, int32_t width, int32_t height) {
    const GfxState* const g = gfx_state();
    if (path == nullptr || path[0] == '\0' || g->window == nullptr || g->renderer == nullptr) return 0;
    if (width <= 0 || height <= 0) return 0;
    char resolved[GFX_ASSET_PATH_MAX];
    if (!gfx_resolve_asset_path(path, resolved, sizeof resolved)) {
        log_info("gfx_load_sprite: could not resolve %s", path);
        return 0;
    }
    for (int32_t i = 0; i < g_table.capacity; ++i) {
        SpriteRecord* const r = &g_table.records[i];
        if (!r->in_use || r->path == nullptr || r->logical_width != width || r->logical_height != height) continue;
        if (strcmp(r->path, resolved) != 0) continue;
        const int32_t was_dirty = r->dirty;
        const int32_t rw = gfx_sprite_raster_size(width, r->sampling_multiplier);
        const int32_t rh = gfx_sprite_raster_size(height, r->sampling_multiplier);
        if (rw != r->raster_width || rh != r->raster_height) r->dirty = 1;
        if (r->dirty && !gfx_bake_sprite(r, r->path, width, height)) {
            r->dirty = was_dirty;
            return 0;
        }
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
        if (g_table.capacity < INT32_MAX && gfx_reserve_sprites(g_table.capacity + 1)) index = find_free_record();
        if (index < 0) {
            log_info("gfx_load_sprite: sprite table full for %s sprites=%d capacity=%d limit=%d", resolved,
                     g_table.live, g_table.capacity, configured_limit());
            return 0;
        }
    }
    SpriteRecord* const r = &g_table.records[index];
    clear_record(r);
    r->path = copy_text(resolved);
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
        gfx_drop_sprite_decode(r);
        free(r->path);
        clear_record(r);
        return 0;
    }
    g_table.live += 1;
    const int32_t handle = gfx_sprite_handle(index);
    if (gfx_sprite_logging()) {
        log_info("gfx_load_sprite: %s (%dx%d) -> handle=%d raster=%dx%d backend=%s page=%d pages=%d sprites=%d/%d",
                 resolved, width, height, handle, r->raster_width, r->raster_height, "sdl", r->page, 0,
                 g_table.live, g_table.capacity);
    }
    return handle;
}

void gfx_release_sprite(int32_t handle) {
    SpriteRecord* const r = gfx_sprite_from_handle(handle);
    if (r == nullptr) return;
    if (r->ref_count >= 2) {
        r->ref_count -= 1;
        return;
    }
    const AtlasPage* const page =
        r->page >= 0 && r->page < gfx_atlas_page_count() ? gfx_atlas_page(r->page) : nullptr;
    if (r->texture != nullptr && page != nullptr && page->texture == r->texture) {
        gfx_atlas_free(r->page, r->padded_x, r->padded_y, r->padded_width, r->padded_height);
    }
    gfx_drop_sprite_decode(r);
    free(r->path);
    const uint32_t generation = r->generation;
    memset(r, 0, sizeof *r);
    r->retired = (generation & GFX_SPRITE_GENERATION_MASK) == GFX_SPRITE_GENERATION_MASK ? 1 : 0;
    r->generation = (generation + 1) & GFX_SPRITE_GENERATION_MASK;
    r->page = -1;
    g_table.live = g_table.live > 0 ? g_table.live - 1 : 0;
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
    for (int32_t i = 0; i < g_table.capacity; ++i) {
        SpriteRecord* const r = &g_table.records[i];
        if (r->in_use && r->logical_width > 0 && r->logical_height > 0) r->dirty = 1;
    }
    // Their decodes start now, side by side; each re-bake takes its own.
    for (int32_t i = 0; i < g_table.capacity; ++i) {
        SpriteRecord* const r = &g_table.records[i];
        if (r->in_use && r->dirty) gfx_rebake_start_decode(r);
    }
}

void gfx_sprites_take_decoded() {
    for (int32_t i = 0; i < g_table.capacity; ++i) gfx_rebake_decoded_sprite(&g_table.records[i]);
}

void gfx_sprites_invalidate() {
    gfx_atlas_reset();
    for (int32_t i = 0; i < g_table.capacity; ++i) {
        SpriteRecord* const r = &g_table.records[i];
        if (!r->in_use) continue;
        r->texture = nullptr;
        r->dirty = 1;
    }
    gfx_fallback_sprite_reset();
}

int32_t gfx_sprites_restore(const char* reason_name) {
    const GfxState* const g = gfx_state();
    int32_t ok = 1;
    for (int32_t i = 0; i < g_table.capacity; ++i) {
        SpriteRecord* const r = &g_table.records[i];
        if (r->in_use && r->path != nullptr) gfx_start_sprite_decode(r);
    }
    for (int32_t i = 0; i < g_table.capacity; ++i) {
        SpriteRecord* const r = &g_table.records[i];
        if (!r->in_use || r->path == nullptr) continue;
        if (gfx_bake_sprite(r, r->path, r->logical_width, r->logical_height)) continue;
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
    for (int32_t i = 0; i < g_table.capacity; ++i) {
        gfx_drop_sprite_decode(&g_table.records[i]);
        free(g_table.records[i].path);
    }
    free(g_table.records);
    g_table = SpriteTable{};
    gfx_sprite_limits_forget();
}
