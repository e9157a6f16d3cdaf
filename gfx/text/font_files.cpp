/*
 * Keeps a fixed table of file buffers in which null bytes mark a free entry. Callers must ask by
 * path first and hand over a newly read buffer only on a miss, because holding does not look for
 * duplicates; release finds the entry by buffer address.
 */
#include "gfx/text/font_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

FontFile g_files[kFontFiles];

FontFile* holding(const uint8_t* bytes) {
    // Free entries have null bytes, so without this test a null argument would match one of them.
    if (bytes == nullptr) return nullptr;
    for (FontFile& f : g_files) {
        if (f.bytes == bytes) return &f;
    }
    return nullptr;
}

}  // namespace

const uint8_t* gfx_share_font_file(const char* path, int64_t* size) {
    for (FontFile& f : g_files) {
        if (f.bytes == nullptr || strcmp(f.path, path) != 0) continue;
        f.users += 1;
        *size = f.size;
        return f.bytes;
    }
    return nullptr;
}

const uint8_t* gfx_hold_font_file(const char* path, uint8_t* bytes, int64_t size) {
    for (FontFile& f : g_files) {
        if (f.bytes != nullptr) continue;
        f.bytes = bytes;
        f.size = size;
        f.users = 1;
        snprintf(f.path, sizeof f.path, "%s", path);
        return bytes;
    }
    free(bytes);
    return nullptr;
}

void gfx_release_font_file(const uint8_t* bytes) {
    FontFile* const f = holding(bytes);
    if (f == nullptr) return;
    f->users -= 1;
    if (f->users > 0) return;
    // Resetting the entry after the free nulls bytes, which opens it to the next hold.
    free(f->bytes);
    *f = FontFile{};
}

const FontFile* gfx_held_font_file(const uint8_t* bytes) { return holding(bytes); }

uint64_t gfx_font_files_bytes() {
    uint64_t held = 0;
    for (const FontFile& f : g_files) {
        if (f.bytes != nullptr) held += static_cast<uint64_t>(f.size);
    }
    return held;
}
