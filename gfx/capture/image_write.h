// The screenshot image files: an 8-bit RGBA PNG of stored (uncompressed)
// deflate blocks in one IDAT chunk, and a 32-bit top-down BMP.
//
// Both take pixels as 4 bytes each in B, G, R, A order, rows top to bottom,
// each row exactly 4 x width bytes. The picture goes into a new temporary
// file beside the path, which replaces the path's file only once it is
// written whole; a failure removes the temporary file and leaves whatever
// the path named as it was. A path that names anything but a regular file
// (a device, a FIFO, a folder, a symbolic link) is refused with a log line.
#pragma once

#include <cstdint>
#include <cstdio>

// 1 written, 0 failed.
int32_t png_write_rgba(const char* path, int32_t width, int32_t height, const uint8_t* pixels);
int32_t bmp_write_bgra(const char* path, int32_t width, int32_t height, const uint8_t* pixels);

// One PNG chunk: length, type, data, CRC-32 of type and data. 1 written, 0
// on any short write.
int32_t png_write_chunk(FILE* file, const char type[4], const uint8_t* data, uint32_t length);

// Sizes by the formulas, for callers and tests: the raw filtered image, the
// zlib stream of stored blocks, and the whole files.
uint64_t png_raw_size(int32_t width, int32_t height);
uint64_t png_zlib_size(uint64_t raw_size);
uint64_t png_file_size(int32_t width, int32_t height);
uint64_t bmp_file_size(int32_t width, int32_t height);
