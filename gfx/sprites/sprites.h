// Sprite resources: images baked at display density into atlas pages,
// named by SpriteHandle (table index + 1 in bits 0-19, generation in bits
// 20-30; 0 is none). Main thread only.
#pragma once

#include <cstdint>

#include "gfx/sprites/sprite_bake.h"
#include "gfx/sprites/sprite_record.h"
#include "gfx/sprites/sprite_table.h"

// Loads the sprite file at path (an asset path) at the given logical size,
// or takes one more reference to the sprite already loaded from that file
// at that size. 0 on failure.
int32_t gfx_load_sprite(const char* path, int32_t width, int32_t height);
// Drops one reference; the last one frees the sprite. A handle that is not
// live is ignored.
void gfx_release_sprite(int32_t handle);

// The 2 x 2 checker record drawn for instances whose handle is not live,
// built on first use (creating a shared page when none exists); null when
// it cannot be.
SpriteRecord* gfx_fallback_sprite();
// Back to its empty state (no page); the next gfx_fallback_sprite builds it.
void gfx_fallback_sprite_reset();

// After a change of the display density or the sprite raster ratio: every
// record in use with a positive logical size is baked again before it is
// next drawn.
void gfx_sprites_mark_dirty();
// Bakes, before a frame draws, the records whose re-bake decode is over;
// until then each is drawn with its old texture.
void gfx_sprites_take_decoded();
// After a render reset: every atlas page is dropped, every record in use
// forgets its texture and is marked dirty, and the fallback record is
// cleared (the drawer's state is the restore's to clear).
void gfx_sprites_invalidate();
// Restore's rebuild: every record in use that has a path is baked again,
// then the fallback record is made again. Each failure logs the restore
// failure line (with reason_name) and the walk goes on; 1 when all worked.
int32_t gfx_sprites_restore(const char* reason_name);
// Graphics shutdown: every record freed without the release steps, and the
// limits read from the environment forgotten.
void gfx_sprites_release_all();
