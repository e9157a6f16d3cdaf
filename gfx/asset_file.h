// Reading asset files whole. What a file is, and how long, is decided from
// the open descriptor before a byte is read, and the open never waits: a
// FIFO, a device or a folder named as an asset is refused at once for what
// it is instead of blocking loading or being read without end, and a file
// past the caller's bound is never read.
#pragma once

#include <cstdint>

enum AssetFileStatus : int32_t {
    ASSET_FILE_OK = 0,
    ASSET_FILE_UNREADABLE = 1,  // cannot be opened, or not a regular file
    ASSET_FILE_TOO_LARGE = 2,   // more bytes than the caller's bound
    ASSET_FILE_NO_MEMORY = 3,
    ASSET_FILE_SHORT_READ = 4,  // a read failed, or the file shrank while read
};

// The size of the regular file at path in `size`; ASSET_FILE_UNREADABLE
// for anything else.
AssetFileStatus gfx_asset_file_size(const char* path, uint64_t* size);

// The whole regular file at path, of at most max_bytes bytes: `bytes`
// (malloc'd, owned by the caller, never null on success even for an empty
// file) and `size`. On failure `bytes` is null and `size` 0, except that a
// file past the bound leaves its size there for the caller's message.
AssetFileStatus gfx_read_asset_file(const char* path, uint64_t max_bytes, uint8_t** bytes, uint64_t* size);
