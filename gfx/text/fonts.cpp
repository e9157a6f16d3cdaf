#include "gfx/text/fonts.h"

#include <SDL3/SDL_render.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/admission/asset_file.h"
#include "gfx/admission/asset_paths.h"
#include "gfx/text/font_bake_cost.h"
#include "gfx/text/font_bake_fit.h"
#include "gfx/admission/font_check.h"
#include "gfx/text/font_files.h"
#include "gfx/text/font_memory.h"
#include "gfx/device/gfx_state.h"
#include "gfx/sprites/sprite_bake.h"
#include "host/base/log.h"

namespace {

FontSlot g_slots[kFontSlots];
// Told of a font's last release: the cached text drops the runs laid out in it.
void (*g_release_hook)(int32_t handle) = nullptr;

bool slot_index_valid(int32_t s) { return s >= 0 && s < kFontSlots; }

// Empties a slot but keeps what outlives a lifetime: its generation and
// its retired flag.
void clear_slot(FontSlot* f) {
    const uint32_t generation = f->generation;
    const int32_t retired = f->retired;
    *f = FontSlot{};
    f->generation = generation;
    f->retired = retired;
}

// The whole file at path, or null after logging why. A FIFO, a device or a
// folder is refused at once (it never opens in a way that waits), and the
// size is the open file's own. A file the fonts' memory budget has no room
// for is refused by its size, before a byte of it is read.
uint8_t* read_font_file(const char* path, int64_t* size_out) {
    uint8_t* bytes = nullptr;
    uint64_t size = 0;
    const uint64_t held = gfx_font_memory_held();
    const uint64_t room = held < kFontMemoryBudget ? kFontMemoryBudget - held : 0;
    switch (gfx_read_asset_file(path, room < kFontFileMaxBytes ? room : kFontFileMaxBytes, &bytes, &size)) {
    case ASSET_FILE_OK:
        break;
    case ASSET_FILE_UNREADABLE:
        log_info("kavrin_load_font: failed to open %s", path);
        return nullptr;
    case ASSET_FILE_TOO_LARGE:
        if (size <= kFontFileMaxBytes) {
            log_info("kavrin_load_font: font memory over budget %s bytes=%llu held=%llu budget=%llu", path,
                     static_cast<unsigned long long>(size), static_cast<unsigned long long>(held),
                     static_cast<unsigned long long>(kFontMemoryBudget));
            return nullptr;
        }
        log_info("kavrin_load_font: font too large %s bytes=%llu limit=%llu", path,
                 static_cast<unsigned long long>(size), static_cast<unsigned long long>(kFontFileMaxBytes));
        return nullptr;
    case ASSET_FILE_NO_MEMORY:
        log_info("kavrin_load_font: malloc failed");
        return nullptr;
    case ASSET_FILE_SHORT_READ:
        log_info("kavrin_load_font: short read for %s", path);
        return nullptr;
    }
    if (size == 0) {
        free(bytes);
        log_info("kavrin_load_font: empty font %s", path);
        return nullptr;
    }
    *size_out = static_cast<int64_t>(size);
    return bytes;
}

// The first slot in use that holds the same file at the same size: held
// files are one copy each, so the same bytes are the same file.
int32_t find_shared_slot(const uint8_t* held, int32_t size) {
    for (int32_t s = 0; s < kFontSlots; ++s) {
        const FontSlot* f = &g_slots[s];
        if (f->in_use && f->logical_size == size && f->bytes == held) return s;
    }
    return -1;
}

int32_t find_free_slot() {
    for (int32_t s = 0; s < kFontSlots; ++s) {
        if (!g_slots[s].in_use && !g_slots[s].retired) return s;
    }
    return -1;
}

bool same_ratio(GfxRatio a, GfxRatio b) { return a.num == b.num && a.den == b.den; }

// The ratio a bake made now would use: computed afresh from the current
// metrics, as the bake does.
GfxRatio current_raster_ratio() {
    const DisplayMetrics* m = gfx_display_metrics();
    return gfx_font_raster_ratio(m->logical_width, m->logical_height, m->drawable_fit.w, m->drawable_fit.h);
}

// ceil(logical x num / den) in integers, capped at the largest raster.
int32_t raster_size_for(int32_t logical, GfxRatio ratio) {
    if (logical >= kFontRasterMax) return kFontRasterMax;
    const int64_t v = (static_cast<int64_t>(logical) * ratio.num + ratio.den - 1) / ratio.den;
    return v < kFontRasterMax ? static_cast<int32_t>(v) : kFontRasterMax;
}

int32_t first_atlas_side(float ratio) {
    if (ratio <= 1.0f) return kFontAtlasFirstMin;
    if (ratio <= 4.0f) return 1024;
    return 2048;
}

// An alpha coverage bitmap as a white RGBA texture with alpha blending,
// widened a band of rows at a time (gfx/text/font_memory.h): a whole RGBA copy
// of a 4096 atlas would be 64 MiB more for the moment it lives.
SDL_Texture* atlas_texture(SDL_Renderer* renderer, const uint8_t* coverage, int32_t side) {
    const int32_t band_rows = gfx_font_atlas_band_rows(side);
    uint8_t* rgba = static_cast<uint8_t*>(malloc(static_cast<size_t>(side) * static_cast<size_t>(band_rows) * 4));
    if (rgba == nullptr) return nullptr;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, side, side);
    bool ok = texture != nullptr && SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND) &&
              SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_LINEAR);
    for (int32_t row = 0; ok && row < side; row += band_rows) {
        const int32_t rows = side - row < band_rows ? side - row : band_rows;
        const uint8_t* from = coverage + static_cast<size_t>(row) * static_cast<size_t>(side);
        const size_t pixels = static_cast<size_t>(rows) * static_cast<size_t>(side);
        for (size_t i = 0; i < pixels; ++i) {
            rgba[4 * i + 0] = 255;
            rgba[4 * i + 1] = 255;
            rgba[4 * i + 2] = 255;
            rgba[4 * i + 3] = from[i];
        }
        const SDL_Rect band{0, row, side, rows};
        ok = SDL_UpdateTexture(texture, &band, rgba, side * 4);
    }
    free(rgba);
    if (!ok && texture != nullptr) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    return texture;
}

void destroy_atlas(FontSlot* f) {
    if (f->atlas != nullptr) SDL_DestroyTexture(f->atlas);
    f->atlas = nullptr;
}

// Frees a slot's resources, clears it and starts its next lifetime.
void retire_lifetime(int32_t s) {
    FontSlot* f = &g_slots[s];
    destroy_atlas(f);
    gfx_release_font_file(f->bytes);
    clear_slot(f);
    f->generation = (f->generation + 1) & kFontGenerationMask;
    if (f->generation == 0) {
        f->retired = 1;
        log_info("kavrin_gfx_release_font: retired slot=%d after generation wrap", s);
    }
}

}  // namespace

int32_t gfx_font_handle(int32_t slot) {
    if (!slot_index_valid(slot)) return 0;
    return static_cast<int32_t>((static_cast<uint32_t>(slot) + 1) |
                                ((g_slots[slot].generation & kFontGenerationMask) << kFontHandleSlotBits));
}

int32_t gfx_font_from_handle(int32_t handle) {
    if (handle <= 0) return -1;
    const int32_t s = (handle & 0x3F) - 1;
    if (!slot_index_valid(s)) return -1;
    const FontSlot* f = &g_slots[s];
    if (!f->in_use || f->retired) return -1;
    return static_cast<uint32_t>(handle) >> kFontHandleSlotBits == f->generation ? s : -1;
}

FontSlot* gfx_font_slot(int32_t slot) { return slot_index_valid(slot) ? &g_slots[slot] : nullptr; }

uint64_t gfx_font_memory_held() {
    uint64_t held = gfx_font_files_bytes();
    for (int32_t s = 0; s < kFontSlots; ++s) {
        const FontSlot* f = &g_slots[s];
        if (f->in_use && f->atlas != nullptr) held += gfx_font_atlas_bytes(f->atlas_side);
    }
    return held;
}

GfxRatio gfx_font_raster_ratio(int32_t logical_w, int32_t logical_h, float fit_w, float fit_h) {
    DisplayMetrics m{};
    m.logical_width = logical_w;
    m.logical_height = logical_h;
    m.drawable_fit.w = fit_w;
    m.drawable_fit.h = fit_h;
    return gfx_raster_ratio(&m, 2);
}

int32_t gfx_bake_font_atlas(int32_t slot) {
    FontSlot* f = gfx_font_slot(slot);
    if (f == nullptr || f->bytes == nullptr || f->logical_size <= 0) return 0;
    const char* event = f->raster_size > 0 && f->atlas_side > 0 ? "replace" : "initial";

    const GfxRatio ratio = current_raster_ratio();
    // Whether a bake keeps to its budget and fits an atlas depends only on
    // the bytes and the raster, so one that did not would fail the same way
    // until one of them changes; trying it at every use would cost a whole
    // bake each time and gain nothing. It was logged when it failed.
    if (same_ratio(f->failed_ratio, ratio)) return 0;
    const int32_t raster = raster_size_for(f->logical_size, ratio);
    const float raster_ratio = static_cast<float>(raster) / static_cast<float>(f->logical_size);

    stbtt_bakedchar baked[kFontCharCount];
    int32_t side = first_atlas_side(raster_ratio);
    uint8_t* bitmap = nullptr;
    // Each side is a bake of its own, checked and counted before it runs;
    // the sides share one cost budget, so a size's whole bake is bounded.
    // The fit comes first: the cost count reads the same glyph boxes in
    // pixels, and a box out of range has none.
    FontBakeCost cost{};
    for (;;) {
        const float height = static_cast<float>(raster);
        FontBakeFitStop stop{};
        const FontBakeFit fit = gfx_font_bake_fit(&f->info, height, side, kFontFirstChar, kFontCharCount, &stop);
        if (fit == FONT_BAKE_OUT_OF_RANGE) {
            log_info("kavrin_load_font: glyph box out of range size=%d atlas=%d character=%d", raster, side,
                     stop.character);
            f->failed_ratio = ratio;
            return 0;
        }
        // A glyph wider than this side's rows is left to a larger side, as
        // a bake that runs out of rows is.
        if (fit == FONT_BAKE_FITS) {
            if (!gfx_font_bake_within_budget(&f->info, height, side, kFontFirstChar, kFontCharCount, &cost)) {
                log_info("kavrin_load_font: bake too costly size=%d atlas=%d characters=%d vertices=%llu "
                         "segments=%llu raster_steps=%llu",
                         raster, side, cost.characters, static_cast<unsigned long long>(cost.vertices),
                         static_cast<unsigned long long>(cost.segments),
                         static_cast<unsigned long long>(cost.raster_steps));
                f->failed_ratio = ratio;
                return 0;
            }
            // The old atlas stands until the new one is made, so it counts.
            const uint64_t held = gfx_font_memory_held();
            const uint64_t needed = gfx_font_bake_bytes(side) + gfx_font_atlas_bytes(side);
            if (needed > kFontMemoryBudget || held > kFontMemoryBudget - needed) {
                log_info("kavrin_load_font: font memory over budget size=%d atlas=%d held=%llu needed=%llu "
                         "budget=%llu",
                         raster, side, static_cast<unsigned long long>(held),
                         static_cast<unsigned long long>(needed),
                         static_cast<unsigned long long>(kFontMemoryBudget));
                f->failed_ratio = ratio;
                return 0;
            }
            bitmap = static_cast<uint8_t*>(malloc(static_cast<size_t>(side) * static_cast<size_t>(side)));
            if (bitmap == nullptr) return 0;
            if (stbtt_BakeFontBitmap(f->bytes, 0, height, bitmap, side, side, kFontFirstChar, kFontCharCount,
                                     baked) > 0) {
                break;
            }
            free(bitmap);
            bitmap = nullptr;
        }
        if (side >= kFontAtlasMax) {
            if (fit == FONT_BAKE_TOO_WIDE) {
                log_info("kavrin_load_font: glyph too wide size=%d atlas=%d character=%d width=%d", raster, side,
                         stop.character, stop.width);
            } else {
                log_info("kavrin_load_font: BakeFontBitmap failed size=%d atlas=%d", raster, side);
            }
            f->failed_ratio = ratio;
            return 0;
        }
        side = side < kFontAtlasFirstMin ? kFontAtlasFirstMin : side * 2;
    }

    SDL_Renderer* renderer = gfx_renderer();
    SDL_Texture* texture = renderer != nullptr ? atlas_texture(renderer, bitmap, side) : nullptr;
    free(bitmap);
    if (texture == nullptr) return 0;

    destroy_atlas(f);
    f->atlas = texture;
    memcpy(f->baked, baked, sizeof baked);
    f->raster_ratio = raster_ratio;
    f->raster_size = raster;
    f->atlas_side = side;
    f->rebuild_pending = 0;
    f->failed_ratio = GfxRatio{0, 0};
    f->pixel_scale = static_cast<float>(raster) / static_cast<float>(f->ascent - f->descent);

    // The resource preparation line shares the sprites' switch.
    if (gfx_sprite_logging()) {
        log_info("Kavrin resource preparation: kind=font event=%s handle=%d path=%s logical_size=%d "
                 "raster_size=%d atlas=%dx%d source_bytes=%llu density_generation=%d",
                 event, gfx_font_handle(slot), f->path[0] != '\0' ? f->path : "<unknown>", f->logical_size,
                 raster, side, side, static_cast<unsigned long long>(f->file_size),
                 gfx_state()->density_generation);
    }
    return 1;
}

int32_t kavrin_load_font(const char* path, int32_t size) {
    if (path == nullptr || size <= 0 || gfx_window() == nullptr) return 0;
    char resolved[kFontPathMax];
    if (!gfx_resolve_asset_path(path, resolved, kFontPathMax)) {
        log_info("kavrin_load_font: could not resolve %s", path);
        return 0;
    }
    // From here on the bytes are the held copy, with one use of it for this
    // load; every way out below gives that use back or leaves it to a slot.
    // A path already held is not read again (gfx/text/font_files.h).
    int64_t file_size = 0;
    const uint8_t* bytes = gfx_share_font_file(resolved, &file_size);
    if (bytes == nullptr) {
        uint8_t* read = read_font_file(resolved, &file_size);
        if (read == nullptr) return 0;
        // No held copy means every entry is some slot's and no file is this
        // one, so no slot could take it either.
        bytes = gfx_hold_font_file(resolved, read, file_size);
        if (bytes == nullptr) {
            log_info("kavrin_load_font: no free font slots");
            return 0;
        }
    }

    const int32_t shared = find_shared_slot(bytes, size);
    if (shared >= 0) {
        gfx_release_font_file(bytes);
        FontSlot* f = &g_slots[shared];
        if (f->references == INT32_MAX) return 0;
        f->references += 1;
        // Loading the font again is asking for it again: a bake that failed
        // is tried once more at the next use.
        f->failed_ratio = GfxRatio{0, 0};
        return gfx_font_handle(shared);
    }

    const int32_t s = find_free_slot();
    if (s < 0) {
        gfx_release_font_file(bytes);
        log_info("kavrin_load_font: no free font slots");
        return 0;
    }
    FontSlot* f = &g_slots[s];
    clear_slot(f);
    if (!gfx_font_file_is_sound(bytes, file_size) || !stbtt_InitFont(&f->info, bytes, 0)) {
        gfx_release_font_file(bytes);
        clear_slot(f);
        log_info("kavrin_load_font: stbtt_InitFont failed for %s", resolved);
        return 0;
    }
    f->bytes = bytes;
    f->logical_size = size;
    snprintf(f->path, sizeof f->path, "%s", resolved);
    f->file_size = file_size;
    // The hhea table's ascent, descent and line gap, as stb_truetype reads them.
    stbtt_GetFontVMetrics(&f->info, &f->ascent, &f->descent, &f->line_gap);
    f->in_use = 1;
    f->references = 1;

    if (!gfx_bake_font_atlas(s)) {
        gfx_release_font_file(f->bytes);
        clear_slot(f);
        return 0;
    }
    const int32_t handle = gfx_font_handle(s);
    log_info("kavrin_load_font: loaded %s logical_size=%d raster_size=%d scale=%.2f handle=%d", resolved,
             size, f->raster_size, static_cast<double>(f->raster_ratio), handle);
    return handle;
}

void kavrin_gfx_release_font(int32_t handle) {
    const int32_t s = gfx_font_from_handle(handle);
    if (s < 0) return;
    FontSlot* f = &g_slots[s];
    if (f->references >= 2) {
        f->references -= 1;
        return;
    }
    if (g_release_hook != nullptr) g_release_hook(handle);
    retire_lifetime(s);
}

int32_t gfx_bake_pending_fonts() {
    // A font's text needs only its own atlas, so a bake that fails stops no
    // other font.
    int32_t rebaked = 0;
    for (int32_t s = 0; s < kFontSlots; ++s) {
        const FontSlot* f = &g_slots[s];
        if (!f->in_use || !f->rebuild_pending) continue;
        if (gfx_bake_font_atlas(s)) rebaked = 1;
    }
    return rebaked;
}

int32_t gfx_font_baked(int32_t handle) {
    const int32_t own = gfx_font_from_handle(handle);
    return own >= 0 && !g_slots[own].rebuild_pending ? 1 : 0;
}

void gfx_set_font_release_hook(void (*release)(int32_t handle)) { g_release_hook = release; }

int32_t gfx_font_bake_known_to_fail(int32_t slot) {
    const FontSlot* f = gfx_font_slot(slot);
    return f != nullptr && f->in_use && same_ratio(f->failed_ratio, current_raster_ratio()) ? 1 : 0;
}

void gfx_fonts_mark_rebuild() {
    for (FontSlot& f : g_slots) {
        if (f.in_use) f.rebuild_pending = 1;
    }
}

void gfx_fonts_invalidate() {
    for (FontSlot& f : g_slots) {
        if (!f.in_use) continue;
        destroy_atlas(&f);
        f.rebuild_pending = 1;
    }
}

void gfx_fonts_release_all() {
    for (int32_t s = 0; s < kFontSlots; ++s) {
        FontSlot* f = &g_slots[s];
        if (!f->in_use) continue;
        f->references = 1;
        kavrin_gfx_release_font(gfx_font_handle(s));
    }
}
