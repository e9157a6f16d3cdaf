// Cached text runs (baked labels), named by CachedTextHandle (entry + 1 in
// bits 0-10, generation in bits 11-30; 0 is none). A run lives until its
// font is released or all runs are cleared; an equal font and text reuse it.
//
// A run's text is kept in a fixed text arena and laid out once into glyph
// quads in a fixed glyph arena, so drawing it costs no layout; after a font
// is baked again every run is laid out again under the same handle. Main
// thread only; nothing here allocates except the compaction of a release.
#pragma once

#include <cstdint>

#include "gfx/text/fonts.h"

constexpr int32_t kTextRuns = 1024;
constexpr int32_t kTextArenaBytes = 262144;
constexpr int32_t kGlyphArenaQuads = 65536;
constexpr int32_t kCachedTextMaxBytes = 8192;
constexpr uint32_t kTextRunGenerationMask = 0xFFFFF;  // 20 bits
constexpr int32_t kTextRunHandleEntryBits = 11;

// One glyph of a run: its box relative to the run's origin in logical units
// and its atlas texture coordinates.
struct GlyphQuad {
    float x0, y0, x1, y1;
    float s0, t0, s1, t1;
};

struct CachedTextRun {
    int32_t in_use;
    uint32_t generation;   // 20 bits; kept across lifetimes
    int32_t retired;       // 1: the generation wrapped, never used again
    int32_t font;          // FontHandle
    uint32_t text_hash;    // FNV-1a 32-bit over the text bytes
    int32_t text_offset;   // into the text arena
    int32_t length;        // bytes, without the NUL
    int32_t first_glyph;   // into the glyph arena
    int32_t glyph_count;
    float width;           // logical units: the largest x1, 0 without glyphs
    float height;          // logical units: the largest y1, 0 without glyphs
};

// The run of a NUL-terminated UTF-8 text (1 to 8192 bytes) in a font; 0 on
// failure: a font that is not ready, invalid UTF-8, or no room left (full
// tables are never evicted).
int32_t gfx_cache_text(int32_t font, const char* text);
// Size of a run in logical pixels; 0 for a handle that is not live or whose
// font is not ready.
float gfx_cached_text_width(int32_t handle);
float gfx_cached_text_height(int32_t handle);

// The entry index of a live handle, else -1; the record of an entry (null
// for a bad index).
int32_t gfx_cached_text_from_handle(int32_t handle);
const CachedTextRun* gfx_cached_text_run(int32_t entry);
// The glyph quads of the arena from `first` on (null for a bad index).
const GlyphQuad* gfx_cached_text_glyphs(int32_t first);

// Lays a text out into quads for font slot `slot`, the run's length in
// bytes: '\r' is skipped, '\n' starts a new line, bytes 32 to 126 take one
// quad each, the rest are skipped. Stores the glyph count, width and height
// in the run. 0 when the capacity runs out.
int32_t gfx_layout_text_quads(CachedTextRun* run, int32_t slot, const char* text, GlyphQuad* out,
                              int32_t capacity);
// Lays run `entry` out at the end of the glyph arena with font slot `slot`
// (its font is not checked here); 0 on failure. The cache's own adding and
// rebuilding lay runs out through it.
int32_t gfx_layout_cached_text(int32_t entry, int32_t slot);
// Lays every run in use out again from an empty glyph arena, in entry
// order; 0 (and a rebuild left pending) when one fails.
int32_t gfx_rebuild_text_cache();
// 1 while the runs still have to be laid out again.
int32_t gfx_text_rebuild_pending();
// Forgets every run: each live handle becomes stale.
void gfx_clear_text_cache();
// Drops every run in the font and compacts the text arena; the other runs
// keep their handles and are laid out again (all runs are cleared when that
// fails).
void gfx_drop_font_text(int32_t font);

// The rebuild of the fonts, asked for by name: every pending rebake of every
// font tried (gfx_bake_pending_fonts), then every cached run laid out again
// after any rebake that succeeded or while a relayout is pending. 1 when the
// runs are laid out.
int32_t gfx_rebuild_fonts();
// Pure: 1 when the handle is live, its font has no rebake pending and the
// cached runs are laid out.
int32_t gfx_font_ready(int32_t handle);
// What every use of a font goes through, so that a density change is
// caught up on the first use after it: for a live handle gfx_rebuild_fonts,
// then gfx_font_ready; 0 for a handle that is not live, nothing rebuilt.
int32_t gfx_prepare_font(int32_t handle);

// Sum of the advances of the printable bytes of a NUL-terminated text, in
// logical pixels; 0 for a null text or a font that is not ready. Other
// bytes, line feeds included, are skipped.
float gfx_text_width(int32_t font, const char* text);

// The outcome of gfx_fonts_restore.
enum FontRestoreResult : int32_t {
    FONT_RESTORE_OK = 1,
    FONT_RESTORE_FONT_FAILED = 0,   // an atlas did not bake; the runs were not touched
    FONT_RESTORE_TEXT_FAILED = -1,  // every atlas baked; laying out the cached runs failed
};
// Called for each slot whose atlas fails to bake during a restore.
using FontRestoreFailure = void (*)(const FontSlot* slot, int32_t handle, void* context);
// Every slot in use bakes its atlas again after a reset, each failure
// reported through on_failure (which may be null) and the walk going on, so
// one attempt reports every font that is missing. A slot whose bake is
// known to fail at this ratio is passed over, neither baked nor reported:
// no bake gives it an atlas before the ratio or its file changes, and it
// must not hold back the text of every other font. 1 when all baked.
int32_t gfx_fonts_rebake(FontRestoreFailure on_failure, void* context);
// Rebuilds all fonts and cached runs after a reset: gfx_fonts_rebake, then,
// only when every atlas baked, every cached run laid out again.
FontRestoreResult gfx_fonts_restore(FontRestoreFailure on_failure, void* context);
