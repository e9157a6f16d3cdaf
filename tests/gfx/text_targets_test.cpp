#include "gfx/targets/text_targets.h"

#include <SDL3/SDL_render.h>
#include <SDL3/SDL_surface.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/frame/render_restore.h"
#include "gfx/drawing/text_draw.h"
#include "tests/gfx/font_test_support.h"
#include "tests/gfx/test_frame.h"

namespace {

struct Difference {
    int32_t pixels;   // pixels whose colour differs
    int32_t largest;  // the largest difference of one colour channel
};
Difference difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    Difference d{0, 0};
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        int32_t most = 0;
        for (size_t c = 0; c < 3; ++c) {
            const int32_t v = a[i + c] > b[i + c] ? a[i + c] - b[i + c] : b[i + c] - a[i + c];
            most = v > most ? v : most;
        }
        if (most > 0) d.pixels += 1;
        d.largest = most > d.largest ? most : d.largest;
    }
    return d;
}

// Text entries drawn frame after frame on the 800 x 600 software target,
// one logical unit to a pixel; each frame's pixels read back as they are.
class TextTargetTest : public FontTest {
protected:
    void SetUp() override {
        FontTest::SetUp();
        font_ = load(kSans, 40);
        ASSERT_GT(font_, 0);
        run_ = gfx_cache_text(font_, "SHEEP IN PEN");
        ASSERT_GT(run_, 0);
        memcpy(frame_.u8.data(), "SHEEP IN PEN", 13);
        frame_.word(GFX_HDR_TEXT_BYTES) = 13;
        add(-run_, 0);   // text 0: the cached run
        add(0, 12);      // text 1: the same letters as a byte span
    }
    void add(int32_t offset, int32_t length) {
        const int32_t t = frame_.text(font_, offset, length);
        float* v = &frame_.f32[gfx_text_f32(t)];
        v[GFX_TEXT_R] = 1.0f;
        v[GFX_TEXT_G] = 1.0f;
        v[GFX_TEXT_B] = 1.0f;
        v[GFX_TEXT_A] = 1.0f;
    }
    void place(int32_t t, float x, float y, float r, float g, float b, float a) {
        float* v = &frame_.f32[gfx_text_f32(t)];
        v[GFX_TEXT_X] = x;
        v[GFX_TEXT_Y] = y;
        v[GFX_TEXT_R] = r;
        v[GFX_TEXT_G] = g;
        v[GFX_TEXT_B] = b;
        v[GFX_TEXT_A] = a;
    }
    // The next frame: what a present would count.
    static void next_frame() { gfx_state()->presented_frames += 1; }
    static void clear() {
        SDL_Renderer* r = gfx_renderer();
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, 30, 60, 40, 255);
        SDL_RenderClear(r);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    }
    static std::vector<uint8_t> pixels() {
        SDL_Surface* s = SDL_RenderReadPixels(gfx_renderer(), nullptr);
        EXPECT_NE(s, nullptr);
        std::vector<uint8_t> out;
        if (s == nullptr) return out;
        for (int32_t y = 0; y < s->h; ++y) {
            const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
            out.insert(out.end(), row, row + s->w * 4);
        }
        SDL_DestroySurface(s);
        return out;
    }
    // The entry drawn by the glyph path itself, without any target.
    std::vector<uint8_t> glyphs_of(int32_t t) {
        const float* v = &frame_.f32[gfx_text_f32(t)];
        clear();
        if (t == 0) {
            const int32_t e = (run_ & 0x7FF) - 1;
            gfx_draw_cached_text(e, gfx_font_from_handle(font_), v[GFX_TEXT_X], v[GFX_TEXT_Y],
                                 gfx_text_colour_byte(v[GFX_TEXT_R]), gfx_text_colour_byte(v[GFX_TEXT_G]),
                                 gfx_text_colour_byte(v[GFX_TEXT_B]), gfx_text_colour_byte(v[GFX_TEXT_A]));
        } else {
            gfx_draw_text_immediate(font_, "SHEEP IN PEN", 12, v[GFX_TEXT_X], v[GFX_TEXT_Y], v[GFX_TEXT_R],
                                    v[GFX_TEXT_G], v[GFX_TEXT_B], v[GFX_TEXT_A]);
        }
        return pixels();
    }
    std::vector<uint8_t> entry_of(int32_t t) {
        clear();
        gfx_draw_text_entry(frame_.i32.data(), frame_.f32.data(), frame_.u8.data(), 13, t);
        return pixels();
    }
    int32_t font_ = 0;
    int32_t run_ = 0;
    TestFrame frame_;
};

// From its second frame in place a text is copied from its target, in any
// colour, and the copy is the picture its glyphs draw, bit for bit.
TEST_F(TextTargetTest, SettledTextIsCopiedAsItsGlyphsDraw) {
    const struct {
        float x, y, r, g, b, a;
    } looks[] = {
        {100.0f, 50.0f, 1.0f, 1.0f, 1.0f, 1.0f},
        {100.0f, 50.0f, 0.9f, 0.68f, 0.28f, 1.0f},  // a new colour keeps the target
        {100.0f, 50.0f, 0.4f, 0.9f, 1.0f, 0.55f},
    };
    for (int32_t t = 0; t < 2; ++t) {
        const GfxTextTargetStats start = gfx_text_target_stats();
        place(t, 123.25f, 211.6f, 1.0f, 1.0f, 1.0f, 1.0f);
        next_frame();
        EXPECT_EQ(entry_of(t), glyphs_of(t)) << "first frame of text " << t;
        EXPECT_EQ(gfx_text_target_stats().copies, start.copies) << t;
        for (int32_t f = 0; f < 3; ++f) {
            place(t, 123.25f, 211.6f, looks[f].r, looks[f].g, looks[f].b, looks[f].a);
            next_frame();
            const Difference d = difference(entry_of(t), glyphs_of(t));
            EXPECT_EQ(d.pixels, 0) << "text " << t << " frame " << f << " largest " << d.largest;
        }
        const GfxTextTargetStats end = gfx_text_target_stats();
        EXPECT_EQ(end.made, start.made + 1) << t;
        EXPECT_EQ(end.copies, start.copies + 3) << t;
    }
}

// A text that moves, or that is drawn twice within one frame only, never
// gets a target; nor does any text where a unit is not a pixel.
TEST_F(TextTargetTest, OnlyTextsThatStayPutGetTargets) {
    const GfxTextTargetStats start = gfx_text_target_stats();
    for (int32_t f = 0; f < 4; ++f) {
        next_frame();
        place(0, 100.0f + 0.5f * static_cast<float>(f), 50.0f, 1.0f, 1.0f, 1.0f, 1.0f);
        entry_of(0);
    }
    place(1, 300.0f, 300.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    next_frame();
    entry_of(1);
    entry_of(1);
    EXPECT_EQ(gfx_text_target_stats().made, start.made);

    ASSERT_TRUE(SDL_SetRenderLogicalPresentation(gfx_renderer(), 400, 300, SDL_LOGICAL_PRESENTATION_LETTERBOX));
    for (int32_t f = 0; f < 3; ++f) {
        next_frame();
        entry_of(1);
    }
    EXPECT_EQ(gfx_text_target_stats().made, start.made);
    EXPECT_EQ(gfx_text_target_stats().copies, start.copies);
}

// A render reset drops every target with the other textures; the text
// then settles again into a new one and draws as before.
TEST_F(TextTargetTest, ResetDropsTargets) {
    place(1, 40.0f, 400.0f, 1.0f, 0.9f, 0.7f, 1.0f);
    for (int32_t f = 0; f < 2; ++f) {
        next_frame();
        entry_of(1);
    }
    ASSERT_EQ(gfx_text_target_stats().live, 1);
    const uint64_t made = gfx_text_target_stats().made;
    testing::internal::CaptureStderr();
    gfx_invalidate_resources();
    EXPECT_EQ(gfx_text_target_stats().live, 0);
    ASSERT_EQ(gfx_restore_resources(), 1);
    testing::internal::GetCapturedStderr();
    for (int32_t f = 0; f < 2; ++f) {
        next_frame();
        EXPECT_EQ(entry_of(1), glyphs_of(1)) << f;
    }
    EXPECT_EQ(gfx_text_target_stats().made, made + 1);
    EXPECT_EQ(gfx_text_target_stats().live, 1);
}

// More texts in place than there are targets: the one drawn longest ago
// gives way, and every text still draws as its glyphs do.
TEST_F(TextTargetTest, TheOldestTargetGivesWay) {
    TestFrame many;
    memcpy(many.u8.data(), "0123456789", 11);
    many.word(GFX_HDR_TEXT_BYTES) = 11;
    for (int32_t t = 0; t < kTextTargets + 8; ++t) {
        const int32_t i = many.text(font_, t % 10, 1);
        float* v = &many.f32[gfx_text_f32(i)];
        v[GFX_TEXT_X] = static_cast<float>(10 * (t % 70));
        v[GFX_TEXT_Y] = static_cast<float>(60 * (t / 70) + (t % 10));
        v[GFX_TEXT_R] = v[GFX_TEXT_G] = v[GFX_TEXT_B] = v[GFX_TEXT_A] = 1.0f;
    }
    const int32_t n = many.word(GFX_HDR_TEXT_COUNT);
    clear();
    for (int32_t t = 0; t < n; ++t) {
        const float* v = &many.f32[gfx_text_f32(t)];
        gfx_draw_text_immediate(font_, "0123456789" + t % 10, 1, v[GFX_TEXT_X], v[GFX_TEXT_Y], 1.0f, 1.0f, 1.0f,
                                1.0f);
    }
    const std::vector<uint8_t> glyphs = pixels();
    for (int32_t f = 0; f < 3; ++f) {
        next_frame();
        clear();
        for (int32_t t = 0; t < n; ++t) gfx_draw_text_entry(many.i32.data(), many.f32.data(), many.u8.data(), 11, t);
        const Difference d = difference(pixels(), glyphs);
        EXPECT_EQ(d.pixels, 0) << f << " largest " << d.largest;
    }
    EXPECT_LE(gfx_text_target_stats().live, kTextTargets);
    EXPECT_GT(gfx_text_target_stats().live, 0);
}

}  // namespace
