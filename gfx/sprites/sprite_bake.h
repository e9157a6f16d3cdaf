// The steps of a sprite bake: the limits, decoding a raster file, committing
// pixels to an atlas page and the preparation log line.
#pragma once

#include <cstdint>

#include "gfx/sprites/sprites.h"

// What the decoded file was; all zero for SVG.
struct SpriteSource {
    int32_t width;
    int32_t height;
    int32_t enlarged;        // 1: scaled up to fill the requested size
    uint64_t decoded_bytes;  // width x height x 4
};

// 1 when a raster of width x height from the file at path is within the
// KAVRIN_GFX_MAX_SPRITE_* limits (read once); 0 with a log line when not.
int32_t gfx_check_sprite_limits(const char* path, int32_t width, int32_t height);
// Starts the decode a bake of the record at its current raster would make,
// side by side with others, for its next bake to take; nothing when the
// same one is pending or the bake's limits would refuse it. A pending one
// for another raster or an older file is ended.
void gfx_start_sprite_decode(SpriteRecord* record);
// The same for a file at a raster of width x height: a decode started
// side by side (gfx/sprites/sprite_decoder.h), or null when the bake's limits
// would refuse it or it could not be made.
struct SpriteDecodeJob* gfx_begin_checked_sprite_decode(const char* path, int32_t width, int32_t height);
// Ends a pending decode of the record and drops it.
void gfx_drop_sprite_decode(SpriteRecord* record);
// Forgets the limits so that a later start-up reads them again.
void gfx_sprite_limits_forget();

// Premultiplied RGBA pixels of exactly width x height (malloc'd) from a
// raster file, fitted and centred by nearest neighbour; null on failure
// (with a line on standard error).
uint8_t* bake_raster_to_rgba_sized(const char* path, int32_t width, int32_t height, SpriteSource* source);

// Puts premultiplied pixels (or, when `straight`, pixels already turned
// back to straight alpha) into the record's atlas allocation (reused when
// it fits) or a new one, and fills the record. Takes the pixels in every
// case. 1, or 0 with the record's previous bake kept.
int32_t gfx_commit_sprite(SpriteRecord* record, const char* path, int32_t logical_width,
                          int32_t logical_height, uint8_t* pixels, int32_t width, int32_t height,
                          int32_t required_width, int32_t required_height, const SpriteSource* source,
                          int32_t straight = 0);

// KAVRIN_GFX_LOG_SPRITES (read once): 1 when its first character is '1'.
int32_t gfx_sprite_logging();
void gfx_log_sprite_preparation(const SpriteRecord* record, const char* path, int32_t replace);
