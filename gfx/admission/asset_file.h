// Reading asset files, whole or in pieces. What a file is, and how long, is
// decided from the open descriptor before a byte is read, and the open never
// waits: a FIFO, a device or a folder named as an asset is refused at once
// for what it is instead of blocking loading or being read without end, and
// a file past the caller's bound is never read.
#pragma once

#include <cstddef>
#include <cstdint>

enum AssetFileStatus : int32_t {
    ASSET_FILE_OK = 0,
    ASSET_FILE_UNREADABLE = 1,  // cannot be opened, or not a regular file
    ASSET_FILE_TOO_LARGE = 2,   // more bytes than the caller's bound
    ASSET_FILE_NO_MEMORY = 3,
    ASSET_FILE_SHORT_READ = 4,  // a read failed, or the file shrank while read
};

struct stat;

// The regular file at path opened for reading, its status in *st; -1 for
// anything else (O_NONBLOCK: opening a FIFO would otherwise wait for a
// writer; O_NOCTTY: a terminal named as an asset never becomes ours).
int gfx_open_asset_file(const char* path, struct stat* st);

// The size of the regular file at path in `size`; ASSET_FILE_UNREADABLE
// for anything else.
AssetFileStatus gfx_asset_file_size(const char* path, uint64_t* size);

// The whole regular file at path, of at most max_bytes bytes: `bytes`
// (malloc'd, owned by the caller, never null on success even for an empty
// file) and `size`. On failure `bytes` is null and `size` 0, except that a
// file past the bound leaves its size there for the caller's message.
AssetFileStatus gfx_read_asset_file(const char* path, uint64_t max_bytes, uint8_t** bytes, uint64_t* size);

// Receives the next bytes of a file read in pieces.
using AssetFilePiece = void (*)(void* context, const uint8_t* bytes, size_t size);

// The regular file at path, of at most max_bytes bytes, read in order
// through buffer[0..buffer_bytes) and handed to `piece` one buffer at a
// time, so that reading it costs the buffer whatever the file's size; its
// size in `size`, as gfx_read_asset_file gives it (never ASSET_FILE_NO_MEMORY).
// Pieces already handed on before a failure are the caller's to discard.
AssetFileStatus gfx_stream_asset_file(const char* path, uint64_t max_bytes, uint8_t* buffer, size_t buffer_bytes,
                                      AssetFilePiece piece, void* context, uint64_t* size);
