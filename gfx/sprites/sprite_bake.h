// The steps of a sprite bake: the limits, decoding a raster file, committing
// pixels to an atlas page and the preparation log line.
#pragma once

#include <cstdint>

#include "gfx/sprites/sprite_decoder.h"
#include "gfx/sprites/sprite_record.h"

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

// Raster extent of a logical extent at a ratio num/den and a multiplier.
int32_t gfx_raster_size_for_ratio(int32_t extent, int64_t num, int64_t den, double multiplier);
// The same at the current sprite raster ratio.
int32_t gfx_sprite_raster_size(int32_t extent, double multiplier);
// Decodes the file and commits it to the record at the current ratio and
// the record's multiplier: 1, or 0 with the record as it was.
int32_t gfx_bake_sprite(SpriteRecord* record, const char* path, int32_t logical_width, int32_t logical_height);
// A sharper bake when drawing needs multiplier m: 1 when nothing had to be
// done or the bake worked, 0 when skipped or failed.
int32_t gfx_raise_sampling_multiplier(SpriteRecord* record, double m);

// Pixel helpers of the bake (in place, 4 bytes R, G, B, A a pixel).
void premultiply_rgba(uint8_t* pixels, uint64_t count);
void unpremultiply_rgba(uint8_t* pixels, uint64_t count);
