#include "gfx/font_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

FontFile g_files[kFontFiles];

FontFile* holding(const uint8_t* bytes) {
    if (bytes == nullptr) return nullptr;
    for (FontFile& f : g_files) {
        if (f.bytes == bytes) return &f;
    }
    return nullptr;
}

}  // namespace

const uint8_t* gfx_hold_font_file(const char* path, uint8_t* bytes, int64_t size) {
    FontFile* free_entry = nullptr;
    for (FontFile& f : g_files) {
        if (f.bytes == nullptr) {
            if (free_entry == nullptr) free_entry = &f;
            continue;
        }
        // The path alone does not make two reads one file: it may have been
        // replaced in between, and then the new bytes are a file of their own.
        if (f.size == size && strcmp(f.path, path) == 0 && memcmp(f.bytes, bytes, static_cast<size_t>(size)) == 0) {
            free(bytes);
            f.users += 1;
            return f.bytes;
        }
    }
    if (free_entry == nullptr) {
        free(bytes);
        return nullptr;
    }
    free_entry->bytes = bytes;
    free_entry->size = size;
    free_entry->users = 1;
    snprintf(free_entry->path, sizeof free_entry->path, "%s", path);
    return bytes;
}

void gfx_release_font_file(const uint8_t* bytes) {
    FontFile* const f = holding(bytes);
    if (f == nullptr) return;
    f->users -= 1;
    if (f->users > 0) return;
    free(f->bytes);
    *f = FontFile{};
}

const FontFile* gfx_held_font_file(const uint8_t* bytes) { return holding(bytes); }
