// The table the sprite records live in, and their handles: storage that the
// bake (its log line names the handle) and the prefetch (bounded by the
// table's size) read beneath the loads and releases of gfx/sprites/sprites.h.
// Main thread only.
#pragma once

#include <cstdint>

#include "gfx/sprites/sprite_record.h"

// The live record of a handle, or null (the handle is stale).
SpriteRecord* gfx_sprite_from_handle(int32_t handle);
// The handle of table index i (0 above the handle range).
int32_t gfx_sprite_handle(int32_t index);
// The table, for the walks of drawing, the watch and restore. Records may
// move when the table grows: keep indices, not pointers, across a load.
SpriteRecord* gfx_sprite_record(int32_t index);
int32_t gfx_sprite_capacity();
// The table index of a record, -1 for one outside the table (the fallback).
int32_t gfx_sprite_index_of(const SpriteRecord* record);
int32_t gfx_sprite_live_count();
// The most records the table may hold (KAVRIN_GFX_MAX_SPRITES, read once).
int32_t gfx_sprite_table_limit();
// KAVRIN_GFX_MAX_SPRITES as configured (0: unset), for the table-full line.
int32_t gfx_sprite_configured_limit();
// 1 when the table holds at least n records.
int32_t gfx_reserve_sprites(int32_t n);
// A record taken into use (+1) or freed (-1); the count stays at 0 or above.
void gfx_sprite_count_live(int32_t delta);
// Frees the records themselves (their paths and decodes are the caller's)
// and forgets the configured limit.
void gfx_sprite_table_release();
