#include "gfx/sprites/sprite_decoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "tests/gfx/sprite_test_support.h"

namespace {

// A sound answer with the pixels of a 10 x 8 PNG drawn at 20 x 16 (so
// enlarged) or of an SVG.
DecoderAnswer answer(int32_t kind) {
    DecoderAnswer a{};
    a.magic = kDecoderAnswerMagic;
    a.version = kDecoderProtocolVersion;
    a.outcome = DECODER_PIXELS;
    a.kind = kind;
    a.width = 20;
    a.height = 16;
    a.pixel_bytes = 20 * 16 * 4;
    if (kind == DECODER_KIND_PNG) {
        a.source_width = 10;
        a.source_height = 8;
        a.enlarged = 1;
        a.decoded_bytes = 10 * 8 * 4;
    }
    return a;
}

// Whatever a decoder sends, the answer to a 20 x 16 raster is taken only
// when every field holds what was asked and what its pixels' kind implies;
// anything else is refused with the word for what is wrong.
TEST(SpriteDecoderAnswerTest, EveryFieldIsHeldToWhatWasAsked) {
    struct Case {
        const char* what;
        int32_t kind;
        int32_t svg_name;
        std::function<void(DecoderAnswer&)> spoil;
        size_t got;  // 0: the whole record
        const char* word;  // null: taken
    };
    const size_t whole = sizeof(DecoderAnswer);
    const Case cases[] = {
        {"a PNG's pixels", DECODER_KIND_PNG, 0, [](DecoderAnswer&) {}, 0, nullptr},
        {"an SVG's pixels", DECODER_KIND_SVG, 1, [](DecoderAnswer&) {}, 0, nullptr},
        {"SVG text under a PNG's name", DECODER_KIND_SVG, 0, [](DecoderAnswer&) {}, 0, nullptr},
        {"a refusal with its line", DECODER_KIND_PNG, 0,
         [](DecoderAnswer& a) {
             a.outcome = DECODER_REFUSED;
             strcpy(a.before, "Kavrin resource preparation: kind=sprite event=refused status=x path=");
             a.names_path = 1;
         },
         0, nullptr},
        {"half a record", DECODER_KIND_PNG, 0, [](DecoderAnswer&) {}, whole / 2, "decoder-answer-short"},
        {"nothing", DECODER_KIND_PNG, 0, [](DecoderAnswer&) {}, 1, "decoder-answer-short"},
        {"a byte more", DECODER_KIND_PNG, 0, [](DecoderAnswer&) {}, whole + 1, "decoder-answer-long"},
        {"another magic", DECODER_KIND_PNG, 0, [](DecoderAnswer& a) { a.magic ^= 1; }, 0, "decoder-answer-wrong"},
        {"another version", DECODER_KIND_PNG, 0, [](DecoderAnswer& a) { a.version += 1; }, 0,
         "decoder-answer-wrong"},
        {"no outcome", DECODER_KIND_PNG, 0, [](DecoderAnswer& a) { a.outcome = 7; }, 0, "decoder-answer-wrong"},
        {"a text without its end", DECODER_KIND_PNG, 0,
         [](DecoderAnswer& a) { memset(a.after, 'x', sizeof a.after); }, 0, "decoder-answer-wrong"},
        {"a text with a newline", DECODER_KIND_PNG, 0, [](DecoderAnswer& a) { strcpy(a.before, "a\nb"); }, 0,
         "decoder-answer-wrong"},
        {"a path flag of 2", DECODER_KIND_PNG, 0, [](DecoderAnswer& a) { a.names_path = 2; }, 0,
         "decoder-answer-wrong"},
        {"a pixel short", DECODER_KIND_PNG, 0, [](DecoderAnswer& a) { a.pixel_bytes -= 4; }, 0,
         "decoder-answer-short"},
        {"a pixel long", DECODER_KIND_PNG, 0, [](DecoderAnswer& a) { a.pixel_bytes += 4; }, 0,
         "decoder-answer-long"},
        {"another width, its bytes to match", DECODER_KIND_PNG, 0,
         [](DecoderAnswer& a) {
             a.width = 21;
             a.pixel_bytes = 21 * 16 * 4;
         },
         0, "decoder-answer-wrong"},
        {"another height", DECODER_KIND_PNG, 0, [](DecoderAnswer& a) { a.height = 15; }, 0, "decoder-answer-wrong"},
        {"PNG pixels for an SVG name", DECODER_KIND_PNG, 1, [](DecoderAnswer&) {}, 0, "decoder-answer-wrong"},
        {"a kind of its own", DECODER_KIND_PNG, 0, [](DecoderAnswer& a) { a.kind = 5; }, 0, "decoder-answer-wrong"},
        {"a PNG of no size", DECODER_KIND_PNG, 0,
         [](DecoderAnswer& a) {
             a.source_width = 0;
             a.decoded_bytes = 0;
         },
         0, "decoder-answer-wrong"},
        {"decoded bytes that are not its size", DECODER_KIND_PNG, 0, [](DecoderAnswer& a) { a.decoded_bytes += 4; },
         0, "decoder-answer-wrong"},
        {"a PNG enlarged that was not", DECODER_KIND_PNG, 0,
         [](DecoderAnswer& a) {
             a.source_width = 40;
             a.source_height = 32;
             a.decoded_bytes = 40 * 32 * 4;
         },
         0, "decoder-answer-wrong"},
        {"an SVG with a source", DECODER_KIND_SVG, 1, [](DecoderAnswer& a) { a.source_width = 1; }, 0,
         "decoder-answer-wrong"},
        {"an SVG enlarged", DECODER_KIND_SVG, 1, [](DecoderAnswer& a) { a.enlarged = 1; }, 0,
         "decoder-answer-wrong"},
    };
    for (const Case& c : cases) {
        DecoderAnswer a = answer(c.kind);
        c.spoil(a);
        const char* const word = gfx_decoder_answer_fault(a, c.got != 0 ? c.got : whole, 20, 16, c.svg_name);
        if (c.word == nullptr) {
            EXPECT_EQ(word, nullptr) << c.what << ": " << word;
        } else {
            EXPECT_STREQ(word != nullptr ? word : "(taken)", c.word) << c.what;
        }
    }
}

// Every decode at one sprite density spends the folder's budget; once it
// is spent, further sprites are refused with their word unread, and a new
// density starts a fresh budget.
TEST_F(SpriteRendererTest, TheBudgetOfADensityRefusesSpritesOnceSpent) {
    setenv("KAVRIN_GFX_SPRITE_DECODE_BUDGET_MS", "1", 1);
    gfx_sprite_limits_forget();
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) {
        write_solid_png(asset_file(std::string("budget/") + name), 4, 4, Rgba{0, 0, 255, 255});
    }
    LogCapture log;
    // A decoder's start alone takes more than a millisecond of CPU time.
    EXPECT_GT(gfx_load_sprite("/assets/budget/a.png", 8, 8), 0);
    EXPECT_GE(gfx_sprite_decoder_spent_ms(), 1);
    EXPECT_EQ(gfx_load_sprite("/assets/budget/b.png", 8, 8), 0);
    EXPECT_EQ(log.count_starting("Kavrin resource preparation: kind=sprite event=refused status=decoder-refused path=" +
                                 asset_file("budget/b.png") + " reason=decoder-budget spent_ms="),
              1);
    EXPECT_EQ(log.count_starting("gfx_load_sprite: failed to bake " + asset_file("budget/b.png")), 1);
    gfx_state()->sprite_raster_ratio = GfxRatio{2, 1};
    EXPECT_EQ(gfx_sprite_decoder_spent_ms(), 0);
    EXPECT_GT(gfx_load_sprite("/assets/budget/c.png", 8, 8), 0);
    EXPECT_EQ(gfx_load_sprite("/assets/budget/d.png", 8, 8), 0);
    unsetenv("KAVRIN_GFX_SPRITE_DECODE_BUDGET_MS");
    gfx_sprite_limits_forget();
}

// A window that changes again while its sprites decode ends the decodes
// asked for the size it left rather than waiting for them: here decoders
// that would spin for seconds, until their CPU limit, are ended at once.
TEST_F(SpriteRendererTest, DecodesForARasterNoLongerAskedAreEnded) {
    setenv("KAVRIN_GFX_SPRITE_DECODER", WOLDRUN_BINARY_DIR "/woldrun_misbehaving_decoder", 1);
    gfx_sprite_limits_forget();
    const std::string file = asset_file("ended/a.png");
    write_solid_png(file, 4, 4, Rgba{0, 0, 255, 255});
    const int32_t h = gfx_load_sprite("/assets/ended/a.png", 8, 8);
    ASSERT_GT(h, 0);
    write_text_file(file, "misbehave:spin\n");
    const auto began = std::chrono::steady_clock::now();
    gfx_state()->sprite_raster_ratio = GfxRatio{2, 1};
    gfx_sprites_mark_dirty();
    ASSERT_NE(gfx_sprite_from_handle(h)->decode, nullptr);
    gfx_state()->sprite_raster_ratio = GfxRatio{3, 1};
    gfx_sprites_mark_dirty();
    gfx_sprites_release_all();
    const auto took = std::chrono::steady_clock::now() - began;
    // A spinning decoder runs for its whole CPU limit, 3 s or more.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 2000);
    unsetenv("KAVRIN_GFX_SPRITE_DECODER");
    gfx_sprite_limits_forget();
}

}  // namespace
