// Reading the drawn frame back into an image file.
#pragma once

#include <cstdint>

// Captures the whole render target as a PNG (png = 1) or BMP (png = 0). A
// path that is not absolute is written below the asset root. 1 written, 0
// failed.
int32_t gfx_capture_screenshot(const char* path, int32_t png);

// 1 when a path is absolute: it begins with '/' or '\', or it is a drive
// path (a letter, ':', then '/' or '\').
int32_t gfx_path_is_absolute(const char* path);
