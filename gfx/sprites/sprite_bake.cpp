// Baking a sprite: the pixel size at the current density, the limits on
// what may be decoded, decoding (in the sprite decoder process,
// gfx/sprites/sprite_decoder.h) and the commit into an atlas page. Pixels are
// premultiplied as decoded and turned back to straight alpha, the form the
// page textures blend in, before the upload (the decoder does both for the
// pixels it sends); the two roundings are the written ones, so a baked
// pixel is reproducible bit for bit.
#include "gfx/sprites/sprite_bake.h"

#include <SDL3/SDL_log.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "gfx/admission/asset_file.h"
#include "gfx/admission/asset_paths.h"
#include "gfx/sprites/atlas.h"
#include "gfx/device/gfx_state.h"
#include "gfx/sprites/sprite_decoder.h"
#include "gfx/sprites/sprite_table.h"
#include "gfx/admission/env_integer.h"
#include "host/base/log.h"

namespace {

struct SpriteLimits {
    int32_t read;
    int64_t dimension;
    int64_t pixels;
    int64_t file_bytes;
};

SpriteLimits g_limits;
int32_t g_logging = -1;  // -1 until read

// The environment is read on first use and then kept, so later changes to it count only after
// gfx_sprite_limits_forget.
const SpriteLimits& limits() {
    if (!g_limits.read) {
        g_limits.read = 1;
        g_limits.dimension = gfx_env_integer("KAVRIN_GFX_MAX_SPRITE_DIMENSION", 16384, 1, 65536);
        g_limits.pixels = gfx_env_integer("KAVRIN_GFX_MAX_SPRITE_PIXELS", 16777216, 1, INT32_MAX);
        g_limits.file_bytes = gfx_env_integer("KAVRIN_GFX_MAX_SPRITE_FILE_BYTES", 67108864, 1, INT32_MAX);
    }
    return g_limits;
}

enum SpriteLimitVerdict : int32_t {
    SPRITE_WITHIN_LIMITS = 0,
    SPRITE_DIMENSIONS_EXCEEDED,
    SPRITE_PIXELS_EXCEEDED,
    SPRITE_FILE_UNREADABLE,
    SPRITE_FILE_TOO_LARGE,
};

// What the verdict was reached on.
struct SpriteLimitCheck {
    uint64_t pixels;     // width x height
    uint64_t file_size;  // the file's size; 0 until it was read
};

// The limits, in the order they are reported, for a raster of width x
// height (both at least 1) from the file at path.
SpriteLimitVerdict check_limits(const SpriteLimits& l, const char* path, int32_t width, int32_t height,
                                SpriteLimitCheck* check) {
    // The numeric tests come first, so an oversized request is refused without touching the file.
    // With a dimension limit of 16384 and a pixel limit of 16777216, 5000 x 4000 passes this line
    // but fails the next test with 20000000 pixels. Fields of check are filled only as far as the
    // tests got.
    if (width > l.dimension || height > l.dimension) return SPRITE_DIMENSIONS_EXCEEDED;
    check->pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (check->pixels > static_cast<uint64_t>(l.pixels)) return SPRITE_PIXELS_EXCEEDED;
    if (gfx_asset_file_size(path, &check->file_size) != ASSET_FILE_OK) return SPRITE_FILE_UNREADABLE;
    if (check->file_size > static_cast<uint64_t>(l.file_bytes)) return SPRITE_FILE_TOO_LARGE;
    return SPRITE_WITHIN_LIMITS;
}

bool is_svg_path(const char* path) {
    const size_t n = strlen(path);
    // The length test keeps path + n - 4 from pointing before the string. The match ignores case,
    // so .SVG counts too.
    return n >= 4 && strcasecmp(path + n - 4, ".svg") == 0;
}

// The file's current size; 0 when it cannot be read (or is no regular
// file, which is never opened in a way that could wait).
uint64_t current_file_size(const char* path) {
    uint64_t size = 0;
    return gfx_asset_file_size(path, &size) == ASSET_FILE_OK ? size : 0;
}

// The decoder gets the same three limits that are checked here beforehand, so both sides judge a
// file by the same numbers.
SpriteDecodeLimits decode_limits() {
    const SpriteLimits& l = limits();
    return SpriteDecodeLimits{l.file_bytes, l.dimension, l.pixels};
}

// NaN, infinities and anything below 1 become 1, so a multiplier can raise a sprite's raster size
// but never lower it.
double usable_multiplier(double m) { return std::isfinite(m) && m >= 1.0 ? m : 1.0; }

}  // namespace

// Unusable arguments return 0 without a log line; each exceeded limit writes exactly one, naming
// the first limit that failed.
int32_t gfx_check_sprite_limits(const char* path, int32_t width, int32_t height) {
    if (path == nullptr || path[0] == '\0' || width <= 0 || height <= 0) return 0;
    const SpriteLimits& l = limits();
    SpriteLimitCheck check{};
    switch (check_limits(l, path, width, height, &check)) {
    case SPRITE_WITHIN_LIMITS:
        return 1;
    case SPRITE_DIMENSIONS_EXCEEDED:
        log_info("gfx_load_sprite: sprite_dimensions_exceeded requested=%dx%d limit=%d", width, height,
                 static_cast<int>(l.dimension));
        return 0;
    case SPRITE_PIXELS_EXCEEDED:
        log_info("gfx_load_sprite: sprite_pixels_exceeded requested=%llu limit=%d",
                 static_cast<unsigned long long>(check.pixels), static_cast<int>(l.pixels));
        return 0;
    case SPRITE_FILE_UNREADABLE:
        log_info("gfx_load_sprite: sprite_file_unreadable path=%s", path);
        return 0;
    case SPRITE_FILE_TOO_LARGE:
        log_info("gfx_load_sprite: sprite_file_too_large bytes=%llu limit=%d",
                 static_cast<unsigned long long>(check.file_size), static_cast<int>(l.file_bytes));
        return 0;
    }
    return 0;
}

void gfx_start_sprite_decode(SpriteRecord* record) {
    if (record == nullptr || record->path == nullptr) return;
    const double m = usable_multiplier(record->sampling_multiplier);
    // The sizes are derived just as gfx_bake_sprite derives them. If the two ever differed, the
    // bake would find that the job asks for another raster and throw the finished work away.
    const int32_t width = gfx_sprite_raster_size(record->logical_width, m);
    const int32_t height = gfx_sprite_raster_size(record->logical_height, m);
    const int32_t svg = is_svg_path(record->path) ? 1 : 0;
    if (record->decode != nullptr) {
        // The same decode is under way; one for a raster asked before (the
        // window changed again meanwhile) is ended.
        if (gfx_decode_sprite_asks(record->decode, record->path, width, height, svg) &&
            gfx_decode_sprite_current(record->decode)) {
            return;
        }
        gfx_drop_sprite_decode(record);
    }
    // This may store null when the limits refuse the sprite; the bake then decodes or reports by
    // itself.
    record->decode = gfx_begin_checked_sprite_decode(record->path, width, height);
}

SpriteDecodeJob* gfx_begin_checked_sprite_decode(const char* path, int32_t width, int32_t height) {
    if (path == nullptr) return nullptr;
    // Only what the bake's own check would pass, so that its lines are
    // written by the bake, once.
    SpriteLimitCheck check{};
    if (width <= 0 || height <= 0 || check_limits(limits(), path, width, height, &check) != SPRITE_WITHIN_LIMITS) {
        return nullptr;
    }
    return gfx_decode_sprite_begin(path, width, height, is_svg_path(path) ? 1 : 0, decode_limits());
}

// Clearing the pointer is what keeps a discarded job from being ended or discarded a second time.
void gfx_drop_sprite_decode(SpriteRecord* record) {
    if (record == nullptr) return;
    gfx_decode_sprite_discard(record->decode);
    record->decode = nullptr;
}

void gfx_sprite_limits_forget() {
    // Zeroing also clears the read flag, which makes the next limits() call consult the
    // environment again.
    g_limits = SpriteLimits{};
    gfx_sprite_decoder_forget();
}

// Each colour becomes c * a / 255, rounded to nearest by the added 127: 200 at alpha 128 gives
// 25727 / 255, so 100. Alpha 255 would change nothing and is skipped; alpha 0 clears the colours.
void premultiply_rgba(uint8_t* pixels, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
        uint8_t* const p = pixels + i * 4;
        const uint32_t a = p[3];
        if (a == 255) continue;
        for (int32_t c = 0; c < 3; ++c) p[c] = a == 0 ? 0 : static_cast<uint8_t>((p[c] * a + 127) / 255);
    }
}

void unpremultiply_rgba(uint8_t* pixels, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
        uint8_t* const p = pixels + i * 4;
        const uint32_t a = p[3];
        for (int32_t c = 0; c < 3; ++c) {
            // A premultiplied channel never exceeds its alpha, so the result
            // stays within a byte.
            p[c] = a == 0 ? 0 : static_cast<uint8_t>((p[c] * 255u + a / 2) / a);
        }
    }
}

// The result is premultiplied, so it goes to gfx_commit_sprite with straight as 0. The 0 passed on
// to the decoder is the SVG flag: the path's ending is not looked at here. Null means the decode
// failed; otherwise the caller owns the buffer.
uint8_t* bake_raster_to_rgba_sized(const char* path, int32_t width, int32_t height, SpriteSource* source) {
    SpriteFileIdentity identity{};
    uint8_t* const pixels = gfx_decode_sprite(path, width, height, 0, decode_limits(), source, &identity);
    // Premultiplying what the decoder rounded gives the premultiplied
    // pixels back exactly.
    if (pixels != nullptr) premultiply_rgba(pixels, static_cast<uint64_t>(width) * static_cast<uint64_t>(height));
    return pixels;
}

namespace {

// Raised once per successful commit, starting at 1, so a changed serial on a record shows that its
// pixels were baked anew.
uint32_t g_bake_serial = 0;

// Every pixel's alpha is 255: drawing the image over anything writes its
// colours as they are.
int32_t every_pixel_opaque(const uint8_t* pixels, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
        if (pixels[i * 4 + 3] != 255) return 0;
    }
    return 1;
}

}  // namespace

// Takes over pixels and frees them on every path, so the caller must not touch them afterwards.
// The record is written only once the upload has succeeded; on failure it still describes its
// previous image.
int32_t gfx_commit_sprite(SpriteRecord* record, const char* path, int32_t logical_width,
                          int32_t logical_height, uint8_t* pixels, int32_t width, int32_t height,
                          int32_t required_width, int32_t required_height, const SpriteSource* source,
                          int32_t straight) {
    // This has to be read before the raster sizes are overwritten below; the log line at the end
    // uses it to tell a replacement from a first bake.
    const int32_t replace = record->raster_width > 0 && record->raster_height > 0;
    const GfxState* const g = gfx_state();
    if (g->renderer == nullptr || pixels == nullptr) {
        free(pixels);
        return 0;
    }
    if (!straight) unpremultiply_rgba(pixels, static_cast<uint64_t>(width) * static_cast<uint64_t>(height));

    const AtlasPage* const old_page =
        record->page >= 0 && record->page < gfx_atlas_page_count() ? gfx_atlas_page(record->page) : nullptr;
    // The page index alone proves nothing, since the slot may have been refilled after a reset.
    // Only a matching texture pointer shows that the allocation is still this record's.
    const bool owns_old = old_page != nullptr && old_page->texture != nullptr && old_page->texture == record->texture;
    const int32_t side = gfx_atlas_page_size();
    // The old place is kept when the new image and its border fit in it. A 100 x 50 image holds
    // 102 x 52, so an 80 x 40 one, needing 82 x 42, goes there. A shared page must also have the
    // current side, which moves sprites off pages of an outdated size.
    const bool reuse = owns_old && (old_page->dedicated || (old_page->width == side && old_page->height == side)) &&
                       static_cast<int64_t>(record->padded_width) >= static_cast<int64_t>(width) + 2 &&
                       static_cast<int64_t>(record->padded_height) >= static_cast<int64_t>(height) + 2;
    int32_t page = record->page;
    int32_t x = record->image_x;
    int32_t y = record->image_y;
    int32_t padded_x = record->padded_x;
    int32_t padded_y = record->padded_y;
    int32_t padded_w = record->padded_width;
    int32_t padded_h = record->padded_height;
    bool allocated = false;
    bool ok = true;
    // On reuse the old padded size stays in force, so the upload refreshes the whole area and no
    // stale pixels remain, and the sprite can later grow back to that size.
    if (!reuse) {
        ok = gfx_atlas_allocate(width, height, &page, &x, &y) != 0;
        allocated = ok;
        padded_x = x - 1;
        padded_y = y - 1;
        padded_w = width + 2;
        padded_h = height + 2;
    }
    if (ok) ok = gfx_atlas_upload(page, x, y, pixels, width, height, padded_w, padded_h) != 0;
    if (!ok) {
        // Only a place allocated in this call is given back. On reuse it still belongs to the
        // record.
        if (allocated) gfx_atlas_free(page, padded_x, padded_y, padded_w, padded_h);
        log_info("gfx_load_sprite: SDL atlas allocation/upload failed: %s", SDL_GetError());
        free(pixels);
        return 0;
    }
    // Opacity has to be worked out before the buffer is freed. Straightening leaves alpha as it
    // was, so either form gives the same answer.
    const int32_t opaque = every_pixel_opaque(pixels, static_cast<uint64_t>(width) * static_cast<uint64_t>(height));
    free(pixels);
    // The old allocation is given back only while it is still this record's:
    // after a reset its page index may name another page.
    if (allocated && owns_old) {
        gfx_atlas_free(record->page, record->padded_x, record->padded_y, record->padded_width,
                       record->padded_height);
    }
    // Giving back the old place may have destroyed a dedicated page and shortened the table, but
    // trimming stops at a slot with a texture, so the new page keeps its index.
    const AtlasPage* const p = gfx_atlas_page(page);
    const float pw = static_cast<float>(p->width);
    const float ph = static_cast<float>(p->height);
    record->logical_width = logical_width;
    record->logical_height = logical_height;
    record->raster_width = width;
    record->raster_height = height;
    record->required_width = required_width;
    record->required_height = required_height;
    record->source_width = source != nullptr ? source->width : 0;
    record->source_height = source != nullptr ? source->height : 0;
    record->underprovisioned = source != nullptr ? source->enlarged : 0;
    record->decoded_bytes = source != nullptr ? source->decoded_bytes : 0;
    record->prepared_bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
    // A successful bake forgets the failed size, so gfx_raise_sampling_multiplier may try it
    // again.
    record->last_failed_width = 0;
    record->last_failed_height = 0;
    record->page = page;
    record->image_x = x;
    record->image_y = y;
    record->padded_x = padded_x;
    record->padded_y = padded_y;
    record->padded_width = padded_w;
    record->padded_height = padded_h;
    // The coordinates span the image without its border. An image 100 wide at x = 2 on a 2048 page
    // runs from 2 / 2048 to 102 / 2048; linear sampling at those edges reaches into the border's
    // copied pixels.
    record->uv_left = static_cast<float>(x) / pw;
    record->uv_top = static_cast<float>(y) / ph;
    record->uv_right = static_cast<float>(x + width) / pw;
    record->uv_bottom = static_cast<float>(y + height) / ph;
    record->texture = p->texture;
    record->opaque = opaque;
    g_bake_serial += 1;
    record->bake_serial = g_bake_serial;
    record->source_time = gfx_asset_mtime(path);
    record->dirty = 0;
    record->rebake = SpriteRebakeFailure{};
    record->surface_generation = g->surface_generation;
    record->renderer_generation = g->renderer_generation;
    if (record->underprovisioned) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                    "Kavrin sprite source underprovisioned: status=source-underprovisioned path=%s "
                    "logical=%dx%d required=%dx%d prepared=%dx%d source=%dx%d decoded_bytes=%llu "
                    "prepared_bytes=%llu",
                    path != nullptr ? path : "<unknown>", record->logical_width, record->logical_height,
                    record->required_width, record->required_height, record->raster_width,
                    record->raster_height, record->source_width, record->source_height,
                    static_cast<unsigned long long>(record->decoded_bytes),
                    static_cast<unsigned long long>(record->prepared_bytes));
    }
    gfx_log_sprite_preparation(record, path, replace);
    return 1;
}

int32_t gfx_sprite_logging() {
    if (g_logging < 0) {
        const char* const v = getenv("KAVRIN_GFX_LOG_SPRITES");
        // Only the first character counts, so 10 switches logging on as well. The answer is kept,
        // and gfx_sprite_limits_forget does not reset it.
        g_logging = v != nullptr && v[0] == '1' ? 1 : 0;
    }
    return g_logging;
}

void gfx_log_sprite_preparation(const SpriteRecord* record, const char* path, int32_t replace) {
    // Leaving early also spares the file size lookup that the line needs.
    if (!gfx_sprite_logging()) return;
    const int32_t index = gfx_sprite_index_of(record);
    log_info("Kavrin resource preparation: kind=sprite event=%s status=%s handle=%d path=%s logical=%dx%d "
             "required=%dx%d prepared=%dx%d source=%dx%d source_bytes=%llu decoded_bytes=%llu "
             "prepared_bytes=%llu density_generation=%d",
             replace ? "replace" : "initial", record->underprovisioned ? "source-underprovisioned" : "ready",
             index >= 0 ? gfx_sprite_handle(index) : 0, path != nullptr ? path : "<unknown>",
             record->logical_width, record->logical_height, record->required_width, record->required_height,
             record->raster_width, record->raster_height, record->source_width, record->source_height,
             static_cast<unsigned long long>(current_file_size(path)),
             static_cast<unsigned long long>(record->decoded_bytes),
             static_cast<unsigned long long>(record->prepared_bytes), gfx_state()->density_generation);
}

int32_t gfx_raster_size_for_ratio(int32_t extent, int64_t num, int64_t den, double multiplier) {
    // An extent below 1 gives 0, which gfx_check_sprite_limits refuses; any other extent gives at
    // least 1.
    if (extent < 1) return 0;
    if (num < 1 || den < 1) {
        num = 1;
        den = 1;
    }
    const double m = usable_multiplier(multiplier);
    // Rounding up keeps the raster from falling short of the pixels it covers: 33 at a ratio of
    // 3/2 is 49.5 and becomes 50. Dividing last keeps whole products exact, so that rounding error
    // does not push a whole result up by one.
    const double v = std::ceil(static_cast<double>(num) * static_cast<double>(extent) * m / static_cast<double>(den));
    // Written as a negation so that NaN would be caught along with values that are too large,
    // before the cast to an integer, which is undefined for both.
    if (!(v <= GFX_SPRITE_MAX_RASTER)) return GFX_SPRITE_MAX_RASTER;
    return static_cast<int32_t>(v);
}

int32_t gfx_sprite_raster_size(int32_t extent, double multiplier) {
    const GfxRatio r = gfx_state()->sprite_raster_ratio;
    return gfx_raster_size_for_ratio(extent, r.num, r.den, multiplier);
}

// The path taken is sizes, limits, pixels, commit. A failure at any step returns 0 with the
// record's image unchanged, so the sprite can go on being drawn from its previous bake.
int32_t gfx_bake_sprite(SpriteRecord* record, const char* path, int32_t logical_width, int32_t logical_height) {
    if (record == nullptr || path == nullptr) return 0;
    const double m = usable_multiplier(record->sampling_multiplier);
    const int32_t width = gfx_sprite_raster_size(logical_width, m);
    const int32_t height = gfx_sprite_raster_size(logical_height, m);
    if (!gfx_check_sprite_limits(path, width, height)) return 0;
    SpriteSource source{};
    SpriteFileIdentity identity{};
    const int32_t svg = is_svg_path(path) ? 1 : 0;
    // A decode started ahead for this very bake of this very file is
    // taken; one started for another raster (the density changed again
    // since) or before the file changed is dropped.
    SpriteDecodeJob* const ahead = record->decode;
    // The job leaves the record before it is ended or discarded, because either one finishes it
    // and a pointer left behind would be used again by the next bake.
    record->decode = nullptr;
    uint8_t* pixels = nullptr;
    if (gfx_decode_sprite_asks(ahead, path, width, height, svg) && gfx_decode_sprite_current(ahead)) {
        pixels = gfx_decode_sprite_end(ahead, &source, &identity);
    } else {
        gfx_decode_sprite_discard(ahead);
        pixels = gfx_decode_sprite(path, width, height, svg, decode_limits(), &source, &identity);
    }
    if (pixels == nullptr) {
        log_info("gfx_load_sprite: failed to bake %s at logical=%dx%d raster=%dx%d", path, logical_width,
                 logical_height, width, height);
        return 0;
    }
    // The decoder delivers straight alpha, hence the final 1. The raster sizes are passed twice
    // because the prepared size here is exactly the required one.
    if (!gfx_commit_sprite(record, path, logical_width, logical_height, pixels, width, height, width, height,
                           &source, 1)) {
        return 0;
    }
    // The file as the decoder read it, looked at before it was read: a
    // change made while it was decoded is a change the watch sees.
    record->source_time = identity.seconds;
    record->source_nanoseconds = identity.nanoseconds;
    record->source_bytes = identity.bytes;
    record->source_inode = identity.inode;
    return 1;
}

int32_t gfx_raise_sampling_multiplier(SpriteRecord* record, double m) {
    // Nothing to raise counts as success: a missing record or path, a multiplier that is not
    // finite, or one no higher than the present.
    if (record == nullptr || record->path == nullptr || !std::isfinite(m) || m <= record->sampling_multiplier) {
        return 1;
    }
    const int32_t width = gfx_sprite_raster_size(record->logical_width, m);
    const int32_t height = gfx_sprite_raster_size(record->logical_height, m);
    // The failure is remembered by raster size, not by multiplier. At a ratio of 1, a logical side
    // of 100 gives 200 for both 1.995 and 2.0, so after one has failed the other is refused
    // without another decode.
    if (width == record->last_failed_width && height == record->last_failed_height) return 0;
    const double old_multiplier = record->sampling_multiplier;
    const int32_t old_dirty = record->dirty;
    // The multiplier must be in the record before the bake, which reads it from there rather than
    // as an argument. On failure it is put back together with the dirty flag, so the record again
    // matches the image it holds.
    record->sampling_multiplier = m;
    record->dirty = 1;
    if (gfx_bake_sprite(record, record->path, record->logical_width, record->logical_height)) return 1;
    record->sampling_multiplier = old_multiplier;
    record->dirty = old_dirty;
    record->last_failed_width = width;
    record->last_failed_height = height;
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                "Kavrin sprite physical preparation failed: path=%s logical=%dx%d sampling_multiplier=%.6f",
                record->path, record->logical_width, record->logical_height, m);
    return 0;
}
