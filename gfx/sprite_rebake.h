// Baking a sprite again before it is drawn, once the density, the raster
// ratio or a render reset has left it dirty. A re-bake can fail for what
// the file is at the new size (an SVG admitted at one raster and refused
// at a larger one, a file gone or replaced), and reading, checking and
// parsing it again at every frame would cost that every frame; so a
// failure is remembered with what it failed at, and tried again only when
// one of those changes.
#pragma once

#include <cstdint>

#include "gfx/sprites.h"

// Bakes a dirty record again unless the same re-bake failed before and
// nothing it depends on changed since: the raster size, the density and
// the file (looked at no more than once per drawing frame). 1 when the
// record is clean (baked now or already); 0 while its re-bake stands
// failed, when the caller draws the fallback in its place. A failure
// writes its refusal lines once.
int32_t gfx_rebake_dirty_sprite(SpriteRecord* record, uint64_t frame);
