#include "gfx/text/cached_text.h"

#include <SDL3/SDL_render.h>
#include <SDL3/SDL_surface.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "gfx/drawing/text_draw.h"
#include "tests/gfx/font_test_support.h"
#include "tests/gfx/test_frame.h"

namespace {

int32_t entry_of(int32_t handle) { return (handle & 0x7FF) - 1; }
int32_t generation_of(int32_t handle) { return static_cast<uint32_t>(handle) >> 11; }

TEST_F(FontTest, CachingReusesRunsAndRefusesBadTexts) {
    const int32_t sans = load(kSans, 18);
    const int32_t serif = load(kSerif, 18);
    const int32_t level = gfx_cache_text(sans, "LEVEL");
    EXPECT_EQ(entry_of(level), 0);
    EXPECT_EQ(gfx_cache_text(sans, "LEVEL"), level);
    EXPECT_EQ(entry_of(gfx_cache_text(sans, "LEVEL ")), 1);
    EXPECT_EQ(entry_of(gfx_cache_text(serif, "LEVEL")), 2);
    EXPECT_EQ(entry_of(gfx_cache_text(sans, "caf\xC3\xA9")), 3);  // valid UTF-8; the two bytes draw nothing

    const std::string too_long(kCachedTextMaxBytes + 1, 'a');
    struct Refused {
        int32_t font;
        const char* text;
    };
    const Refused refused[] = {
        {sans, nullptr}, {sans, ""}, {sans, "\xC3\x28"}, {sans, "\xED\xA0\x80"},
        {sans, too_long.c_str()}, {0, "LEVEL"}, {sans + 64, "LEVEL"},
    };
    for (const Refused& r : refused) EXPECT_EQ(gfx_cache_text(r.font, r.text), 0);
    EXPECT_GT(gfx_cache_text(sans, too_long.substr(1).c_str()), 0);  // 8,192 bytes fit

    // Sizes of handles that are not live are 0.
    for (const int32_t h : {0, -1, level + (1 << 11), 1024, 1025, 2047}) {
        EXPECT_EQ(gfx_cached_text_from_handle(h), -1) << h;
        EXPECT_EQ(gfx_cached_text_width(h), 0.0f) << h;
    }
}

TEST_F(FontTest, LayoutOfLinesAndSkippedBytes) {
    const int32_t h = load(kSans, 18);
    const FontSlot* f = slot_of(h);
    const float line = static_cast<float>(f->ascent - f->descent + f->line_gap) * f->pixel_scale / f->raster_ratio;

    const CachedTextRun* one = gfx_cached_text_run(entry_of(gfx_cache_text(h, "A")));
    const CachedTextRun* two = gfx_cached_text_run(entry_of(gfx_cache_text(h, "A\nB")));
    EXPECT_EQ(one->glyph_count, 1);
    EXPECT_EQ(two->glyph_count, 2);
    EXPECT_GT(two->height, one->height + line * 0.9f);  // B sits a line below A
    EXPECT_LT(two->height, one->height + line * 1.1f);
    const GlyphQuad* b = gfx_cached_text_glyphs(two->first_glyph + 1);
    EXPECT_LT(b->x0, 2.0f);  // the line feed went back to the left edge

    const CachedTextRun* blank = gfx_cached_text_run(entry_of(gfx_cache_text(h, "\r\n")));
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->in_use, 1);
    EXPECT_EQ(blank->glyph_count, 0);
    EXPECT_EQ(blank->width, 0.0f);
    EXPECT_EQ(blank->height, 0.0f);

    // The width is the right edge of the widest glyph, a little short of
    // the summed advances.
    const CachedTextRun* word = gfx_cached_text_run(entry_of(gfx_cache_text(h, "WOLDRUN")));
    const float advances = gfx_text_width(h, "WOLDRUN");
    EXPECT_EQ(word->width, gfx_cached_text_glyphs(word->first_glyph + 6)->x1);
    EXPECT_GT(word->width, advances - 3.0f);
    EXPECT_LE(word->width, advances + 1.0f);
}

TEST_F(FontTest, ClearingMakesEveryHandleStale) {
    const int32_t h = load(kSans, 18);
    const int32_t a = gfx_cache_text(h, "TIME");
    const int32_t b = gfx_cache_text(h, "SEC");
    gfx_clear_text_cache();
    EXPECT_EQ(gfx_cached_text_from_handle(a), -1);
    EXPECT_EQ(gfx_cached_text_from_handle(b), -1);
    const int32_t again = gfx_cache_text(h, "SEC");
    EXPECT_EQ(entry_of(again), 0);
    EXPECT_EQ(generation_of(again), generation_of(a) + 1);
    EXPECT_EQ(gfx_cached_text_run(entry_of(again))->text_offset, 0);
}

TEST_F(FontTest, FullTablesRefuseWithoutEvicting) {
    const int32_t h = load(kSans, 12);
    // The glyph arena: eight runs of 8,192 glyphs, less one, leave room for
    // a single glyph.
    std::string text(kCachedTextMaxBytes, 'x');
    int32_t first = 0;
    for (int32_t i = 0; i < 8; ++i) {
        text[0] = static_cast<char>('a' + i);
        if (i == 7) text.pop_back();
        const int32_t r = gfx_cache_text(h, text.c_str());
        ASSERT_GT(r, 0) << i;
        if (i == 0) first = r;
    }
    EXPECT_EQ(gfx_cache_text(h, "zz"), 0);
    EXPECT_EQ(gfx_cached_text_from_handle(first), 0);
    // The refused text gave its arena room back.
    const int32_t last = gfx_cache_text(h, "q");
    ASSERT_GT(last, 0);
    EXPECT_EQ(gfx_cached_text_run(entry_of(last))->text_offset, 8 * (kCachedTextMaxBytes + 1) - 1);

    // The text arena: texts of line feeds need no glyphs; 262,144 bytes hold
    // 31 more of 8,193 bytes but not a 32nd.
    gfx_clear_text_cache();
    std::string feeds(kCachedTextMaxBytes, '\n');
    int32_t stored = 0;
    for (int32_t i = 0; i < 40; ++i) {
        feeds[0] = static_cast<char>('a' + i % 26);
        feeds[1] = static_cast<char>('a' + i / 26);
        if (gfx_cache_text(h, feeds.c_str()) == 0) break;
        ++stored;
    }
    EXPECT_EQ(stored, kTextArenaBytes / (kCachedTextMaxBytes + 1));

    // The run table: 1,024 runs in use.
    gfx_clear_text_cache();
    char label[16];
    for (int32_t i = 0; i < kTextRuns; ++i) {
        snprintf(label, sizeof label, "%d", i);
        ASSERT_GT(gfx_cache_text(h, label), 0) << i;
    }
    EXPECT_EQ(gfx_cache_text(h, "one more"), 0);
    EXPECT_GT(gfx_cache_text(h, "7"), 0);  // an existing run is still found
}

TEST_F(FontTest, ReleasingAFontDropsOnlyItsRuns) {
    const int32_t sans = load(kSans, 18);
    const int32_t serif = load(kSerif, 24);
    const int32_t a = gfx_cache_text(sans, "DELIVERED");
    const int32_t b = gfx_cache_text(serif, "STRESS");
    const int32_t c = gfx_cache_text(sans, "OF");
    const int32_t d = gfx_cache_text(serif, "PAUSE");
    const float b_width = gfx_cached_text_width(b);
    const float d_height = gfx_cached_text_height(d);

    kavrin_gfx_release_font(sans);
    for (const int32_t gone : {a, c}) EXPECT_EQ(gfx_cached_text_from_handle(gone), -1);
    // The serif runs keep their handles, move to the front of the text
    // arena and are laid out again from the front of the glyph arena.
    const CachedTextRun* rb = gfx_cached_text_run(gfx_cached_text_from_handle(b));
    const CachedTextRun* rd = gfx_cached_text_run(gfx_cached_text_from_handle(d));
    ASSERT_NE(rb, nullptr);
    ASSERT_NE(rd, nullptr);
    EXPECT_EQ(rb->text_offset, 0);
    EXPECT_EQ(rd->text_offset, 7);
    EXPECT_EQ(rb->first_glyph, 0);
    EXPECT_EQ(rd->first_glyph, 6);
    EXPECT_EQ(gfx_cached_text_width(b), b_width);
    EXPECT_EQ(gfx_cached_text_height(d), d_height);
    // A new run of the same text in a new font is a new handle in a freed
    // entry of the next generation.
    const int32_t sans2 = load(kSans, 18);
    const int32_t again = gfx_cache_text(sans2, "DELIVERED");
    EXPECT_EQ(entry_of(again), 0);
    EXPECT_EQ(generation_of(again), generation_of(a) + 1);
    EXPECT_EQ(gfx_cached_text_run(0)->text_offset, 13);
}

// Asking whether a font is ready answers and does nothing else: after a
// density change no font is, however often it is asked, until the rebuild
// is asked for by name; that bakes every font and lays the runs out anew.
TEST_F(FontTest, ReadinessIsAnsweredWithoutARebuild) {
    const int32_t sans = load(kSans, 24);
    const int32_t serif = load(kSerif, 18);
    const int32_t label = gfx_cache_text(sans, "LEVEL");
    ASSERT_GT(label, 0);
    EXPECT_EQ(gfx_font_ready(sans), 1);
    EXPECT_EQ(gfx_font_ready(serif), 1);
    EXPECT_EQ(gfx_font_ready(0), 0);
    const CachedTextRun* const run = gfx_cached_text_run(gfx_cached_text_from_handle(label));
    ASSERT_NE(run, nullptr);
    const float width = run->width;

    set_fit(3840.0f, 1728.0f);
    for (int32_t ask = 0; ask < 3; ++ask) {
        EXPECT_EQ(gfx_font_ready(sans), 0) << ask;
        EXPECT_EQ(gfx_font_ready(serif), 0) << ask;
        EXPECT_EQ(slot_of(sans)->rebuild_pending, 1) << ask;
        EXPECT_EQ(slot_of(serif)->rebuild_pending, 1) << ask;
        EXPECT_EQ(run->width, width) << ask;
    }
    EXPECT_EQ(gfx_rebuild_fonts(), 1);
    EXPECT_EQ(slot_of(sans)->rebuild_pending, 0);
    EXPECT_EQ(slot_of(serif)->rebuild_pending, 0);
    EXPECT_EQ(gfx_text_rebuild_pending(), 0);
    EXPECT_EQ(gfx_font_ready(sans), 1);
    EXPECT_EQ(gfx_font_ready(serif), 1);
    EXPECT_NE(run->width, width);  // laid out at the new raster
}

TEST_F(FontTest, InjectedRebuildFailuresAfterADensityChange) {
    setenv("KAVRIN_ENABLE_TEST_INPUT", "1", 1);
    setenv("KAVRIN_TEST_FONT_REBUILD_FAILURES", "2", 1);
    const int32_t h = load(kSans, 24);
    const int32_t label = gfx_cache_text(h, "LEVEL");
    const float width = gfx_cached_text_width(label);
    ASSERT_GT(width, 0.0f);

    set_fit(3840.0f, 1728.0f);
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(gfx_prepare_font(h), 0) << attempt;
        EXPECT_EQ(gfx_text_rebuild_pending(), 1);
    }
    EXPECT_EQ(gfx_text_width(h, "LEVEL") > 0.0f, true);  // the third succeeds
    EXPECT_EQ(gfx_text_rebuild_pending(), 0);
    EXPECT_EQ(gfx_cached_text_from_handle(label), 0);
    EXPECT_NE(gfx_cached_text_width(label), width);  // laid out at the new raster
    EXPECT_NEAR(gfx_cached_text_width(label), width, 1.0f);
}

TEST_F(FontTest, RebuildFailureBudgetRules) {
    const int32_t h = load(kSans, 24);
    ASSERT_GT(gfx_cache_text(h, "X"), 0);
    struct Case {
        const char* enabled;
        const char* budget;
        int32_t failures;  // rebuilds that fail before one succeeds
    };
    const Case cases[] = {
        {"1", "2", 2}, {"1", "8", 8}, {"1", "9", 0}, {"1", "0", 0}, {"1", "2x", 0},
        {"1", "", 0},  {"0", "2", 0}, {"yes", "2", 0}, {nullptr, "2", 0},
    };
    for (const Case& c : cases) {
        gfx_clear_text_cache();  // forgets the budget and that it was read
        ASSERT_GT(gfx_cache_text(h, "X"), 0);
        if (c.enabled != nullptr) setenv("KAVRIN_ENABLE_TEST_INPUT", c.enabled, 1);
        else unsetenv("KAVRIN_ENABLE_TEST_INPUT");
        setenv("KAVRIN_TEST_FONT_REBUILD_FAILURES", c.budget, 1);
        int32_t failures = 0;
        while (gfx_rebuild_text_cache() == 0 && failures < 20) ++failures;
        EXPECT_EQ(failures, c.failures) << (c.enabled ? c.enabled : "unset") << " / " << c.budget;
    }
}

// Drawing on the window's software renderer, read back after each draw.
class TextDrawTest : public FontTest {
protected:
    void SetUp() override {
        FontTest::SetUp();
        font_ = load(kSans, 40);
        ASSERT_GT(font_, 0);
    }
    static void clear() {
        SDL_Renderer* r = gfx_renderer();
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
    }
    // Lit pixels inside (x, y, w, h) of the 800 by 600 target, and the
    // brightest pixel's colour.
    static int32_t lit(int32_t x, int32_t y, int32_t w, int32_t h, SDL_Color* brightest = nullptr) {
        SDL_Surface* s = SDL_RenderReadPixels(gfx_renderer(), nullptr);
        EXPECT_NE(s, nullptr);
        int32_t n = 0;
        int32_t best = -1;
        for (int32_t j = y; j < y + h; ++j) {
            for (int32_t i = x; i < x + w; ++i) {
                Uint8 r = 0, g = 0, b = 0, a = 0;
                SDL_ReadSurfacePixel(s, i, j, &r, &g, &b, &a);
                const int32_t sum = r + g + b;
                if (sum > 0) ++n;
                if (brightest != nullptr && sum > best) {
                    best = sum;
                    *brightest = SDL_Color{r, g, b, a};
                }
            }
        }
        SDL_DestroySurface(s);
        return n;
    }
    static void entry(TestFrame& f, int32_t font, int32_t offset, int32_t length, float x, float y,
                      float r = 1.0f, float g = 1.0f, float b = 1.0f, float a = 1.0f) {
        const int32_t t = f.text(font, offset, length);
        float* v = &f.f32[gfx_text_f32(t)];
        v[GFX_TEXT_X] = x;
        v[GFX_TEXT_Y] = y;
        v[GFX_TEXT_R] = r;
        v[GFX_TEXT_G] = g;
        v[GFX_TEXT_B] = b;
        v[GFX_TEXT_A] = a;
    }
    static void draw(const TestFrame& f, int32_t t) {
        gfx_draw_text_entry(f.i32.data(), f.f32.data(), f.u8.data(), f.i32[GFX_HDR_TEXT_BYTES], t);
    }
    int32_t font_ = 0;
};

TEST_F(TextDrawTest, CachedRunsAndSpansDrawInsideTheirBox) {
    const int32_t run = gfx_cache_text(font_, "HUD");
    const float w = gfx_cached_text_width(run);
    const float h = gfx_cached_text_height(run);
    TestFrame f;
    memcpy(f.u8.data(), "HUD\0", 4);
    f.word(GFX_HDR_TEXT_BYTES) = 4;
    entry(f, font_, -run, 0, 100.0f, 50.0f);
    entry(f, font_, 0, 3, 100.0f, 250.0f);

    for (int32_t t = 0; t < 2; ++t) {
        clear();
        draw(f, t);
        const int32_t y = t == 0 ? 50 : 250;
        const int32_t inside = lit(100, y, static_cast<int32_t>(w) + 1, static_cast<int32_t>(h) + 1);
        EXPECT_GT(inside, 100) << t;
        EXPECT_EQ(lit(0, 0, 800, 600), inside) << t;  // nothing outside the run's box
    }
}

TEST_F(TextDrawTest, EntriesThatDrawNothing) {
    const int32_t run = gfx_cache_text(font_, "GONE");
    TestFrame f;
    memcpy(f.u8.data(), "ABCDEF", 6);
    f.word(GFX_HDR_TEXT_BYTES) = 6;
    entry(f, 0, 0, 3, 10.0f, 10.0f);           // no font
    entry(f, font_, 4, 2, 10.0f, 10.0f);       // offset + length = the byte count
    entry(f, font_, 6, 0, 10.0f, 10.0f);       // offset at the byte count
    entry(f, font_, 0, -1, 10.0f, 10.0f);      // negative length
    entry(f, font_, INT_MIN, 0, 10.0f, 10.0f);
    entry(f, font_, -(run + (1 << 11)), 0, 10.0f, 10.0f);  // a later generation
    entry(f, font_ + 64, 0, 3, 10.0f, 10.0f);  // a stale font
    for (int32_t t = 0; t < f.word(GFX_HDR_TEXT_COUNT); ++t) {
        clear();
        draw(f, t);
        EXPECT_EQ(lit(0, 0, 800, 600), 0) << t;
    }
    gfx_clear_text_cache();
    TestFrame stale;
    entry(stale, font_, -run, 0, 10.0f, 10.0f);
    clear();
    draw(stale, 0);
    EXPECT_EQ(lit(0, 0, 800, 600), 0);
    // Without text bytes a span draws nothing either.
    gfx_draw_text_entry(f.i32.data(), f.f32.data(), nullptr, 6, 1);
    gfx_draw_text_entry(f.i32.data(), f.f32.data(), f.u8.data(), 0, 1);
    EXPECT_EQ(lit(0, 0, 800, 600), 0);
}

TEST_F(TextDrawTest, ColoursAreClampedToBytes) {
    const int32_t run = gfx_cache_text(font_, "I");
    TestFrame f;
    memcpy(f.u8.data(), "I", 2);
    f.word(GFX_HDR_TEXT_BYTES) = 2;
    entry(f, font_, -run, 0, 100.0f, 100.0f, 2.0f, -1.0f, 0.5f, 1.0f);
    entry(f, font_, 0, 1, 100.0f, 100.0f, 2.0f, -1.0f, 0.5f, 1.0f);
    for (int32_t t = 0; t < 2; ++t) {
        clear();
        draw(f, t);
        SDL_Color c{};
        ASSERT_GT(lit(90, 90, 60, 80, &c), 0);
        EXPECT_EQ(c.r, 255) << t;
        EXPECT_EQ(c.g, 0) << t;
        EXPECT_EQ(c.b, 127) << t;
    }
}

TEST_F(TextDrawTest, LongRunsDrawInSeveralBatches) {
    std::string text(600, '.');
    const int32_t run = gfx_cache_text(font_, text.c_str());
    ASSERT_EQ(gfx_cached_text_run(entry_of(run))->glyph_count, 600);
    TestFrame f;
    entry(f, font_, -run, 0, -5000.0f, 100.0f);  // the last dots land on screen
    clear();
    draw(f, 0);
    const float w = gfx_cached_text_width(run);
    ASSERT_GT(w, 5800.0f);
    EXPECT_GT(lit(0, 100, 800, 50), 0);
}

}  // namespace
