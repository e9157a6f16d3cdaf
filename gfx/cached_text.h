// Cached text runs (baked labels), named by CachedTextHandle (entry + 1 in
// bits 0-10, generation in bits 11-30; 0 is none). A run lives until its
// font is released or all runs are cleared; an equal font and text reuse it.
#pragma once

#include <cstdint>

// The run of a NUL-terminated UTF-8 text in a font; 0 on failure.
int32_t gfx_cache_text(int32_t font, const char* text);
// Size of a run in logical pixels; 0 for a handle that is not live or whose
// font is not ready.
float gfx_cached_text_width(int32_t handle);
float gfx_cached_text_height(int32_t handle);
