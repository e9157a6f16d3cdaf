// Glyph boxes at the edge of the bake bitmap: stb_truetype places a glyph
// by the box its header declares and asserts, only, that the box fits its
// row; a box one pixel too wide writes its rows past the row's end and,
// on the bitmap's last rows, past the bitmap. The check refuses exactly
// the boxes the assertion would, left edges below the origin included, and
// every box it lets through bakes inside the bitmap.
#include "gfx/text/font_bake_fit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/gfx/font_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

// Ten units high (tests/support/make_hostile_font.py --box), so a pixel
// height of 10 is one pixel a unit and a box's width in units is its width
// in pixels.
constexpr float kOnePixelAUnit = 10.0f;

struct Box {
    const char* what;
    const char* args;
    float pixel_height;
    int32_t side;
    FontBakeFit fit;
    int32_t width;  // the box of the character that stopped the check, in pixels (0: none stopped it)
};
// Each glyph is placed from x = 1 and must end before the side: 510 pixels
// is the widest a row of 512 holds.
const Box kBoxes[] = {
    {"510 wide: exactly the row", "--box 510 20 --box-on-space", kOnePixelAUnit, 512, FONT_BAKE_FITS, 0},
    {"511 wide: one pixel past the row", "--box 511 20 --box-on-space", kOnePixelAUnit, 512, FONT_BAKE_TOO_WIDE, 511},
    {"510 wide from x = -300", "--box 510 20 --box-left -300 --box-on-space", kOnePixelAUnit, 512, FONT_BAKE_FITS, 0},
    // Its right edge, 211, is well inside the row; its width is not.
    {"511 wide from x = -300", "--box 511 20 --box-left -300 --box-on-space", kOnePixelAUnit, 512, FONT_BAKE_TOO_WIDE,
     511},
    {"511 wide entirely left of the origin", "--box 511 20 --box-left -600 --box-on-space", kOnePixelAUnit, 512,
     FONT_BAKE_TOO_WIDE, 511},
    // Every character 510 wide: each takes a row of its own until the rows
    // run out, which ends the bake (stb_truetype reports it) before any is
    // drawn too wide.
    {"every character 510 wide, a row each", "--box 510 3", kOnePixelAUnit, 512, FONT_BAKE_FITS, 0},
    {"every character 511 wide", "--box 511 3", kOnePixelAUnit, 512, FONT_BAKE_TOO_WIDE, 511},
    // A box taller than the side ends the bake at its row, before its width
    // could matter.
    {"511 wide and taller than the side", "--box 511 600 --box-on-space", kOnePixelAUnit, 512, FONT_BAKE_FITS, 0},
    // The 488-byte font that wrote some 16 KB past the body font's first
    // bitmap, 1024 square, at its 36-pixel raster: 40,000 by 1,001 pixels.
    {"11,111 units at 36 pixels", "--box 11111 278 --box-on-space", 36.0f, 1024, FONT_BAKE_TOO_WIDE, 40000},
    // Edges whose pixels leave the int stb_truetype converts them to.
    {"32,767 units at 200,000 pixels", "--box 32767 20 --box-on-space", 200000.0f, 512, FONT_BAKE_OUT_OF_RANGE,
     0},
    {"2,000 units, no height, at 65,536 pixels: in range, too wide", "--box 2000 0 --box-on-space", 65536.0f, 512,
     FONT_BAKE_TOO_WIDE, 13107200},
};

TEST(FontBakeFit, BoxesAtTheBitmapEdge) {
    const TempDir tmp("woldrun-font-bake-fit");
    int32_t n = 0;
    for (const Box& b : kBoxes) {
        SCOPED_TRACE(b.what);
        const std::string file = tmp.file("box-" + std::to_string(n++) + ".ttf");
        ASSERT_TRUE(make_hostile_font(file, b.args));
        const std::vector<uint8_t> font = read_bytes(file);
        stbtt_fontinfo info;
        ASSERT_EQ(stbtt_InitFont(&info, font.data(), 0), 1);
        FontBakeFitStop stop{};
        EXPECT_EQ(gfx_font_bake_fit(&info, b.pixel_height, b.side, kFontFirstChar, kFontCharCount, &stop), b.fit);
        if (b.width != 0) {
            EXPECT_EQ(stop.character, 32);  // the space, placed first
            EXPECT_EQ(stop.width, b.width);
        }
        if (b.fit != FONT_BAKE_FITS) continue;
        // What the check lets through bakes inside the bitmap: the bytes
        // after it stay as they were (and the sanitizer build, whose
        // assertions are on, would stop at stb_truetype's).
        const size_t pixels = static_cast<size_t>(b.side) * b.side;
        std::vector<uint8_t> bitmap(pixels + 65536, 0xA5);
        stbtt_bakedchar baked[kFontCharCount];
        stbtt_BakeFontBitmap(font.data(), 0, b.pixel_height, bitmap.data(), b.side, b.side, kFontFirstChar,
                             kFontCharCount, baked);
        size_t touched = 0;
        for (size_t i = pixels; i < bitmap.size(); ++i) touched += bitmap[i] != 0xA5 ? 1 : 0;
        EXPECT_EQ(touched, 0u);
    }
}

// Through the loader: the 488-byte font is refused at every size the game
// bakes it at, at the least and the largest ratio, after trying every atlas
// up to 4096: with its own line while its box is less tall than 4096, and
// as a bake that ran out of rows once the box is taller (the bake ends at
// its row before writing it). A font beside it loads and measures text.
TEST_F(FontTest, AGlyphWiderThanEveryAtlasIsRefusedAndStopsNoOtherFont) {
    const TempDir tmp("woldrun-font-too-wide");
    ASSERT_TRUE(make_hostile_font(tmp.file("wide.ttf"), "--box 11111 278 --box-on-space"));
    ASSERT_EQ(read_bytes(tmp.file("wide.ttf")).size(), 488u);
    std::filesystem::copy_file(dejavu_file(kSans), tmp.file("sans.ttf"));
    setenv("KAVRIN_ASSET_ROOT", tmp.path().c_str(), 1);
    struct Size {
        float ratio;
        int32_t logical;
        const char* line;  // how the line starts after "kavrin_load_font: "
    };
    const Size sizes[] = {
        {2.0f, 18, "glyph too wide size=36 atlas=4096 character=32 width=40000\n"},
        {2.0f, 24, "glyph too wide size=48 atlas=4096 character=32 width=53333\n"},
        {2.0f, 60, "glyph too wide size=120 atlas=4096 character=32 width="},
        {2.0f, 32, "glyph too wide size=64 atlas=4096 character=32 width="},
        {2.0f, 100, "BakeFontBitmap failed size=200 atlas=4096\n"},  // 5,560 pixels tall
        {2.0f, 110, "BakeFontBitmap failed size=220 atlas=4096\n"},
        {8.0f, 18, "glyph too wide size=144 atlas=4096 character=32 width="},  // 4,004 pixels tall
        {8.0f, 24, "BakeFontBitmap failed size=192 atlas=4096\n"},
        {8.0f, 110, "BakeFontBitmap failed size=880 atlas=4096\n"},
    };
    for (const Size& z : sizes) {
        SCOPED_TRACE(std::to_string(z.logical) + " at " + std::to_string(z.ratio));
        set_fit(1600.0f * z.ratio, 720.0f * z.ratio);
        const int32_t other = load("sans.ttf", 24);
        ASSERT_GT(other, 0);
        std::string log;
        EXPECT_EQ(load("wide.ttf", z.logical, &log), 0);
        EXPECT_EQ(log.rfind(std::string("kavrin_load_font: ") + z.line, 0), 0u) << log;
        EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
        EXPECT_EQ(gfx_prepare_font(other), 1);
        EXPECT_GT(gfx_text_width(other, "PLAY"), 10.0f);
        kavrin_gfx_release_font(other);
        for (int32_t s = 0; s < kFontSlots; ++s) EXPECT_EQ(gfx_font_slot(s)->in_use, 0) << s;
    }
}

}  // namespace
