// Font files held in memory, each once. A font is loaded at several sizes
// and each size is a slot of its own, but a slot only reads its file: the
// slots that loaded identical bytes from the same resolved path share one
// buffer, counted by its users and freed with the last of them. Each load
// still reads the file whole, so that a file changed on disk is taken as
// the new file it is. Main thread only.
#pragma once

#include <cstdint>

#include "gfx/fonts.h"

// Every font slot holds at most one file, so the table is never the first
// to run out.
constexpr int32_t kFontFiles = kFontSlots;

struct FontFile {
    uint8_t* bytes;           // the whole file, malloc'd; null when the entry is free
    int64_t size;             // bytes in the file
    int32_t users;            // font slots that hold it
    char path[kFontPathMax];  // the resolved path it was read from
};

// Takes a file just read whole from path (bytes, malloc'd, size > 0) and
// gives the copy to keep, with one more user: the held copy of identical
// bytes read from the same path (the new bytes are freed), else the new
// bytes themselves in a free entry. Null, the bytes freed, when no entry is
// free.
const uint8_t* gfx_hold_font_file(const char* path, uint8_t* bytes, int64_t size);

// One user of the held file whose copy starts at bytes lets it go; the last
// one frees it. Null or bytes that no entry holds are ignored.
void gfx_release_font_file(const uint8_t* bytes);

// The entry that holds the copy starting at bytes, else null.
const FontFile* gfx_held_font_file(const uint8_t* bytes);
