// Sprite atlas pages.
#pragma once

#include <cstdint>

// 1 when n is accepted as the page size (a power of two from 256 to 4096,
// before any page exists), else 0.
int32_t gfx_set_atlas_page_size(int32_t n);
