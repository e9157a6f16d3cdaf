/*
 * Keeps each distinct pair of font and text as a run laid out into glyph quads, and hands out
 * handles that go stale once the run ends. A use of a font first passes through gfx_prepare_font,
 * which bakes pending atlases and lays the runs out again when needed, so later reads find quads
 * that match the atlas. All functions share one static table with two arenas that fill from the
 * front; text bytes outlast a relayout, while glyph quads are rebuilt from them. Releasing a font
 * ends its runs, packs the remaining text and lays it out again.
 */
#include "gfx/text/cached_text.h"

#include <cstdlib>
#include <cstring>

#include "gfx/text/fonts.h"
#include "gfx/admission/env_integer.h"
#include "host/guest_api/name_key.h"
#include "host/base/utf8.h"

namespace {

// The arenas hold about 2.4 MB, of which the 65,536 quads of 32 bytes take 2 MiB, so the one
// instance is static and starts zeroed: every entry free, at generation 0.
struct TextCache {
    CachedTextRun runs[kTextRuns];
    char text[kTextArenaBytes];       // each run's text followed by a NUL
    // First free byte of the text arena. It falls back only when an addition fails, when a font's
    // release compacts the arena, or when everything is cleared.
    int32_t text_fill;
    GlyphQuad glyphs[kGlyphArenaQuads];
    // First free quad. Layouts append here, and a rebuild starts over from 0.
    int32_t glyph_fill;
    int32_t rebuild_pending;          // 1: the runs must be laid out again
    int32_t failure_budget;           // rebuilds left to fail on purpose (test hook)
    int32_t failure_budget_read;      // 1 once the budget variable was read
};

TextCache g_cache;

// A font's last release drops the runs laid out in it before its slot is
// freed, whoever releases it; installed before any font can be loaded.
[[maybe_unused]] const bool g_release_hook_installed = (gfx_set_font_release_hook(gfx_drop_font_text), true);

bool entry_valid(int32_t e) { return e >= 0 && e < kTextRuns; }

// The entry is stored plus one so that entry 0 at generation 0 does not give 0, the value for no
// handle. Entry 4 at generation 3 gives 5 + 3 * 2048 = 6149. Eleven and twenty bits leave the sign
// bit clear, so a handle is always positive.
int32_t run_handle(int32_t e) {
    return static_cast<int32_t>((static_cast<uint32_t>(e) + 1) |
                                ((g_cache.runs[e].generation & kTextRunGenerationMask) << kTextRunHandleEntryBits));
}

// Empties an entry but keeps what outlives a lifetime.
void clear_run(CachedTextRun* run) {
    const uint32_t generation = run->generation;
    const int32_t retired = run->retired;
    *run = CachedTextRun{};
    run->generation = generation;
    run->retired = retired;
}

// Ends a live run's lifetime: every handle to it becomes stale.
void end_run(CachedTextRun* run) {
    // Clearing first also takes the entry out of use; the generation survives it and is then moved
    // on, so handles already given out no longer match.
    clear_run(run);
    run->generation = (run->generation + 1) & kTextRunGenerationMask;
    // After a wrap to 0 the generations would repeat and an old handle could match a new run, so
    // the entry is given up for good.
    if (run->generation == 0) run->retired = 1;
}

// The rebuild-failure hook for tests: with KAVRIN_ENABLE_TEST_INPUT=1,
// KAVRIN_TEST_FONT_REBUILD_FAILURES (1 to 8) rebuilds fail on purpose.
// True when this rebuild is one of them.
bool injected_rebuild_failure() {
    const char* enabled = getenv("KAVRIN_ENABLE_TEST_INPUT");
    if (enabled == nullptr || strcmp(enabled, "1") != 0) {
        // Without the enabling variable the budget is forgotten, so enabling it again reads the
        // count afresh.
        g_cache.failure_budget = 0;
        g_cache.failure_budget_read = 0;
        return false;
    }
    if (!g_cache.failure_budget_read) {
        const char* budget = getenv("KAVRIN_TEST_FONT_REBUILD_FAILURES");
        if (budget != nullptr && budget[0] != '\0') {
            // Marked as read even when the value is refused: 9 leaves the budget at 0 and is not
            // parsed again. An unset or empty variable is not marked and is looked up at the next
            // rebuild.
            g_cache.failure_budget_read = 1;
            int64_t n = 0;
            if (gfx_decimal_text(budget, &n) && n >= 1 && n <= 8) g_cache.failure_budget = static_cast<int32_t>(n);
        }
    }
    if (g_cache.failure_budget <= 0) return false;
    g_cache.failure_budget -= 1;
    return true;
}

}  // namespace

int32_t gfx_cached_text_from_handle(int32_t handle) {
    if (handle <= 0) return -1;
    // Undoes run_handle: 6149 & 0x7FF is 5, so entry 4, and 6149 >> 11 is generation 3. Low bits
    // of 0 give -1, which entry_valid refuses.
    const int32_t e = (handle & 0x7FF) - 1;
    if (!entry_valid(e)) return -1;
    const CachedTextRun* run = &g_cache.runs[e];
    if (!run->in_use || run->retired) return -1;
    return static_cast<uint32_t>(handle) >> kTextRunHandleEntryBits == run->generation ? e : -1;
}

const CachedTextRun* gfx_cached_text_run(int32_t entry) {
    return entry_valid(entry) ? &g_cache.runs[entry] : nullptr;
}

const GlyphQuad* gfx_cached_text_glyphs(int32_t first) {
    return first >= 0 && first < kGlyphArenaQuads ? &g_cache.glyphs[first] : nullptr;
}

// Works in the atlas's raster pixels, where stbtt_GetBakedQuad advances the pen, and divides each
// box by raster_ratio to get logical units. The run's fields are written only on success; on a 0
// the quads already written to out are to be ignored.
int32_t gfx_layout_text_quads(CachedTextRun* run, int32_t slot, const char* text, GlyphQuad* out,
                              int32_t capacity) {
    const FontSlot* f = gfx_font_slot(slot);
    if (run == nullptr || f == nullptr || text == nullptr) return 0;
    const float ratio = f->raster_ratio;
    const float line_advance = static_cast<float>(f->ascent - f->descent + f->line_gap) * f->pixel_scale;
    float pen_x = 0.0f;
    float pen_y = static_cast<float>(f->ascent) * f->pixel_scale;
    int32_t count = 0;
    float width = 0.0f;
    float height = 0.0f;
    for (int32_t i = 0; i < run->length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r') continue;
        if (c == '\n') {
            pen_x = 0.0f;
            pen_y += line_advance;
            continue;
        }
        if (c < 32 || c > 126) continue;
        if (count >= capacity) return 0;
        stbtt_aligned_quad q;
        stbtt_GetBakedQuad(f->baked, f->atlas_side, f->atlas_side, c - kFontFirstChar, &pen_x, &pen_y, &q, 0);
        GlyphQuad& g = out[count++];
        g = GlyphQuad{q.x0 / ratio, q.y0 / ratio, q.x1 / ratio, q.y1 / ratio, q.s0, q.t0, q.s1, q.t1};
        // The first glyph sets both bounds whatever their sign, as a box can end left of or above
        // the origin; starting from 0 would hide that.
        if (count == 1 || g.x1 > width) width = g.x1;
        if (count == 1 || g.y1 > height) height = g.y1;
    }
    run->glyph_count = count;
    run->width = width;
    run->height = height;
    return 1;
}

int32_t gfx_layout_cached_text(int32_t entry, int32_t slot) {
    if (!entry_valid(entry)) return 0;
    CachedTextRun* run = &g_cache.runs[entry];
    if (run->text_offset < 0 || run->length <= 0) return 0;
    // One quad per byte is the upper bound, so room for the whole length is asked for beforehand.
    // The text "a\nb" needs room for 3 quads but moves glyph_fill by only 2.
    if (static_cast<int64_t>(g_cache.glyph_fill) + run->length > kGlyphArenaQuads) return 0;
    if (!gfx_layout_text_quads(run, slot, &g_cache.text[run->text_offset], &g_cache.glyphs[g_cache.glyph_fill],
                               kGlyphArenaQuads - g_cache.glyph_fill)) {
        return 0;
    }
    run->first_glyph = g_cache.glyph_fill;
    g_cache.glyph_fill += run->glyph_count;
    return 1;
}

int32_t gfx_cache_text(int32_t font, const char* text) {
    // Preparing the font comes before the search, so a run found below is already laid out for the
    // current atlas.
    if (text == nullptr || !gfx_prepare_font(font)) return 0;
    // Looking one byte past the limit tells a text of exactly 8192 bytes from a longer one without
    // reading on to its end.
    const size_t n = strnlen(text, kCachedTextMaxBytes + 1);
    if (n < 1 || n > kCachedTextMaxBytes) return 0;
    const int32_t length = static_cast<int32_t>(n);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
    if (!utf8_is_valid(bytes, length)) return 0;
    const uint32_t hash = name_key_continue_bytes(kNameKeyOffsetBasis, bytes, length);

    int32_t free_entry = -1;
    for (int32_t e = 0; e < kTextRuns; ++e) {
        const CachedTextRun* run = &g_cache.runs[e];
        if (run->in_use) {
            // The hash only narrows the search; the bytes are compared because different texts can
            // share a hash.
            if (run->font == font && run->text_hash == hash && run->length == length && run->text_offset >= 0 &&
                static_cast<int64_t>(run->text_offset) + length < kTextArenaBytes &&
                memcmp(&g_cache.text[run->text_offset], text, n) == 0) {
                return run_handle(e);
            }
        } else if (!run->retired && free_entry < 0) {
            // The search goes on after a free entry is found, since an equal run may sit further
            // along.
            free_entry = e;
        }
    }
    if (free_entry < 0) return 0;
    if (static_cast<int64_t>(g_cache.text_fill) + length + 1 > kTextArenaBytes) return 0;

    const int32_t offset = g_cache.text_fill;
    memcpy(&g_cache.text[offset], text, n);
    g_cache.text[offset + length] = '\0';
    g_cache.text_fill += length + 1;
    CachedTextRun* run = &g_cache.runs[free_entry];
    clear_run(run);
    run->font = font;
    run->text_hash = hash;
    run->text_offset = offset;
    run->length = length;
    run->in_use = 1;
    if (!gfx_layout_cached_text(free_entry, gfx_font_from_handle(font))) {
        // A failed layout has not moved glyph_fill, so only the text is taken back. The generation
        // can stay, as no handle was given out for this run.
        g_cache.text_fill = offset;
        clear_run(run);
        return 0;
    }
    return run_handle(free_entry);
}

float gfx_cached_text_width(int32_t handle) {
    const int32_t e = gfx_cached_text_from_handle(handle);
    if (e < 0 || !gfx_prepare_font(g_cache.runs[e].font)) return 0.0f;
    // Read only after gfx_prepare_font, since a relayout there can change the width.
    return g_cache.runs[e].width;
}

float gfx_cached_text_height(int32_t handle) {
    const int32_t e = gfx_cached_text_from_handle(handle);
    if (e < 0 || !gfx_prepare_font(g_cache.runs[e].font)) return 0.0f;
    return g_cache.runs[e].height;
}

// Text offsets, entries and generations are left alone, so handles stay valid. At the first
// failure later runs still hold their old glyph positions, and the pending flag keeps
// gfx_font_ready at 0 for every font until a rebuild succeeds or the cache is cleared.
int32_t gfx_rebuild_text_cache() {
    if (injected_rebuild_failure()) {
        g_cache.rebuild_pending = 1;
        return 0;
    }
    g_cache.glyph_fill = 0;
    for (int32_t e = 0; e < kTextRuns; ++e) {
        if (!g_cache.runs[e].in_use) continue;
        const int32_t slot = gfx_font_from_handle(g_cache.runs[e].font);
        if (slot < 0 || !gfx_layout_cached_text(e, slot)) {
            g_cache.rebuild_pending = 1;
            return 0;
        }
    }
    g_cache.rebuild_pending = 0;
    return 1;
}

int32_t gfx_text_rebuild_pending() { return g_cache.rebuild_pending; }

// Free entries keep their generation, since no handle carries it yet; only live ones need to move
// on. Retired entries stay retired.
void gfx_clear_text_cache() {
    for (CachedTextRun& run : g_cache.runs) {
        if (run.in_use && !run.retired) {
            end_run(&run);
        } else {
            clear_run(&run);
        }
    }
    g_cache.text_fill = 0;
    g_cache.glyph_fill = 0;
    g_cache.rebuild_pending = 0;
    g_cache.failure_budget = 0;
    g_cache.failure_budget_read = 0;
}

// Must run while the other fonts' slots can still be looked up, because the surviving runs are
// laid out again at the end.
void gfx_drop_font_text(int32_t font) {
    for (CachedTextRun& run : g_cache.runs) {
        if (run.in_use && run.font == font) end_run(&run);
    }
    // The surviving texts move to the front of the arena in entry order, so
    // a long-running process never runs out of text room through releases.
    char* scratch = static_cast<char*>(malloc(kTextArenaBytes));
    if (scratch == nullptr) {
        gfx_clear_text_cache();
        return;
    }
    // Entry order need not be arena order: a reused entry 0 can have its text behind that of entry
    // 1, and packing in place would overwrite bytes not yet moved. Hence the copy through scratch.
    int32_t fill = 0;
    bool complete = true;
    for (CachedTextRun& run : g_cache.runs) {
        if (!run.in_use) continue;
        const int64_t span = static_cast<int64_t>(run.length) + 1;
        if (run.text_offset < 0 || run.length <= 0 || run.text_offset + span > g_cache.text_fill ||
            fill + span > kTextArenaBytes) {
            complete = false;
            break;
        }
        memcpy(&scratch[fill], &g_cache.text[run.text_offset], static_cast<size_t>(span));
        run.text_offset = fill;
        fill += static_cast<int32_t>(span);
    }
    if (complete) {
        memcpy(g_cache.text, scratch, static_cast<size_t>(fill));
        g_cache.text_fill = fill;
    }
    free(scratch);
    // After a broken-off walk some offsets already refer to scratch while the arena still has its
    // old order, so no run can be kept.
    if (!complete || !gfx_rebuild_text_cache()) gfx_clear_text_cache();
}

int32_t gfx_rebuild_fonts() {
    // The runs are laid out again after any bake that succeeded, this
    // font's or not, or the next use of those fonts would find the runs
    // laid out for their old atlases.
    const int32_t rebaked = gfx_bake_pending_fonts();
    // A relayout left pending is retried here even when no font was baked this time.
    return rebaked || gfx_text_rebuild_pending() ? gfx_rebuild_text_cache() : 1;
}

int32_t gfx_font_ready(int32_t handle) { return gfx_font_baked(handle) && !gfx_text_rebuild_pending() ? 1 : 0; }

// The result of the rebuild is not used: another font's failed bake must not block this one, so
// only this font's state and the pending flag decide.
int32_t gfx_prepare_font(int32_t handle) {
    if (gfx_font_from_handle(handle) < 0) return 0;
    gfx_rebuild_fonts();
    return gfx_font_ready(handle);
}

// Measures by the pen, not by glyph boxes, so trailing spaces count, unlike in a run's width.
// Nothing is cached; each call walks the text. A pen ending at 90 with a ratio of 1.5 gives 60.
float gfx_text_width(int32_t font, const char* text) {
    if (text == nullptr || !gfx_prepare_font(font)) return 0.0f;
    const FontSlot* f = gfx_font_slot(gfx_font_from_handle(font));
    float pen_x = 0.0f;
    float pen_y = 0.0f;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        if (*p < 32 || *p > 126) continue;
        stbtt_aligned_quad q;
        stbtt_GetBakedQuad(f->baked, f->atlas_side, f->atlas_side, *p - kFontFirstChar, &pen_x, &pen_y, &q, 0);
    }
    return pen_x / f->raster_ratio;
}

int32_t gfx_fonts_rebake(FontRestoreFailure on_failure, void* context) {
    int32_t baked = 1;
    for (int32_t s = 0; s < kFontSlots; ++s) {
        // The order matters: free slots and known failures are skipped before any bake is tried,
        // and a successful bake also moves on. Only a fresh failure reaches the lines below.
        if (!gfx_font_slot(s)->in_use || gfx_font_bake_known_to_fail(s) || gfx_bake_font_atlas(s)) continue;
        baked = 0;
        if (on_failure != nullptr) on_failure(gfx_font_slot(s), gfx_font_handle(s), context);
    }
    return baked;
}

// Baking comes first because the layout reads the baked glyph tables.
FontRestoreResult gfx_fonts_restore(FontRestoreFailure on_failure, void* context) {
    if (!gfx_fonts_rebake(on_failure, context)) return FONT_RESTORE_FONT_FAILED;
    return gfx_rebuild_text_cache() ? FONT_RESTORE_OK : FONT_RESTORE_TEXT_FAILED;
}
