// Sprite resources: images baked at display density into atlas pages,
// named by SpriteHandle (table index + 1 in bits 0-19, generation in bits
// 20-30; 0 is none).
#pragma once

#include <cstdint>

// Loads the sprite file at path (relative to the asset root) at the given
// logical size, or takes one more reference to the sprite already loaded
// from that file at that size. 0 on failure.
int32_t gfx_load_sprite(const char* path, int32_t width, int32_t height);
// Drops one reference; the last one frees the sprite. A handle that is not
// live is ignored.
void gfx_release_sprite(int32_t handle);
