// Baking a sprite again: before it is drawn, once the density, the raster
// ratio or a render reset has left it dirty, and when the asset watch finds
// its file changed. A re-bake can fail for what the file is at the new size
// or what it has become (an SVG admitted at one raster and refused at a
// larger one, a file gone or replaced by one that is refused), and reading,
// checking and parsing it again at every frame or every change under the
// asset root would cost that every time; so a failure is remembered with
// what it failed at, and tried again only when one of those changes.
#pragma once

#include <cstdint>

#include "gfx/sprites/sprite_record.h"

// Bakes a dirty record again unless the same re-bake failed before and
// nothing it depends on changed since: the raster size, the density and
// the file (looked at no more than once per drawing frame). 1 when the
// record is clean (baked now or already); 0 while its re-bake stands
// failed, when the caller draws the fallback in its place. A failure
// writes its refusal lines once.
int32_t gfx_rebake_dirty_sprite(SpriteRecord* record, uint64_t frame);
// While a dirty record's new decode runs, the draws above keep its old
// texture; this bakes it once the decode is over, before a frame draws
// anything, so no frame shows it half old and half new. 1 when baked.
int32_t gfx_rebake_decoded_sprite(SpriteRecord* record);

// What gfx_rebake_changed_sprite did.
constexpr int32_t GFX_REBAKE_BAKED = 1;
constexpr int32_t GFX_REBAKE_FAILED = 0;       // tried now and failed; remembered
constexpr int32_t GFX_REBAKE_NOT_TRIED = -1;   // the same bake of the same file failed before

// The watch's bake of a clean record whose file is newer than its bake:
// tried unless the same file (modification time, size and inode) failed
// before at the same raster and density. A failure keeps the image baked
// before it and writes its refusal lines once per change of the file.
int32_t gfx_rebake_changed_sprite(SpriteRecord* record);

// The same in two steps, so that the game goes on drawing the old image
// while the file is decoded: the start (GFX_REBAKE_STARTED, or
// GFX_REBAKE_NOT_TRIED for a file that failed before as it is), then, once
// gfx_rebake_changed_ready, the bake that takes the decode.
constexpr int32_t GFX_REBAKE_STARTED = 2;
int32_t gfx_rebake_start_changed(SpriteRecord* record);
int32_t gfx_rebake_changed_ready(const SpriteRecord* record);
// GFX_REBAKE_BAKED or GFX_REBAKE_FAILED; GFX_REBAKE_NOT_TRIED when the
// record became dirty meanwhile (its next drawing bakes it).
int32_t gfx_rebake_finish_changed(SpriteRecord* record);

// Starts, side by side with others, the decode a re-bake of the record
// would make now (unless the same re-bake failed before on the same file),
// for that re-bake to take: a window change re-bakes every sprite at once.
void gfx_rebake_start_decode(SpriteRecord* record);
