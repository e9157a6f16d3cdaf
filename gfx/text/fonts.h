// Fonts baked into glyph atlases, named by FontHandle (slot + 1 in bits 0-5,
// generation in bits 6-30; 0 is none).
//
// A font file is read whole and kept, once however many sizes share it
// (gfx/text/font_files.h), so that its 95 printable ASCII characters (32 to 126)
// can be baked again into one alpha atlas whenever the display's font
// raster ratio changes or the renderer loses its textures. Handles survive
// those rebakes. A bake that fails for what the font is (over its budget,
// a glyph wider than any atlas, too large for any atlas, or more than the
// fonts' memory budget has room for, gfx/text/font_memory.h) is not tried again
// at the same ratio, and it stops the text of no other font. Main thread
// only.
#pragma once

#include <stb/stb_truetype.h>

#include <cstdint>

#include "gfx/device/display_metrics.h"
#include "gfx/text/font_limits.h"

struct SDL_Texture;

constexpr int32_t kFontFirstChar = 32;  // ' '
constexpr int32_t kFontCharCount = 95;  // ' ' to '~'
constexpr uint32_t kFontGenerationMask = 0x1FFFFFF;  // 25 bits
constexpr int32_t kFontHandleSlotBits = 6;
constexpr int32_t kFontAtlasFirstMin = 512;
constexpr int32_t kFontAtlasMax = 4096;
constexpr int32_t kFontRasterMax = 65536;
// Font files are read whole, once per load, and kept. The bound is far
// above any font this game uses (the largest is well under 1 MiB, whole
// CJK families are a few tens of MiB) and keeps a planted file (a sparse
// 100 GB one) from being read into memory.
constexpr uint64_t kFontFileMaxBytes = 67108864;

struct FontSlot {
    int32_t in_use;
    stbtt_fontinfo info;                        // parsed from `bytes` at offset 0
    const uint8_t* bytes;                       // the whole file, held in gfx/text/font_files.h and shared
                                                // by every slot of the same file; null when free
    float pixel_scale;                          // raster size / (ascent - descent)
    int32_t ascent;                             // font units, from the hhea table
    int32_t descent;                            // font units, negative below the baseline
    int32_t line_gap;                           // font units
    SDL_Texture* atlas;                         // owned; null before the first bake or after a reset
    stbtt_bakedchar baked[kFontCharCount];      // characters 32 to 126 at the raster size
    int32_t logical_size;                       // pixel size the game asked for
    int32_t raster_size;                        // pixel height of the bake; 0 before the first
    int32_t atlas_side;                         // the square atlas's side; 0 before the first bake
    float raster_ratio;                         // raster size / logical size
    int32_t rebuild_pending;                    // 1: bake again before the next use
    GfxRatio failed_ratio;                      // the font raster ratio the last bake failed at for
                                                // the font's own sake; 0/0 when it did not
    uint32_t generation;                        // 25 bits; kept across lifetimes
    int32_t retired;                            // 1: the generation wrapped, never used again
    int32_t references;
    char path[kFontPathMax];                    // the resolved path
    int64_t file_size;                          // bytes read from the file
};

// Loads the TrueType file at path at a logical size in pixels, or takes one
// more reference to the font already loaded from the same file at that
// size (a failed bake of it is then forgotten: the next use tries again).
// A path whose file is held for another size is not read again: that copy
// is the file.
// 0 for a size that is not positive, no window, or a font that cannot be
// loaded (each failure is logged).
int32_t kavrin_load_font(const char* path, int32_t size);
// Drops one reference; the last one frees the slot and every cached run in
// the font. A handle that is not live is ignored.
void kavrin_gfx_release_font(int32_t handle);

// The slot index of a live handle, else -1.
int32_t gfx_font_from_handle(int32_t handle);
// The handle of slot index s at its current generation (0 for a bad index).
int32_t gfx_font_handle(int32_t slot);
// The slot record (null for a bad index); for the cached text and restore.
FontSlot* gfx_font_slot(int32_t slot);
// Bytes the fonts hold now against their memory budget
// (gfx/text/font_memory.h): every held file and every slot's atlas.
uint64_t gfx_font_memory_held();

// Tries every pending rebake of every font, each on its own: one that fails
// leaves its own font unbaked and the others as they are. 1 when any bake
// succeeded, so that the cached runs are to be laid out again for the new
// atlases (gfx_rebuild_fonts in gfx/text/cached_text.h does both).
int32_t gfx_bake_pending_fonts();
// Pure: 1 when the handle is live and its font has no rebake pending.
int32_t gfx_font_baked(int32_t handle);

// Told a font's handle just before its last reference goes and its slot
// is freed, so that the text laid out in it goes first; the cached text
// installs it. Null: nothing is told.
void gfx_set_font_release_hook(void (*release)(int32_t handle));

// The ratio fonts are baked at: the larger of fit/logical per axis (fit
// sizes truncated), at least 2/1, reduced; 2/1 when any input is not
// positive. Fonts are thus always baked at twice their logical size or more.
GfxRatio gfx_font_raster_ratio(int32_t logical_w, int32_t logical_h, float fit_w, float fit_h);

// Bakes slot s's atlas at the current font raster ratio, growing the atlas
// from its first side up to 4096 until all 95 characters fit, every glyph
// inside its rows (gfx/text/font_bake_fit.h). 1 done; 0 leaves the previous
// atlas and characters in place. A bake over its budget, with a glyph box
// out of range or wider than 4096, too large for 4096, or past the fonts'
// memory budget is remembered with its ratio and fails at once, not tried
// again, until the ratio differs or the font is loaded again.
int32_t gfx_bake_font_atlas(int32_t slot);

// 1 when slot s is in use and its bake is known to fail at the current font
// raster ratio (so a rebake would fail again the same way).
int32_t gfx_font_bake_known_to_fail(int32_t slot);

// Every slot in use is baked again before its next use (the font raster
// ratio changed).
void gfx_fonts_mark_rebuild();

// After a render-target or device reset: every slot in use loses its atlas
// texture and is marked for a rebake.
void gfx_fonts_invalidate();

// Graphics shutdown: every slot in use is released whole, whatever its
// reference count, and the once-per-start-up switches are forgotten.
void gfx_fonts_release_all();
