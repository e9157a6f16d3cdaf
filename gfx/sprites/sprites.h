// Sprite resources: images baked at display density into atlas pages,
// named by SpriteHandle (table index + 1 in bits 0-19, generation in bits
// 20-30; 0 is none). Main thread only.
#pragma once

#include <SDL3/SDL_render.h>

#include <cstdint>

constexpr int32_t GFX_SPRITE_INDEX_MASK = 0xFFFFF;
constexpr int32_t GFX_SPRITE_GENERATION_SHIFT = 20;
constexpr uint32_t GFX_SPRITE_GENERATION_MASK = 0x7FF;
// The largest table index that still has a handle.
constexpr int32_t GFX_SPRITE_MAX_INDEX = 1048574;
// The largest raster extent a bake asks for.
constexpr int32_t GFX_SPRITE_MAX_RASTER = 65536;

// What a failed re-bake (of a dirty record, or the watch's after its file
// changed) was asked for, and the file as it stood then
// (gfx/sprites/sprite_rebake.h).
struct SpriteRebakeFailure {
    int32_t failed;            // 1: the last re-bake at the fields below failed
    int32_t raster_width;      // the raster it was asked at
    int32_t raster_height;
    int32_t density;           // density_generation then
    int64_t file_seconds;      // the file's modification time, size and inode then; all 0 when
    int64_t file_nanoseconds;  // it could not be looked at
    uint64_t file_bytes;
    uint64_t file_inode;
    uint64_t checked_frame;    // the drawing frame the file was last looked at for a change
};

struct SpriteRecord {
    char* path;                 // resolved absolute path (malloc'd); null when free or for the fallback
    int32_t raster_width;       // pixel size of the baked image in its page
    int32_t raster_height;
    int32_t logical_width;      // size the game asked for, logical units
    int32_t logical_height;
    int32_t required_width;     // raster size computed for the last bake
    int32_t required_height;
    int32_t source_width;       // decoded raster file size; 0 for SVG
    int32_t source_height;
    int32_t underprovisioned;   // 1: the raster file was enlarged to fill the required size
    uint64_t decoded_bytes;     // source width x height x 4; 0 for SVG
    uint64_t prepared_bytes;    // raster width x height x 4
    double sampling_multiplier; // >= 1, 1.0 at load; only grows while the record lives
    double frame_need;          // largest multiplier this frame's instances need
    uint64_t frame_stamp;       // drawing frame that frame_need belongs to
    int32_t last_failed_width;  // raster size of the last failed raised-multiplier bake; 0 after a good bake
    int32_t last_failed_height;
    int32_t page;               // atlas page index, -1 when none
    int32_t image_x;            // top-left pixel of the image in the page
    int32_t image_y;
    int32_t padded_x;           // the page allocation holding the image (maybe larger, when reused)
    int32_t padded_y;
    int32_t padded_width;
    int32_t padded_height;
    float uv_left;              // texture coordinates of the image
    float uv_top;
    float uv_right;
    float uv_bottom;
    int64_t source_time;        // file modification time (s) at the bake, looked at before it was read
    int64_t source_nanoseconds; // and the rest of the file's identity then: a rewrite within the same
    uint64_t source_bytes;      // second, or a replacement, changes one of these
    uint64_t source_inode;
    SDL_Texture* texture;       // the page's texture at bake time (not owned)
    int32_t opaque;             // 1: every pixel of the baked image has alpha 255
    uint32_t bake_serial;       // names the last bake among all bakes of the process: the pixels
                                // at the same page and place may be new
    int32_t in_use;             // 1: holds a loaded sprite
    int32_t ref_count;          // loads not yet released
    int32_t dirty;              // 1: to be baked again before it is drawn
    uint32_t generation;        // 11 bits; advanced by every final release
    uint32_t surface_generation;   // surface_generation at the last bake
    uint32_t renderer_generation;  // renderer_generation at the last bake
    int32_t retired;            // 1: the generation wrapped; never used again
    SpriteRebakeFailure rebake;  // the last failed re-bake; cleared by a good bake
    struct SpriteDecodeJob* decode;  // a re-bake's decode started ahead of it; null when none
    int32_t watch_pending;      // 1: the watch started a re-bake of the changed file, taken once decoded
    SpriteRebakeFailure watch_ask;  // what that re-bake asked, and the file as it stood then
};

// Loads the sprite file at path (an asset path) at the given logical size,
// or takes one more reference to the sprite already loaded from that file
// at that size. 0 on failure.
int32_t gfx_load_sprite(const char* path, int32_t width, int32_t height);
// Drops one reference; the last one frees the sprite. A handle that is not
// live is ignored.
void gfx_release_sprite(int32_t handle);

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
// 1 when the table holds at least n records.
int32_t gfx_reserve_sprites(int32_t n);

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

// Pixel helpers of the bake (in place, 4 bytes R, G, B, A a pixel).
void premultiply_rgba(uint8_t* pixels, uint64_t count);
void unpremultiply_rgba(uint8_t* pixels, uint64_t count);
