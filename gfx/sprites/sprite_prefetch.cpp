// The prefetch table and what a file declares of its own size.
//
// A load's raster is its logical size at the sprite raster ratio, and only
// the load names the logical size; the prefetch takes the one the file
// declares: an SVG's width and height, and for a PNG half its pixel size,
// since the packaged art is drawn at twice its logical size so as to stay
// sharp at a density of 2. A guess that misses costs a decode beside the
// main thread, ended when the load asks another raster.
#include "gfx/sprites/sprite_prefetch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "gfx/admission/asset_paths.h"
#include "gfx/sprites/sprite_bake.h"
#include "gfx/sprites/sprite_decoder.h"
#include "gfx/sprites/sprite_table.h"

namespace {

// Far more than the game names (21); each holds two descriptors and a
// thread that waits for a decoder slot.
constexpr int32_t kMostPrefetches = 48;
// The start of an SVG document read for its root element's size.
constexpr int32_t kSvgHeadBytes = 4096;

struct Prefetch {
    char path[GFX_ASSET_PATH_MAX];  // resolved
    SpriteDecodeJob* job;           // null: the slot is free
};

Prefetch g_prefetches[kMostPrefetches];
SpritePrefetchCounts g_counts;

bool ends_with(const char* text, const char* tail) {
    const size_t n = strlen(text);
    const size_t t = strlen(tail);
    return n > t && strcasecmp(text + n - t, tail) == 0;
}

// Up to `capacity` bytes from the start of a regular file; -1 on failure.
// The open never waits (O_NONBLOCK for a FIFO, O_NOCTTY for a terminal).
ssize_t read_head(const char* path, char* out, size_t capacity) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    ssize_t got = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        got = 0;
        while (static_cast<size_t>(got) < capacity) {
            const ssize_t n = read(fd, out + got, capacity - static_cast<size_t>(got));
            if (n <= 0) break;
            got += n;
        }
    }
    close(fd);
    return got;
}

uint32_t big_endian(const unsigned char* b) {
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}

// Half the pixel size in the PNG's header, rounded up.
bool png_logical_size(const char* path, int32_t* width, int32_t* height) {
    unsigned char head[24];
    if (read_head(path, reinterpret_cast<char*>(head), sizeof head) != static_cast<ssize_t>(sizeof head)) {
        return false;
    }
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (memcmp(head, kSignature, sizeof kSignature) != 0 || memcmp(head + 12, "IHDR", 4) != 0) return false;
    const uint32_t w = big_endian(head + 16);
    const uint32_t h = big_endian(head + 20);
    if (w < 1 || h < 1 || w > static_cast<uint32_t>(GFX_SPRITE_MAX_RASTER) ||
        h > static_cast<uint32_t>(GFX_SPRITE_MAX_RASTER)) {
        return false;
    }
    *width = static_cast<int32_t>((w + 1) / 2);
    *height = static_cast<int32_t>((h + 1) / 2);
    return true;
}

// The integer value of attribute `name` within the tag [tag, end): a plain
// run of digits, optionally followed by "px"; 0 when absent or anything
// else.
int32_t svg_length(const char* tag, const char* end, const char* name) {
    const size_t n = strlen(name);
    for (const char* p = tag; p + n + 2 < end; ++p) {
        if (memcmp(p, name, n) != 0 || (p[-1] != ' ' && p[-1] != '\t' && p[-1] != '\n' && p[-1] != '\r')) continue;
        const char* v = p + n;
        if (*v++ != '=') continue;
        if (*v != '"' && *v != '\'') continue;
        const char quote = *v++;
        int64_t value = 0;
        const char* digits = v;
        while (v < end && *v >= '0' && *v <= '9' && value <= GFX_SPRITE_MAX_RASTER) value = value * 10 + (*v++ - '0');
        if (v == digits || value < 1 || value > GFX_SPRITE_MAX_RASTER) return 0;
        if (v + 1 < end && v[0] == 'p' && v[1] == 'x') v += 2;
        return v < end && *v == quote ? static_cast<int32_t>(value) : 0;
    }
    return 0;
}

// The width and height of the document's root element, when both are
// plain lengths in its first bytes.
bool svg_logical_size(const char* path, int32_t* width, int32_t* height) {
    char head[kSvgHeadBytes + 1];
    const ssize_t got = read_head(path, head, kSvgHeadBytes);
    if (got <= 0) return false;
    head[got] = '\0';
    const char* const end = head + got;
    const char* tag = strstr(head, "<svg");
    if (tag == nullptr) return false;
    tag += 4;
    const char* const close = static_cast<const char*>(memchr(tag, '>', static_cast<size_t>(end - tag)));
    if (close == nullptr) return false;
    *width = svg_length(tag, close, "width");
    *height = svg_length(tag, close, "height");
    return *width > 0 && *height > 0;
}

void drop(Prefetch* p) {
    gfx_decode_sprite_discard(p->job);
    p->job = nullptr;
    g_counts.dropped += 1;
    g_counts.pending -= 1;
}

}  // namespace

void gfx_prefetch_sprite(const char* text) {
    if (text == nullptr || !gfx_is_assets_path(text)) return;
    if (!ends_with(text, ".png") && !ends_with(text, ".svg")) return;
    // Never more than the loads the sprite table admits.
    const int32_t limit = gfx_sprite_table_limit();
    if (g_counts.pending >= kMostPrefetches || g_counts.pending >= limit) return;
    char resolved[GFX_ASSET_PATH_MAX];
    if (!gfx_resolve_asset_path(text, resolved, sizeof resolved)) return;
    Prefetch* slot = nullptr;
    for (Prefetch& p : g_prefetches) {
        if (p.job != nullptr && strcmp(p.path, resolved) == 0) return;
        if (p.job == nullptr && slot == nullptr) slot = &p;
    }
    if (slot == nullptr) return;
    int32_t width = 0;
    int32_t height = 0;
    const bool sized = ends_with(resolved, ".svg") ? svg_logical_size(resolved, &width, &height)
                                                   : png_logical_size(resolved, &width, &height);
    if (!sized) return;
    // A new record's bake asks at a multiplier of 1.
    SpriteDecodeJob* const job = gfx_begin_checked_sprite_decode(resolved, gfx_sprite_raster_size(width, 1.0),
                                                                 gfx_sprite_raster_size(height, 1.0));
    if (job == nullptr) return;
    memcpy(slot->path, resolved, strlen(resolved) + 1);
    slot->job = job;
    g_counts.started += 1;
    g_counts.pending += 1;
}

SpriteDecodeJob* gfx_take_prefetched_sprite(const char* resolved, int32_t width, int32_t height) {
    if (resolved == nullptr || g_counts.pending == 0) return nullptr;
    for (Prefetch& p : g_prefetches) {
        if (p.job == nullptr || strcmp(p.path, resolved) != 0) continue;
        const int32_t svg = ends_with(resolved, ".svg") ? 1 : 0;
        if (!gfx_decode_sprite_asks(p.job, resolved, width, height, svg) || !gfx_decode_sprite_current(p.job) ||
            gfx_sprite_decoder_spent_ms() >= gfx_sprite_decoder_limits().budget_ms) {
            drop(&p);
            return nullptr;
        }
        SpriteDecodeJob* const job = p.job;
        p.job = nullptr;
        g_counts.taken += 1;
        g_counts.pending -= 1;
        return job;
    }
    return nullptr;
}

void gfx_drop_prefetched_sprites() {
    // Asked to end first, all of them, so that no wait for one holds up the
    // end of the others.
    for (Prefetch& p : g_prefetches) {
        if (p.job != nullptr) gfx_decode_sprite_end_soon(p.job);
    }
    for (Prefetch& p : g_prefetches) {
        if (p.job != nullptr) drop(&p);
    }
}

SpritePrefetchCounts gfx_sprite_prefetch_counts() { return g_counts; }
