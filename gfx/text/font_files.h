// Font files held in memory, each once. A font is loaded at several sizes
// and each size is a slot of its own, but a slot only reads its file: the
// slots that loaded the same resolved path share one buffer, counted by its
// users and freed with the last of them. A path already held is not read
// again: the later sizes take the copy the first one read, so that all of
// a font's sizes draw the same font and a file rewritten while its sizes
// load is held once, not once for each version a load happened to read. A
// file changed on disk is read as the new file it is once every size of
// the old one has let it go. Main thread only.
#pragma once

#include <cstdint>

#include "gfx/text/font_limits.h"

// Every font slot holds at most one file, so the table is never the first
// to run out.
constexpr int32_t kFontFiles = kFontSlots;

struct FontFile {
    uint8_t* bytes;           // the whole file, malloc'd; null when the entry is free
    int64_t size;             // bytes in the file
    int32_t users;            // font slots that hold it
    char path[kFontPathMax];  // the resolved path it was read from
};

// The copy held from path, with one more user, and its size in *size; null
// (and *size untouched) when no copy from path is held.
const uint8_t* gfx_share_font_file(const char* path, int64_t* size);

// Takes a file just read whole from path (bytes, malloc'd, size > 0), whose
// path no entry holds, and gives it an entry with one user; the bytes are
// the copy to keep. Null, the bytes freed, when no entry is free.
const uint8_t* gfx_hold_font_file(const char* path, uint8_t* bytes, int64_t size);

// One user of the held file whose copy starts at bytes lets it go; the last
// one frees it. Null or bytes that no entry holds are ignored.
void gfx_release_font_file(const uint8_t* bytes);

// The entry that holds the copy starting at bytes, else null.
const FontFile* gfx_held_font_file(const uint8_t* bytes);

// Bytes of every held file together.
uint64_t gfx_font_files_bytes();
