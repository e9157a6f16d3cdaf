#include "gfx/text/fonts.h"

#include <gtest/gtest.h>

#include <SDL3/SDL_render.h>
#include <SDL3/SDL_surface.h>
#include <sys/stat.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "gfx/text/font_files.h"
#include "gfx/admission/asset_paths.h"
#include "gfx/drawing/text_draw.h"

#include "tests/gfx/font_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

// A path as the asset resolver turns it into a file name.
std::string resolved(const char* path) {
    char out[kFontPathMax];
    EXPECT_EQ(gfx_resolve_asset_path(path, out, kFontPathMax), 1) << path;
    return out;
}

TEST(FontRasterRatio, FitOverLogicalAtLeastTwo) {
    struct Case {
        int32_t lw, lh;
        float fw, fh;
        int64_t num, den;
    };
    const Case cases[] = {
        {1600, 720, 1920.0f, 864.0f, 2, 1},     // 1.2 is below 2
        {1600, 720, 3840.0f, 1728.0f, 12, 5},   // 2.4
        {1600, 720, 3200.0f, 1440.0f, 2, 1},    // exactly 2, reduced
        {1600, 720, 3200.0f, 1800.5f, 5, 2},    // the taller axis wins; fit truncated to 1800
        {1600, 720, 4800.9f, 2160.0f, 3, 1},    // a tie at 3 (the fit truncates to 4800)
        {0, 720, 3840.0f, 1728.0f, 2, 1},
        {1600, 720, 3840.0f, 0.0f, 2, 1},
        {1600, 720, 0.5f, 1728.0f, 2, 1},       // a fit that truncates to 0
    };
    for (const Case& c : cases) {
        const GfxRatio r = gfx_font_raster_ratio(c.lw, c.lh, c.fw, c.fh);
        EXPECT_EQ(r.num, c.num) << c.lw << "x" << c.lh << " in " << c.fw << "x" << c.fh;
        EXPECT_EQ(r.den, c.den) << c.lw << "x" << c.lh << " in " << c.fw << "x" << c.fh;
    }
}

// The side stb_truetype itself needs for all 95 characters, from the first
// side up to 4096 (0 when even that is too small).
int32_t side_needed(const std::vector<uint8_t>& font, int32_t raster, int32_t first) {
    for (int32_t side = first; side <= 4096; side *= 2) {
        std::vector<uint8_t> bitmap(static_cast<size_t>(side) * side);
        stbtt_bakedchar baked[95];
        if (stbtt_BakeFontBitmap(font.data(), 0, static_cast<float>(raster), bitmap.data(), side, side, 32, 95,
                                 baked) > 0) {
            return side;
        }
    }
    return 0;
}

TEST_F(FontTest, BakesAtTheRasterRatioAndGrowsTheAtlas) {
    const std::vector<uint8_t> bytes = read_bytes(dejavu_file(kSans));
    struct Case {
        float fw, fh;
        int32_t logical;
        int32_t raster;
        int32_t first_side;
    };
    const Case cases[] = {
        {1920.0f, 864.0f, 32, 64, 1024},    // 2/1
        {3840.0f, 1728.0f, 32, 77, 1024},   // 12/5: 76.8 rounds up
        {3840.0f, 1728.0f, 110, 264, 1024},
        {9600.0f, 4320.0f, 100, 600, 2048},  // 6/1: a ratio above 4 starts at 2048
    };
    for (const Case& c : cases) {
        set_fit(c.fw, c.fh);
        std::string log;
        const int32_t h = load(kSans, c.logical, &log);
        ASSERT_GT(h, 0) << log;
        const FontSlot* f = slot_of(h);
        EXPECT_EQ(f->raster_size, c.raster);
        EXPECT_EQ(f->atlas_side, side_needed(bytes, c.raster, c.first_side)) << c.logical;
        EXPECT_EQ(std::bit_cast<uint32_t>(f->raster_ratio),
                  std::bit_cast<uint32_t>(static_cast<float>(c.raster) / static_cast<float>(c.logical)));
        char want[512];
        snprintf(want, sizeof want, "kavrin_load_font: loaded %s logical_size=%d raster_size=%d scale=%.2f handle=%d\n",
                 resolved(kSans).c_str(), c.logical, c.raster, static_cast<double>(f->raster_ratio), h);
        EXPECT_EQ(log, want);
        kavrin_gfx_release_font(h);
    }
    // 95 characters 2,000 pixels tall do not fit even 4096 by 4096.
    std::string log;
    set_fit(3200.0f, 1440.0f);
    EXPECT_EQ(load(kSans, 1000, &log), 0);
    EXPECT_EQ(log, "kavrin_load_font: BakeFontBitmap failed size=2000 atlas=4096\n");
    EXPECT_EQ(gfx_font_slot(0)->in_use, 0);
}

TEST_F(FontTest, SlotsHandlesAndSharing) {
    const int32_t a = load(kSans, 18);
    ASSERT_EQ(gfx_font_from_handle(a), 0);
    EXPECT_EQ(a & 0x3F, 1);
    EXPECT_EQ(load(kSans, 18), a);
    EXPECT_EQ(slot_of(a)->references, 2);
    const int32_t b = load(kSans, 24);
    EXPECT_EQ(gfx_font_from_handle(b), 1);
    EXPECT_EQ(gfx_font_from_handle(load(kSerif, 18)), 2);

    // One reference goes, the font stays; the last one frees the slot and
    // the next load in it has the next generation.
    kavrin_gfx_release_font(a);
    EXPECT_EQ(gfx_font_from_handle(a), 0);
    kavrin_gfx_release_font(a);
    EXPECT_EQ(gfx_font_from_handle(a), -1);
    EXPECT_EQ(gfx_prepare_font(a), 0);
    EXPECT_EQ(gfx_text_width(a, "abc"), 0.0f);
    kavrin_gfx_release_font(a);  // stale: ignored
    EXPECT_EQ(gfx_font_from_handle(b), 1);
    EXPECT_EQ(load(kSans, 18), a + (1 << 6));

    // Handles that name no live slot.
    for (const int32_t h : {0, -1, 33, a + (2 << 6), 32, 64}) {
        EXPECT_EQ(gfx_font_from_handle(h), -1) << h;
    }

    // Every slot taken: the 33rd font fails.
    for (int32_t size = 30; size < 59; ++size) ASSERT_GT(load(kSans, size), 0) << size;
    std::string log;
    EXPECT_EQ(load(kSans, 59, &log), 0);
    EXPECT_EQ(log, "kavrin_load_font: no free font slots\n");
    EXPECT_GT(load(kSans, 40), 0);  // shared loads still work
}

TEST_F(FontTest, GenerationWrapRetiresTheSlot) {
    gfx_font_slot(0)->generation = kFontGenerationMask;
    const int32_t h = load(kSans, 18);
    EXPECT_EQ(h, static_cast<int32_t>(1u | (kFontGenerationMask << 6)));
    testing::internal::CaptureStderr();
    kavrin_gfx_release_font(h);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kavrin_gfx_release_font: retired slot=0 after generation wrap\n");
    EXPECT_EQ(gfx_font_slot(0)->retired, 1);
    EXPECT_EQ(gfx_font_from_handle(load(kSans, 18)), 1);  // slot 0 is never used again
    *gfx_font_slot(0) = FontSlot{};  // for the tests that follow in this process
}

TEST_F(FontTest, LoadFailures) {
    const TempDir tmp("woldrun-font-failures");
    const std::string& dir = tmp.path();
    FILE* f = fopen(tmp.file("empty.ttf").c_str(), "wb");
    fclose(f);
    // A TrueType header whose table directory runs far past the file's end.
    f = fopen(tmp.file("text.ttf").c_str(), "wb");
    const char header[] = "\x00\x01\x00\x00\x7f\xff these bytes are no font";
    fwrite(header, 1, sizeof header - 1, f);
    fclose(f);
    setenv("KAVRIN_ASSET_ROOT", dir.c_str(), 1);
    struct Case {
        const char* path;
        int32_t size;
        std::string log;
    };
    const Case cases[] = {
        {nullptr, 18, ""},
        {"empty.ttf", 0, ""},
        {"empty.ttf", -3, ""},
        {"", 18, "kavrin_load_font: could not resolve \n"},
        {"missing.ttf", 18, "kavrin_load_font: failed to open " + resolved("missing.ttf") + "\n"},
        {"empty.ttf", 18, "kavrin_load_font: empty font " + resolved("empty.ttf") + "\n"},
        {"text.ttf", 18, "kavrin_load_font: stbtt_InitFont failed for " + resolved("text.ttf") + "\n"},
    };
    for (const Case& c : cases) {
        std::string log;
        EXPECT_EQ(load(c.path, c.size, &log), 0) << (c.path ? c.path : "null");
        EXPECT_EQ(log, c.log);
    }
    EXPECT_EQ(gfx_font_slot(0)->in_use, 0);
}

TEST(FontWithoutWindow, LoadsNothing) {
    setenv("KAVRIN_ASSET_ROOT", kDejaVuDir, 1);
    EXPECT_EQ(kavrin_load_font(kSans, 18), 0);
}

// The width stb_truetype's own metrics give: the scaled advance of each
// printable byte, summed in f32 at the raster size, over the raster ratio.
float stb_width(const std::vector<uint8_t>& font, int32_t raster, float ratio, const std::string& text) {
    stbtt_fontinfo info;
    EXPECT_EQ(stbtt_InitFont(&info, font.data(), 0), 1);
    const float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(raster));
    float pen = 0.0f;
    for (const unsigned char c : text) {
        if (c < 32 || c > 126) continue;
        int advance = 0;
        int bearing = 0;
        stbtt_GetCodepointHMetrics(&info, c, &advance, &bearing);
        pen += scale * static_cast<float>(advance);
    }
    return pen / ratio;
}

TEST_F(FontTest, TextWidthsAgreeWithStbTruetypeAtTwoDensities) {
    const std::vector<uint8_t> bytes = read_bytes(dejavu_file(kSans));
    const std::string texts[] = {"abcd", "KEEP THE DOG BEHIND THE FLOCK", "II  PAUSE", "~ !", "0123456789"};
    const int32_t h = load(kSans, 24);
    struct Density {
        float fw, fh;
        int32_t raster;
    };
    for (const Density d : {Density{1920.0f, 864.0f, 48}, Density{3840.0f, 1728.0f, 58}}) {
        set_fit(d.fw, d.fh);
        const float ratio = static_cast<float>(d.raster) / 24.0f;
        for (const std::string& t : texts) {
            EXPECT_EQ(std::bit_cast<uint32_t>(gfx_text_width(h, t.c_str())),
                      std::bit_cast<uint32_t>(stb_width(bytes, d.raster, ratio, t)))
                << t << " at raster " << d.raster;
        }
        EXPECT_EQ(slot_of(h)->raster_size, d.raster);
        // Line breaks and bytes outside 32..126 add nothing.
        EXPECT_EQ(gfx_text_width(h, "ab\ncd"), gfx_text_width(h, "abcd"));
        EXPECT_EQ(gfx_text_width(h, "ab\xC3\xA9\tcd"), gfx_text_width(h, "abcd"));
        EXPECT_EQ(gfx_text_width(h, ""), 0.0f);
        EXPECT_EQ(gfx_text_width(h, nullptr), 0.0f);
    }
    EXPECT_EQ(gfx_text_width(0, "abcd"), 0.0f);
}

TEST_F(FontTest, RebakesOnFirstUseAfterADensityChange) {
    const int32_t h = load(kSans, 32);
    const int32_t other = load(kSerif, 20);
    EXPECT_EQ(slot_of(h)->raster_size, 64);
    set_fit(3840.0f, 1728.0f);
    EXPECT_EQ(slot_of(h)->rebuild_pending, 1);
    EXPECT_EQ(slot_of(other)->rebuild_pending, 1);
    // One use of either font rebakes every font, with the same handles.
    EXPECT_EQ(gfx_prepare_font(h), 1);
    EXPECT_EQ(slot_of(h)->raster_size, 77);
    EXPECT_EQ(slot_of(other)->raster_size, 48);
    EXPECT_EQ(slot_of(other)->rebuild_pending, 0);
}

TEST_F(FontTest, RestoreAfterAResetRebakesEveryFont) {
    const int32_t h = load(kSans, 18);
    const int32_t other = load(kSerif, 24);
    const int32_t label = gfx_cache_text(h, "LEVEL");
    ASSERT_GT(label, 0);
    const float width = gfx_cached_text_width(label);

    gfx_fonts_invalidate();
    EXPECT_EQ(slot_of(h)->atlas, nullptr);
    EXPECT_EQ(slot_of(other)->atlas, nullptr);
    EXPECT_EQ(gfx_fonts_restore(nullptr, nullptr), FONT_RESTORE_OK);
    EXPECT_NE(slot_of(h)->atlas, nullptr);
    EXPECT_NE(slot_of(other)->atlas, nullptr);
    EXPECT_EQ(slot_of(h)->rebuild_pending, 0);
    EXPECT_EQ(gfx_cached_text_width(label), width);

    // Without a renderer no atlas can be made: each font is reported and the
    // runs are left alone.
    gfx_fonts_invalidate();
    SDL_Renderer* renderer = gfx_state()->renderer;
    gfx_state()->renderer = nullptr;
    std::vector<int32_t> failed;
    const FontRestoreFailure note = [](const FontSlot*, int32_t handle, void* context) {
        static_cast<std::vector<int32_t>*>(context)->push_back(handle);
    };
    EXPECT_EQ(gfx_fonts_restore(note, &failed), FONT_RESTORE_FONT_FAILED);
    EXPECT_EQ(failed, (std::vector<int32_t>{h, other}));
    EXPECT_EQ(gfx_prepare_font(h), 0);
    EXPECT_EQ(gfx_cached_text_width(label), 0.0f);
    gfx_state()->renderer = renderer;
    EXPECT_EQ(gfx_prepare_font(h), 1);
    EXPECT_EQ(gfx_cached_text_width(label), width);
}

// Tall curves at an ordinary em (tests/support/make_hostile_font.py): every
// size the game loads bakes within budget at 2/1, but 110 pixels at 16/5
// (a 5120-pixel-wide window) is a raster of 352 that no 2048 atlas holds,
// and the growth to 4096 passes the budget.
constexpr const char* kLateCostly = "--points 22 --normal-height";

// Pixels lit by drawing a text in a font on a cleared target.
int32_t lit_by(int32_t font, const char* text) {
    SDL_Renderer* const r = gfx_renderer();
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    gfx_draw_text_immediate(font, text, static_cast<int32_t>(strlen(text)), 10.0f, 10.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    SDL_Surface* const s = SDL_RenderReadPixels(r, nullptr);
    EXPECT_NE(s, nullptr);
    if (s == nullptr) return -1;
    int32_t n = 0;
    for (int32_t y = 0; y < s->h; ++y) {
        for (int32_t x = 0; x < s->w; ++x) {
            Uint8 cr = 0, cg = 0, cb = 0, ca = 0;
            SDL_ReadSurfacePixel(s, x, y, &cr, &cg, &cb, &ca);
            n += cr + cg + cb > 0 ? 1 : 0;
        }
    }
    SDL_DestroySurface(s);
    return n;
}

// The body font and the costly one at two of its sizes, in an asset root of
// their own, loaded at 2/1.
class FailedBakeTest : public FontTest {
protected:
    void SetUp() override {
        FontTest::SetUp();
        ASSERT_TRUE(make_hostile_font(tmp_.file("costly.ttf"), kLateCostly));
        std::filesystem::copy_file(dejavu_file(kSans), tmp_.file("sans.ttf"));
        std::filesystem::copy_file(dejavu_file(kSans), tmp_.file("sans-again.ttf"));
        setenv("KAVRIN_ASSET_ROOT", tmp_.path().c_str(), 1);
        set_fit(3200.0f, 1440.0f);
        std::string log;
        body_ = load("sans.ttf", 18, &log);
        heading_ = load("costly.ttf", 24, &log);
        wordmark_ = load("costly.ttf", 110, &log);
        ASSERT_GT(body_, 0) << log;
        ASSERT_GT(heading_, 0) << log;
        ASSERT_GT(wordmark_, 0) << log;
        EXPECT_EQ(slot_of(wordmark_)->raster_size, 220);
    }
    // Readiness of font with the log captured into *log.
    static int32_t ready(int32_t font, std::string* log) {
        testing::internal::CaptureStderr();
        const int32_t r = gfx_prepare_font(font);
        *log = testing::internal::GetCapturedStderr();
        return r;
    }
    // Moves to 16/5, where the wordmark's rebake fails with its one line.
    void fail_the_wordmark() {
        set_fit(5120.0f, 2304.0f);
        std::string log;
        EXPECT_EQ(ready(body_, &log), 1);
        EXPECT_EQ(log.rfind("kavrin_load_font: bake too costly size=352 atlas=4096 ", 0), 0u) << log;
        EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
    }

    TempDir tmp_{"woldrun-font-failed-bake"};
    int32_t body_ = 0;
    int32_t heading_ = 0;
    int32_t wordmark_ = 0;
};

TEST_F(FailedBakeTest, IsNotTriedAgainAndStopsNoOtherFont) {
    const int32_t label = gfx_cache_text(body_, "LEVEL");
    ASSERT_GT(label, 0);
    fail_the_wordmark();
    // The others baked at the new ratio and their runs were laid out again;
    // the wordmark kept its old atlas and is not ready.
    EXPECT_EQ(slot_of(body_)->raster_size, 58);
    EXPECT_EQ(slot_of(heading_)->raster_size, 77);
    EXPECT_EQ(slot_of(wordmark_)->raster_size, 220);
    EXPECT_EQ(slot_of(wordmark_)->rebuild_pending, 1);
    const int32_t fresh = load("sans-again.ttf", 18);
    ASSERT_GT(fresh, 0);
    const int32_t fresh_label = gfx_cache_text(fresh, "LEVEL");
    ASSERT_GT(fresh_label, 0);
    EXPECT_EQ(std::bit_cast<uint32_t>(gfx_cached_text_width(label)),
              std::bit_cast<uint32_t>(gfx_cached_text_width(fresh_label)));

    // No use of any font bakes it again: each would log its line.
    const std::vector<uint8_t> sans = read_bytes(dejavu_file(kSans));
    testing::internal::CaptureStderr();
    for (int32_t use = 0; use < 3; ++use) {
        EXPECT_EQ(gfx_prepare_font(wordmark_), 0);
        EXPECT_EQ(gfx_text_width(wordmark_, "WOLDRUN"), 0.0f);
        EXPECT_EQ(gfx_cache_text(wordmark_, "WOLDRUN"), 0);
        EXPECT_EQ(lit_by(wordmark_, "WOLDRUN"), 0);
        EXPECT_EQ(gfx_prepare_font(body_), 1);
        EXPECT_EQ(gfx_prepare_font(heading_), 1);
        EXPECT_EQ(std::bit_cast<uint32_t>(gfx_text_width(body_, "PLAY")),
                  std::bit_cast<uint32_t>(stb_width(sans, 58, 58.0f / 18.0f, "PLAY")));
        EXPECT_GT(lit_by(body_, "PLAY"), 20);
        EXPECT_GT(gfx_cached_text_width(label), 0.0f);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // A reset takes every atlas; the restore bakes the others and passes
    // the wordmark over, neither baking it nor reporting it.
    gfx_fonts_invalidate();
    std::vector<int32_t> failed;
    const FontRestoreFailure note = [](const FontSlot*, int32_t handle, void* context) {
        static_cast<std::vector<int32_t>*>(context)->push_back(handle);
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(gfx_fonts_restore(note, &failed), FONT_RESTORE_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(failed, std::vector<int32_t>{});
    EXPECT_NE(slot_of(body_)->atlas, nullptr);
    EXPECT_NE(slot_of(heading_)->atlas, nullptr);
    EXPECT_EQ(slot_of(wordmark_)->atlas, nullptr);
    EXPECT_EQ(gfx_prepare_font(wordmark_), 0);
    EXPECT_GT(lit_by(body_, "PLAY"), 20);
}

TEST_F(FailedBakeTest, IsTriedAgainAfterARatioChangeOrAFreshLoad) {
    struct Case {
        const char* what;
        float fit_w, fit_h;        // the fit after the failure (0: the same)
        bool load_again;           // the wordmark loaded again at its size
        int32_t ready;             // the wordmark's readiness then
        const char* line;          // the start of the one line logged, or ""
        int32_t raster;            // the wordmark's raster size then
    };
    const Case cases[] = {
        {"back at 2/1", 3200.0f, 1440.0f, false, 1, "", 220},
        {"on to 4/1, where the atlas starts at 1,024 again", 6400.0f, 2880.0f, false, 1, "", 440},
        {"loaded again at 16/5", 0.0f, 0.0f, true, 0, "kavrin_load_font: bake too costly size=352 ", 220},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_fit(3200.0f, 1440.0f);
        std::string log;
        ASSERT_EQ(ready(wordmark_, &log), 1) << log;
        fail_the_wordmark();
        ASSERT_EQ(ready(wordmark_, &log), 0);
        ASSERT_EQ(log, "");
        if (c.fit_w > 0.0f) set_fit(c.fit_w, c.fit_h);
        if (c.load_again) {
            EXPECT_EQ(load("costly.ttf", 110), wordmark_);
            EXPECT_EQ(slot_of(wordmark_)->references, 2);
        }
        EXPECT_EQ(ready(wordmark_, &log), c.ready);
        EXPECT_EQ(log.rfind(c.line, 0), 0u) << log;
        EXPECT_EQ(log.empty() ? 0 : log.find('\n') + 1, log.size()) << log;
        EXPECT_EQ(slot_of(wordmark_)->raster_size, c.raster);
        EXPECT_EQ(ready(body_, &log), 1);
        EXPECT_EQ(log, "");  // and then not again
        if (c.load_again) kavrin_gfx_release_font(wordmark_);
    }
}

TEST_F(FontTest, SizesOfOneFileShareOneCopyUntilTheLastGoes) {
    const std::vector<uint8_t> sans = read_bytes(dejavu_file(kSans));
    struct Order {
        const char* what;
        int32_t small_references;      // loads of the small size
        std::vector<int32_t> releases;  // 0 the small size, 1 the large; every reference in the end
    };
    const Order orders[] = {
        {"small, then large", 1, {0, 1}},
        {"large, then small", 1, {1, 0}},
        {"small loaded twice", 2, {0, 1, 0}},
        {"a stale release between", 1, {0, 0, 1}},
    };
    for (const Order& o : orders) {
        SCOPED_TRACE(o.what);
        set_fit(3200.0f, 1440.0f);
        const int32_t fonts[2] = {load(kSans, 18), load(kSans, 60)};
        for (int32_t k = 1; k < o.small_references; ++k) ASSERT_EQ(load(kSans, 18), fonts[0]);
        ASSERT_GT(fonts[0], 0);
        ASSERT_GT(fonts[1], 0);
        const uint8_t* const copy = slot_of(fonts[0])->bytes;
        EXPECT_EQ(slot_of(fonts[1])->bytes, copy);
        EXPECT_EQ(slot_of(fonts[0])->info.data, copy);
        EXPECT_EQ(slot_of(fonts[1])->info.data, copy);
        EXPECT_EQ(memcmp(copy, sans.data(), sans.size()), 0);

        int32_t step = 0;
        for (const int32_t released : o.releases) {
            kavrin_gfx_release_font(fonts[released]);
            // Whoever is left bakes from the copy again, at another ratio
            // each step, and measures as stb_truetype does.
            set_fit(step % 2 == 0 ? 3840.0f : 3200.0f, step % 2 == 0 ? 1728.0f : 1440.0f);
            step += 1;
            int32_t live = 0;
            for (const int32_t h : fonts) {
                if (gfx_font_from_handle(h) < 0) continue;
                live += 1;
                ASSERT_EQ(gfx_prepare_font(h), 1);
                const FontSlot* f = slot_of(h);
                const float ratio = static_cast<float>(f->raster_size) / static_cast<float>(f->logical_size);
                EXPECT_EQ(std::bit_cast<uint32_t>(gfx_text_width(h, "Woldrun")),
                          std::bit_cast<uint32_t>(stb_width(sans, f->raster_size, ratio, "Woldrun")));
            }
            const FontFile* held = gfx_held_font_file(copy);
            EXPECT_EQ(held != nullptr ? held->users : 0, live) << "after release " << step;
        }
        EXPECT_EQ(gfx_held_font_file(copy), nullptr);
    }
}

TEST_F(FontTest, FilesAreHeldPerPathAndAllGoAtShutdown) {
    const TempDir tmp("woldrun-font-files");
    setenv("KAVRIN_ASSET_ROOT", tmp.path().c_str(), 1);
    const std::filesystem::path font = tmp.file("font.ttf");
    const auto put = [&](const char* name) {
        std::filesystem::copy_file(dejavu_file(name), font, std::filesystem::copy_options::overwrite_existing);
    };
    const std::vector<uint8_t> sans_bytes = read_bytes(dejavu_file(kSans));
    const std::vector<uint8_t> serif_bytes = read_bytes(dejavu_file(kSerif));
    put(kSans);
    const int32_t sans = load("font.ttf", 18);
    ASSERT_GT(sans, 0);
    const uint8_t* const sans_copy = slot_of(sans)->bytes;
    // The file rewritten while its first size holds it: the later sizes
    // take the copy that size read, so all of them are one font and the
    // file is held once.
    put(kSerif);
    const int32_t large = load("font.ttf", 24);
    ASSERT_GT(large, 0);
    EXPECT_EQ(slot_of(large)->bytes, sans_copy);
    EXPECT_EQ(load("font.ttf", 18), sans);
    EXPECT_EQ(slot_of(sans)->references, 2);
    EXPECT_EQ(gfx_held_font_file(sans_copy)->users, 2);
    EXPECT_EQ(gfx_held_font_file(sans_copy)->size, static_cast<int64_t>(sans_bytes.size()));
    EXPECT_EQ(gfx_font_files_bytes(), sans_bytes.size());
    EXPECT_EQ(memcmp(sans_copy, sans_bytes.data(), sans_bytes.size()), 0);

    // Shutdown lets every slot go whatever its references, and every copy
    // with them; the next load reads the file as it is now.
    gfx_fonts_release_all();
    EXPECT_EQ(gfx_held_font_file(sans_copy), nullptr);
    EXPECT_EQ(gfx_font_files_bytes(), 0u);
    const int32_t again = load("font.ttf", 24);
    ASSERT_GT(again, 0);
    const FontFile* held = gfx_held_font_file(slot_of(again)->bytes);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->users, 1);
    ASSERT_EQ(held->size, static_cast<int64_t>(serif_bytes.size()));
    EXPECT_EQ(memcmp(held->bytes, serif_bytes.data(), serif_bytes.size()), 0);
    // And so does a load after the last size of a copy let it go.
    put(kSans);
    kavrin_gfx_release_font(again);
    const int32_t last = load("font.ttf", 24);
    ASSERT_GT(last, 0);
    EXPECT_EQ(memcmp(slot_of(last)->bytes, sans_bytes.data(), sans_bytes.size()), 0);
}

}  // namespace
