// Reading a sprite file's bytes inside the decoder: from the descriptor the
// game opened it on (the decoder is never given a path), or, for the tools
// and tests that rasterise a file of their own, from a path opened the way
// the game opens one.
#pragma once

#include <cstdint>

// Exactly `size` bytes from fd, read from where it stands (malloc'd, owned
// by the caller, never null on success even for no bytes): 1, or 0 with
// *bytes null when fewer or more are there (the file changed since it was
// measured) or a read fails.
int32_t decoder_read_exactly(int fd, uint64_t size, uint8_t** bytes);

// The whole regular file at path, of at most max_bytes bytes: 1 with *bytes
// and *size, or 0. The open never waits: a FIFO or a device is refused.
int32_t decoder_read_path(const char* path, uint64_t max_bytes, uint8_t** bytes, uint64_t* size);
