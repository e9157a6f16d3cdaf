// The sprite record and the handle's layout: what the table, the bake, the
// re-bake and drawing share, apart from the files that fill it.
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
