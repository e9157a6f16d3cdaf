/*
 * Tests the sprite path from the bottom up: first the pure sizing, premultiplying and raster
 * decode, which need no renderer, then the record table behind gfx_load_sprite, under a fixture
 * with a window and a software renderer. Table tests write picture files under the process's asset
 * root, load them by "/assets/..." path, and judge the result by the handle, the SpriteRecord
 * behind it and the captured log lines. A handle joins a record index and a generation, and 0
 * means refused. Limits come from environment variables, so a test that changes one after limits
 * have been read must make them be read again.
 */
#include "gfx/sprites/sprites.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "gfx/sprites/sprite_bake.h"
#include "gfx/admission/env_integer.h"
#include "tests/gfx/sprite_test_support.h"

namespace {

// The wanted size is extent * num / den * multiplier made whole, so 24 at 12/5 is 57.6 and gives
// 58. A ratio with a zero or negative part counts as 1/1, a multiplier below 1 or not a number
// counts as 1, and an extent of zero or less gives 0. The result is capped: 40000 at 2/1 would be
// 80000 and gives 65536.
TEST(SpriteRaster, SizeForRatioAndMultiplier) {
    struct Case {
        int32_t extent;
        int64_t num, den;
        double multiplier;
        int32_t want;
    };
    // Every ordered comparison with a NaN is false, so a plain "below 1" test would let it through
    // into the size; the case holds the function to treating it as 1.
    const double kNaN = std::nan("");
    const Case cases[] = {
        {40, 1, 1, 1.0, 40},    {40, 6, 5, 1.0, 48},     {25, 6, 5, 1.0, 30},    {24, 12, 5, 1.0, 58},
        {40, 0, 0, 1.0, 40},    {40, -3, 2, 1.0, 40},    {40, 1, 1, 1.5, 60},    {40, 1, 1, 0.5, 40},
        {40, 1, 1, kNaN, 40},   {0, 1, 1, 1.0, 0},       {-5, 1, 1, 1.0, 0},     {40000, 2, 1, 1.0, 65536},
        {1600, 12, 5, 1.0, 3840},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gfx_raster_size_for_ratio(c.extent, c.num, c.den, c.multiplier), c.want)
            << c.extent << " at " << c.num << "/" << c.den << " x " << c.multiplier;
    }
}

// The round trip loses precision by design of 8-bit storage. At alpha 128, 200 becomes 200 * 128 /
// 255 = 100, and 100 * 255 / 128 = 199.2 comes back as 199, while 50 comes back as 99.6, rounded
// to 100. At alpha 3 the small colours fall to 0 and cannot be recovered, and at alpha 0 there is
// no division to make, so the colour stays 0.
TEST(SpriteRaster, PremultiplyAndBackAsWritten) {
    struct Case {
        Rgba in, premultiplied, back;
    };
    const Case cases[] = {
        {{200, 100, 50, 128}, {100, 50, 25, 128}, {199, 100, 50, 128}},
        {{10, 20, 30, 3}, {0, 0, 0, 3}, {0, 0, 0, 3}},
        {{9, 8, 7, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {{1, 2, 3, 255}, {1, 2, 3, 255}, {1, 2, 3, 255}},
        {{255, 255, 255, 1}, {1, 1, 1, 1}, {255, 255, 255, 1}},
    };
    for (const Case& c : cases) {
        uint8_t p[4] = {c.in.r, c.in.g, c.in.b, c.in.a};
        // Both calls work in place on p, so the second one starts from the premultiplied bytes and
        // not from the case's input.
        premultiply_rgba(p, 1);
        EXPECT_EQ((Rgba{p[0], p[1], p[2], p[3]}), c.premultiplied) << c.in;
        unpremultiply_rgba(p, 1);
        EXPECT_EQ((Rgba{p[0], p[1], p[2], p[3]}), c.back) << c.in;
    }
}

// A 50 x 100 picture baked at 100 x 100 keeps its shape: 50 columns wide,
// centred, 25 transparent columns each side, not enlarged. A 10 x 10 one
// baked at 40 x 40 is enlarged by nearest neighbour.
TEST(SpriteRaster, RasterDecodeFitsAndCentres) {
    test_asset_root();
    const std::string tall = asset_file("decode/tall.png");
    // Red holds the source column, 0 to 49, so each output pixel tells which column it was copied
    // from and a shift by one column would show.
    write_png(tall, 50, 100, [](int32_t x, int32_t) { return Rgba{static_cast<uint8_t>(x), 0, 0, 255}; });
    SpriteSource source{};
    // The returned buffer belongs to the caller and is released with free; the facts about the
    // source picture come back through the last argument.
    uint8_t* pixels = bake_raster_to_rgba_sized(tall.c_str(), 100, 100, &source);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(source.width, 50);
    EXPECT_EQ(source.height, 100);
    EXPECT_EQ(source.enlarged, 0);
    EXPECT_EQ(source.decoded_bytes, 50u * 100u * 4u);
    for (int32_t x = 0; x < 100; ++x) {
        // Four bytes a pixel in rows of 100 with no padding; row 40 stands for all rows, since the
        // picture is the same down its height. Output column 25 must hold source column 0, and
        // column 74 source column 49.
        const uint8_t* const p = pixels + (40 * 100 + x) * 4;
        const Rgba want = x < 25 || x >= 75 ? Rgba{0, 0, 0, 0} : Rgba{static_cast<uint8_t>(x - 25), 0, 0, 255};
        EXPECT_EQ((Rgba{p[0], p[1], p[2], p[3]}), want) << "column " << x;
    }
    free(pixels);

    const std::string small = asset_file("decode/small.png");
    write_png(small, 10, 10, [](int32_t x, int32_t y) { return Rgba{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0, 255}; });
    pixels = bake_raster_to_rgba_sized(small.c_str(), 40, 40, &source);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(source.enlarged, 1);
    // Row 13, column 39 of a raster four times as large: 39 / 4 gives 9 and 13 / 4 gives 3. Exact
    // values here rule out a blend of neighbouring pixels.
    const uint8_t* const p = pixels + (13 * 40 + 39) * 4;  // source pixel (9, 3)
    EXPECT_EQ((Rgba{p[0], p[1], p[2], p[3]}), (Rgba{9, 3, 0, 255}));
    free(pixels);

    // A file that cannot be read gives null, so there is no buffer to free.
    EXPECT_EQ(bake_raster_to_rgba_sized(asset_file("decode/missing.png").c_str(), 4, 4, &source), nullptr);
}

// Adds to the renderer fixture only the cleaning up of the limit variables. The environment
// belongs to the whole process, so a limit left set would reach whichever test runs next.
class SpriteTableTest : public SpriteRendererTest {
protected:
    void TearDown() override {
        SpriteRendererTest::TearDown();
        for (const char* v : {"KAVRIN_GFX_MAX_SPRITES", "KAVRIN_GFX_MAX_SPRITE_DIMENSION", "KAVRIN_GFX_MAX_SPRITE_PIXELS",
                              "KAVRIN_GFX_MAX_SPRITE_FILE_BYTES"}) {
            unsetenv(v);
        }
    }
};

// A record is keyed by the resolved file and the requested size. "./dog.png" resolves to the same
// file and adds a reference to the first record, while another size or another letter case gets
// its own record, which makes three live ones.
TEST_F(SpriteTableTest, LoadsShareOneRecordPerFileAndSize) {
    write_solid_png(asset_file("table/dog.png"), 8, 12, Rgba{200, 10, 10, 255});
    // Needs a file system that tells letter case apart; on one that does not, this would overwrite
    // dog.png.
    write_solid_png(asset_file("table/Dog.png"), 8, 12, Rgba{10, 200, 10, 255});
    const int32_t a = gfx_load_sprite("/assets/table/dog.png", 40, 60);
    ASSERT_GT(a, 0);
    EXPECT_EQ(gfx_load_sprite("/assets/table/./dog.png", 40, 60), a);
    EXPECT_EQ(gfx_sprite_from_handle(a)->ref_count, 2);
    const int32_t other_size = gfx_load_sprite("/assets/table/dog.png", 20, 30);
    const int32_t other_case = gfx_load_sprite("/assets/table/Dog.png", 40, 60);
    EXPECT_GT(other_size, 0);
    EXPECT_GT(other_case, 0);
    EXPECT_NE(other_size, a);
    EXPECT_NE(other_case, a);
    EXPECT_NE(other_case, other_size);
    EXPECT_EQ(gfx_sprite_live_count(), 3);

    const SpriteRecord* const r = gfx_sprite_from_handle(a);
    EXPECT_EQ(std::string(r->path), test_asset_root() + "/assets/table/dog.png");
    EXPECT_EQ(r->raster_width, 40);
    EXPECT_EQ(r->raster_height, 60);
    EXPECT_EQ(r->source_width, 8);
    // The source is 8 pixels wide and the raster 40, so the picture has fewer pixels than it is
    // drawn with.
    EXPECT_EQ(r->underprovisioned, 1);
    EXPECT_EQ(r->surface_generation, 1u);

    // Two loads returned this handle, so the first release only drops the count from 2 to 1 and
    // the handle must still resolve; the second one frees the record.
    gfx_release_sprite(a);
    EXPECT_NE(gfx_sprite_from_handle(a), nullptr);
    gfx_release_sprite(a);
    EXPECT_EQ(gfx_sprite_from_handle(a), nullptr);
    gfx_release_sprite(a);  // stale: ignored
    EXPECT_EQ(gfx_sprite_live_count(), 2);
    // The freed record comes back with the next generation.
    const int32_t again = gfx_load_sprite("/assets/table/dog.png", 40, 60);
    // The low bits of the handle pick the record and the high bits count its lives. The same index
    // with a generation one higher is what lets the old handle be told from the new one.
    EXPECT_EQ(again & GFX_SPRITE_INDEX_MASK, a & GFX_SPRITE_INDEX_MASK);
    EXPECT_EQ(again >> GFX_SPRITE_GENERATION_SHIFT, (a >> GFX_SPRITE_GENERATION_SHIFT) + 1);
}

TEST_F(SpriteTableTest, RefusalsAndTheirLines) {
    // A good picture, so the cases with a zero or negative size can fail for their size alone.
    write_solid_png(asset_file("refuse/a.png"), 4, 4, Rgba{1, 2, 3, 255});
    write_text_file(asset_file("refuse/broken.png"), "not a png");
    LogCapture log;
    struct Case {
        const char* path;
        int32_t w, h;
        const char* line;  // null: no line
    };
    const Case cases[] = {
        {"/assets/refuse/a.png", 0, 10, nullptr},
        {"/assets/refuse/a.png", 10, -1, nullptr},
        {"", 10, 10, nullptr},
        {"/assets/../a.png", 10, 10, "gfx_load_sprite: could not resolve /assets/../a.png"},
        {"/assets/refuse/missing.png", 10, 10, "gfx_load_sprite: sprite_file_unreadable path="},
        {"/assets/refuse/broken.png", 10, 10, "gfx_load_sprite: failed to bake "},
    };
    for (const Case& c : cases) {
        // Cleared at the start of a case, not at its end, so the last case's lines are still there
        // after the loop.
        log.lines.clear();
        EXPECT_EQ(gfx_load_sprite(c.path, c.w, c.h), 0) << c.path;
        if (c.line == nullptr) {
            EXPECT_TRUE(log.lines.empty()) << c.path;
        } else {
            EXPECT_EQ(log.count_starting(c.line), 1) << c.path;
        }
    }
    // Reads the lines left by the last case, so broken.png must stay last in the table. A failed
    // bake writes two lines: one from the bake and one from the load that asked for it.
    EXPECT_EQ(log.count_starting("gfx_load_sprite: failed path=/assets/refuse/broken.png resolved="), 1);
    EXPECT_EQ(gfx_sprite_live_count(), 0);
}

// A FIFO (no writer will ever come), a folder or a device named as a
// sprite is refused at once for what it is; the game never waits on it.
TEST_F(SpriteTableTest, OnlyRegularFilesAreRead) {
    // mkfifo does not create missing parent folders, so this one has to exist first.
    std::filesystem::create_directories(asset_file("odd"));
    ASSERT_EQ(mkfifo(asset_file("odd/fifo.png").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(asset_file("odd/fifo.svg").c_str(), 0600), 0);
    std::filesystem::create_directories(asset_file("odd/folder.png"));
    std::filesystem::create_symlink("/dev/zero", asset_file("odd/zero.svg"));
    LogCapture log;
    // The FIFO appears under both extensions because the name could lead to either the raster or
    // the SVG reader, and both must refuse it.
    for (const char* path : {"/assets/odd/fifo.png", "/assets/odd/fifo.svg", "/assets/odd/folder.png",
                             "/assets/odd/zero.svg"}) {
        log.lines.clear();
        EXPECT_EQ(gfx_load_sprite(path, 10, 10), 0) << path;
        // The line names the resolved path under the asset root; for zero.svg that is the link
        // itself and not the device it points to.
        EXPECT_EQ(log.count_starting("gfx_load_sprite: sprite_file_unreadable path=" + test_asset_root() + path), 1)
            << path;
    }
    // A picture that names a FIFO is refused at once: a sprite is a drawing
    // of shapes and names no file.
    write_text_file(asset_file("odd/names.svg"),
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                    "width=\"8\" height=\"8\"><rect width=\"8\" height=\"8\" fill=\"#00ff00\"/>"
                    "<image width=\"8\" height=\"8\" xlink:href=\"fifo.png\"/></svg>");
    log.lines.clear();
    // The href names the FIFO made above in the same folder, so a reader that followed it could
    // block. The whole picture is refused for its image element, although its rectangle could be
    // drawn.
    EXPECT_EQ(gfx_load_sprite("/assets/odd/names.svg", 8, 8), 0);
    EXPECT_EQ(log.count_starting("Kavrin resource preparation: kind=sprite event=refused status=unsupported-svg path=" +
                                 asset_file("odd/names.svg") + " reason=element"),
              1);
    EXPECT_EQ(gfx_sprite_live_count(), 0);
}

// The size a file declares is bounded before it is decoded: a small file
// must not make the decoder take gigabytes. The bound follows the sprite
// limits, never below their defaults.
TEST_F(SpriteTableTest, DeclaredPictureSizesAreBoundedBeforeDecoding) {
    // A PNG of its signature, header and end only: nothing to decode, so
    // any failure past the size check is the decoder's own.
    auto png_header = [](uint32_t w, uint32_t h) {
        std::string b = "\x89PNG\r\n\x1a\n";
        // The length is given because the bytes hold NULs, at which a plain C string would end;
        // the same holds for the pieces below.
        b += std::string("\0\0\0\x0dIHDR", 8);
        for (const uint32_t v : {w, h}) {
            // PNG stores its sizes with the high byte first: 16000 is 0x3E80 and goes out as 00 00
            // 3E 80.
            for (int32_t shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<char>((v >> shift) & 0xFF));
        }
        b += std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0');
        b += std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
        return b;
    };
    // 16000 x 16000 is 256000000 pixels with both sides under 16384, so only the pixel bound can
    // refuse it; 20000 x 1 has few pixels, so only the side bound can. 16384 x 1024 is exactly
    // 16777216 and sits on both bounds, which shows that they are inclusive.
    write_text_file(asset_file("declared/huge.png"), png_header(16000, 16000));
    write_text_file(asset_file("declared/wide.png"), png_header(20000, 1));
    write_text_file(asset_file("declared/edge.png"), png_header(16384, 1024));
    write_text_file(asset_file("declared/svg.png"),
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20000\" height=\"20000\"><rect width=\"1\" "
                    "height=\"1\"/></svg>");
    write_solid_png(asset_file("declared/real.png"), 16, 16, Rgba{9, 8, 7, 255});
    struct Case {
        const char* pixels_limit;  // KAVRIN_GFX_MAX_SPRITE_PIXELS; null: unset
        const char* path;
        const char* refusal;  // what the refusal says after the path; null: the size passes
        bool loads;
    };
    // With the limit at 100 the 8 x 8 raster has 64 pixels and passes, and the 16 x 16 source has
    // 256 but is still held to the default bound. With 300000000 the 256000000 pixels of huge.png
    // pass the size check, and the load then fails only because there is no image data to decode.
    const Case cases[] = {
        {nullptr, "/assets/declared/huge.png", " reason=declared-pixels requested=256000000 limit=16777216", false},
        {nullptr, "/assets/declared/wide.png", " reason=declared-dimensions requested=20000x1 limit=16384", false},
        // SVG text is drawn at the raster size whatever size it declares.
        {nullptr, "/assets/declared/svg.png", nullptr, true},
        {nullptr, "/assets/declared/edge.png", nullptr, false},
        {nullptr, "/assets/declared/real.png", nullptr, true},
        // Lowered raster limits still let a source larger than its raster in.
        {"100", "/assets/declared/real.png", nullptr, true},
        // Raised ones raise the bound with them.
        {"300000000", "/assets/declared/huge.png", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " with pixel limit " + (c.pixels_limit ? c.pixels_limit : "unset"));
        if (c.pixels_limit != nullptr) {
            setenv("KAVRIN_GFX_MAX_SPRITE_PIXELS", c.pixels_limit, 1);
        } else {
            unsetenv("KAVRIN_GFX_MAX_SPRITE_PIXELS");
        }
        // Drops the limits read for the case before, so that this load sees the variable just set
        // or unset.
        gfx_sprite_limits_forget();
        LogCapture log;
        const int32_t h = gfx_load_sprite(c.path, 8, 8);
        EXPECT_EQ(h > 0, c.loads);
        const std::string refused = "Kavrin resource preparation: kind=sprite event=refused status=source-too-large path=";
        // Counts the bare prefix, so a case whose size should pass also fails if it is refused for
        // any declared size.
        EXPECT_EQ(log.count_starting(refused), c.refusal != nullptr ? 1 : 0);
        if (c.refusal != nullptr) {
            EXPECT_EQ(log.count_starting(refused + test_asset_root() + c.path + c.refusal), 1);
        }
        // The source's size, not the raster's: the raster limits pass.
        EXPECT_EQ(log.count_starting("gfx_load_sprite: sprite_dimensions_exceeded") +
                      log.count_starting("gfx_load_sprite: sprite_pixels_exceeded"),
                  0);
        // real.png is loaded in two cases at the same size. If the first record were still alive,
        // the second load would share it and never bake under the lowered limit.
        if (h > 0) gfx_release_sprite(h);
    }
}

// A sprite file is a PNG or SVG picture, whatever its name says: the
// content decides, from its leading bytes, before anything decodes it. A
// few bytes of another format declaring an enormous picture are refused
// with a line naming what they are; SVG text under a raster name is
// measured and drawn by the SVG reader at the raster size.
TEST_F(SpriteTableTest, RasterNamedFilesArePngOrSvgByContent) {
    // High byte first, as PNG and QOI store their sizes: 20000 is 0x4E20 and gives 00 00 4E 20.
    auto be32 = [](uint32_t v) {
        std::string b;
        for (int32_t shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<char>((v >> shift) & 0xFF));
        return b;
    };
    // Low byte first, as GIF stores its sizes: 30000 is 0x7530 and gives 30 75. The value must fit
    // in 16 bits.
    auto le16 = [](uint32_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
    const std::string png_signature = "\x89PNG\r\n\x1a\n";
    const std::string ihdr = be32(13) + "IHDR" + be32(20000) + be32(20000) + std::string("\x08\x06\0\0\0", 5) + be32(0);
    // Each one is a header declaring a picture of gigabytes.
    const std::string jpeg = std::string("\xFF\xD8\xFF\xC0\x00\x0B\x08\x4E\x20\x4E\x20\x01\x01\x11\x00", 15);
    const std::string gif = "GIF89a" + le16(30000) + le16(30000) + std::string("\0\0\0,\0\0\0\0", 8) + le16(30000) +
                            le16(30000) + std::string("\0\x02\x02\x4C\x01\0;", 7);
    const std::string qoi = "qoif" + be32(30000) + be32(30000) + std::string("\x04\0\0\0\0\0\0\0\0\x01", 10);
    const std::string bmp = "BM" + std::string(12, '\0') + std::string("\x28\0\0\0", 4) +
                            std::string("\x30\x75\0\0\x30\x75\0\0\x01\0\x20\0", 12) + std::string(24, '\0');
    const std::string pnm = "P6\n30000 30000\n255\n";
    const std::string xpm = "/* XPM */\nstatic char* x[] = {\"30000 30000 1 1\", \"a c #000000\"};\n";
    const std::string pcx = std::string("\x0A\x05\x01\x08\0\0\0\0\x2F\x75\x2F\x75", 12) + std::string(116, '\0');
    // An Apple-style PNG: its own chunk before the header, which a PNG
    // decoder may still follow.
    const std::string cgbi = png_signature + be32(4) + "CgBI" + std::string(8, '\0') + ihdr;
    // Only the outer element's 10 x 10 counts as the picture's size; the 20000 x 20000 of the
    // inner one must not get the file refused.
    const std::string nested_svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><svg width=\"20000\" "
        "height=\"20000\"/><rect width=\"10\" height=\"10\" fill=\"#ff0000\"/></svg>";
    struct Case {
        const char* name;
        std::string bytes;
        const char* content;  // the word of the refusal; null: it loads
    };
    // Both CgBI and the bare signature get the same word, since the rule is that IHDR must come
    // directly after the signature. The PCX header is not recognised, yet it is refused as well:
    // anything other than PNG or SVG is turned away, not only the formats that have a name.
    const Case cases[] = {
        {"jpeg.png", jpeg, "jpeg"},
        {"gif.png", gif, "gif"},
        {"qoi.png", qoi, "qoi"},
        {"bmp.png", bmp, "bmp"},
        {"pnm.png", pnm, "pnm"},
        {"xpm.png", xpm, "xpm"},
        {"pcx.png", pcx, "unknown"},
        {"cgbi.png", cgbi, "png-without-leading-ihdr"},
        {"signature-only.png", png_signature, "png-without-leading-ihdr"},
        {"empty.png", "", "empty"},
        {"nested-svg.png", nested_svg, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_text_file(asset_file(std::string("content/") + c.name), c.bytes);
        LogCapture log;
        // Keeps text written straight to stderr out of the test's output. The log checks do not
        // depend on it, as LogCapture takes SDL's lines before they get there. Each capture has to
        // be ended before the next begins, because GoogleTest allows one at a time.
        testing::internal::CaptureStderr();
        const int32_t h = gfx_load_sprite((std::string("/assets/content/") + c.name).c_str(), 16, 16);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(h > 0, c.content == nullptr);
        if (c.content != nullptr) {
            EXPECT_EQ(log.count_starting("Kavrin resource preparation: kind=sprite event=refused "
                                         "status=unsupported-content path=" +
                                         asset_file(std::string("content/") + c.name) + " content=" + c.content),
                      1);
            EXPECT_EQ(log.count_starting("gfx_load_sprite: failed to bake"), 1);
        } else {
            // Drawn by the SVG reader: no raster source, the picture fitted
            // to the raster.
            const SpriteRecord* const r = gfx_sprite_from_handle(h);
            // Stops here if the load failed, since the lines below read through the record.
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->raster_width, 16);
            // A source width of 0 marks a picture that had no raster source; a raster decode would
            // have stored the file's own width.
            EXPECT_EQ(r->source_width, 0);
            EXPECT_EQ(r->decoded_bytes, 0u);
            gfx_release_sprite(h);
        }
    }
}

// Both limits are inclusive: a side of 64 passes and 65 does not. The refused load takes no
// record, so 64x10, 10x10 and 11x10 fill the three places and 12x10 is the first to find the table
// full. One file at several sizes uses one record for each size.
TEST_F(SpriteTableTest, DimensionAndTableLimitsFromTheEnvironment) {
    write_solid_png(asset_file("limits/a.png"), 4, 4, Rgba{1, 2, 3, 255});
    setenv("KAVRIN_GFX_MAX_SPRITE_DIMENSION", "64", 1);
    setenv("KAVRIN_GFX_MAX_SPRITES", "3", 1);
    LogCapture log;
    EXPECT_GT(gfx_load_sprite("/assets/limits/a.png", 64, 10), 0);
    EXPECT_EQ(gfx_load_sprite("/assets/limits/a.png", 65, 10), 0);
    EXPECT_EQ(log.count_starting("gfx_load_sprite: sprite_dimensions_exceeded requested=65x10 limit=64"), 1);
    EXPECT_GT(gfx_load_sprite("/assets/limits/a.png", 10, 10), 0);
    EXPECT_GT(gfx_load_sprite("/assets/limits/a.png", 11, 10), 0);
    EXPECT_EQ(gfx_load_sprite("/assets/limits/a.png", 12, 10), 0);
    const std::string full = "gfx_load_sprite: sprite table full for " + test_asset_root() +
                             "/assets/limits/a.png sprites=3 capacity=3 limit=3";
    EXPECT_EQ(log.count_starting(full), 1);
}

TEST_F(SpriteTableTest, EnvironmentIntegersAreWholeDecimalStrings) {
    struct Case {
        const char* value;
        int64_t want;
        const char* line;
    };
    // Text that is not wholly a number falls back to the default, even with good digits in it,
    // while a good number out of range is moved to the nearest bound; both write one line. A
    // leading plus sign is accepted, and an empty value counts as unset without a line.
    const Case cases[] = {
        {"12x", 0, "KAVRIN_GFX_MAX_SPRITES: invalid integer '12x'; using 0"},
        {" 12", 0, "KAVRIN_GFX_MAX_SPRITES: invalid integer ' 12'; using 0"},
        {"-4", 0, "KAVRIN_GFX_MAX_SPRITES: clamping -4 to 0"},
        {"2000000000", 1073741823, "KAVRIN_GFX_MAX_SPRITES: clamping 2000000000 to 1073741823"},
        {"+7", 7, nullptr},
        {"", 0, nullptr},
    };
    for (const Case& c : cases) {
        setenv("KAVRIN_GFX_MAX_SPRITES", c.value, 1);
        LogCapture log;
        EXPECT_EQ(gfx_env_integer("KAVRIN_GFX_MAX_SPRITES", 0, 0, 1073741823), c.want) << c.value;
        if (c.line != nullptr) {
            // Must stop on a mismatch, because the next line reads the first entry.
            ASSERT_EQ(log.lines.size(), 1u) << c.value;
            EXPECT_EQ(log.lines[0], c.line);
        } else {
            EXPECT_TRUE(log.lines.empty()) << c.value;
        }
    }
    // An invalid table limit leaves the whole handle range.
    setenv("KAVRIN_GFX_MAX_SPRITES", "12x", 1);
    // 1048575 is 2^20 - 1, the most records a handle's index can name; asking for one more is
    // refused.
    EXPECT_EQ(gfx_reserve_sprites(1048575), 1);
    EXPECT_EQ(gfx_reserve_sprites(1048576), 0);
}

TEST_F(SpriteTableTest, UnderprovisionedWarningOnEveryBake) {
    write_solid_png(asset_file("warn/small.png"), 10, 10, Rgba{9, 9, 9, 255});
    LogCapture log;
    const int32_t h = gfx_load_sprite("/assets/warn/small.png", 40, 40);
    ASSERT_GT(h, 0);
    SpriteRecord* const r = gfx_sprite_from_handle(h);
    // The load has baked once already, so this second bake of the same record must bring the
    // warning to two. The byte counts are width x height x 4: 10 x 10 gives 400 and 40 x 40 gives
    // 6400.
    ASSERT_EQ(gfx_bake_sprite(r, r->path, 40, 40), 1);
    const std::string want = "Kavrin sprite source underprovisioned: status=source-underprovisioned path=" +
                             std::string(r->path) +
                             " logical=40x40 required=40x40 prepared=40x40 source=10x10 decoded_bytes=400 "
                             "prepared_bytes=6400";
    EXPECT_EQ(log.count_starting(want), 2);
}

// The drawing is asked for at twice its own 20 x 10, but an SVG is drawn at the raster size, so it
// is not marked as underprovisioned the way an enlarged PNG is.
TEST_F(SpriteTableTest, SvgByExtensionInAnyCase) {
    write_text_file(asset_file("svg/HUD.SVG"), solid_svg(20, 10, "#00ff00"));
    const int32_t h = gfx_load_sprite("/assets/svg/HUD.SVG", 40, 20);
    ASSERT_GT(h, 0);
    const SpriteRecord* const r = gfx_sprite_from_handle(h);
    EXPECT_EQ(r->raster_width, 40);
    EXPECT_EQ(r->source_width, 0);  // no raster source
    EXPECT_EQ(r->decoded_bytes, 0u);
    EXPECT_EQ(r->underprovisioned, 0);
}

TEST_F(SpriteTableTest, RaisedMultiplierBakesSharperAndRemembersAFailure) {
    write_solid_png(asset_file("raise/a.png"), 64, 64, Rgba{5, 5, 5, 255});
    const int32_t h = gfx_load_sprite("/assets/raise/a.png", 32, 32);
    ASSERT_GT(h, 0);
    SpriteRecord* r = gfx_sprite_from_handle(h);
    // Returns 1 for success although nothing is baked: the record is already at least this sharp.
    EXPECT_EQ(gfx_raise_sampling_multiplier(r, 1.0), 1);  // not above: nothing to do
    EXPECT_EQ(gfx_raise_sampling_multiplier(r, 2.0), 1);
    EXPECT_EQ(r->raster_width, 64);
    EXPECT_EQ(r->sampling_multiplier, 2.0);

    setenv("KAVRIN_GFX_MAX_SPRITE_DIMENSION", "100", 1);
    // The bakes above have already read the limits, so the new one takes effect only after this.
    gfx_sprite_limits_forget();
    LogCapture log;
    // 32 x 4 is 128, over the limit of 100. The failed raise leaves the multiplier at 2.0 and
    // stores 128 as the size not to try again.
    EXPECT_EQ(gfx_raise_sampling_multiplier(r, 4.0), 0);  // 128 > 100
    EXPECT_EQ(r->sampling_multiplier, 2.0);
    EXPECT_EQ(r->last_failed_width, 128);
    EXPECT_EQ(log.count_starting("Kavrin sprite physical preparation failed: path="), 1);
    EXPECT_EQ(log.count_starting("gfx_load_sprite: sprite_dimensions_exceeded"), 1);
    // The same size again is skipped without a bake.
    EXPECT_EQ(gfx_raise_sampling_multiplier(r, 4.0), 0);
    // Still one line in all, so the second call did not reach the size check in the bake.
    EXPECT_EQ(log.count_starting("gfx_load_sprite: sprite_dimensions_exceeded"), 1);
    // A good bake forgets the failed size.
    EXPECT_EQ(gfx_raise_sampling_multiplier(r, 3.0), 1);
    EXPECT_EQ(r->raster_width, 96);
    EXPECT_EQ(r->last_failed_width, 0);
}

// Each load and release is one life of the same record, and its generation goes from 0 to 2047.
// The record is then retired instead of starting again at 0, because a second life with generation
// 0 would make the very first handle valid again for another picture.
TEST_F(SpriteTableTest, ARecordServes2048LifetimesThenRetires) {
    write_solid_png(asset_file("retire/a.png"), 4, 4, Rgba{1, 1, 1, 255});
    write_solid_png(asset_file("retire/b.png"), 4, 4, Rgba{2, 2, 2, 255});
    int32_t first = 0;
    int32_t last = 0;
    for (int32_t i = 0; i < 2048; ++i) {
        const int32_t h = gfx_load_sprite("/assets/retire/a.png", 4, 4);
        ASSERT_EQ(h & GFX_SPRITE_INDEX_MASK, 1) << "lifetime " << i;
        if (i == 0) first = h;
        last = h;
        gfx_release_sprite(h);
    }
    EXPECT_EQ(first >> GFX_SPRITE_GENERATION_SHIFT, 0);
    EXPECT_EQ(last >> GFX_SPRITE_GENERATION_SHIFT, 2047);
    // Records are numbered from 0 and handle indexes from 1, so record 0 is the one behind index
    // 1. This leaves the handle 0 free to mean no sprite.
    EXPECT_EQ(gfx_sprite_record(0)->retired, 1);
    const int32_t next = gfx_load_sprite("/assets/retire/b.png", 4, 4);
    EXPECT_EQ(next & GFX_SPRITE_INDEX_MASK, 2);
    EXPECT_EQ(gfx_sprite_from_handle(first), nullptr);
}

// A density change marks the sprite dirty; the next load at that size
// bakes it again in the same allocation when the new raster fits there.
TEST_F(SpriteTableTest, DensityChangeRebakesAndReusesTheAllocation) {
    write_solid_png(asset_file("density/a.png"), 48, 48, Rgba{7, 7, 7, 255});
    const int32_t h = gfx_load_sprite("/assets/density/a.png", 24, 24);
    ASSERT_GT(h, 0);
    SpriteRecord* r = gfx_sprite_from_handle(h);
    // The ratio has to be set before the sprites are marked dirty, so that whatever the marking
    // starts is for the new raster of 24 x 2 = 48.
    gfx_state()->sprite_raster_ratio = GfxRatio{2, 1};
    gfx_sprites_mark_dirty();
    EXPECT_EQ(r->dirty, 1);
    // The lookup goes by the logical size, 24 x 24, which a density change leaves alone, so the
    // load finds the same record and bakes it again under the same handle.
    EXPECT_EQ(gfx_load_sprite("/assets/density/a.png", 24, 24), h);
    EXPECT_EQ(r->dirty, 0);
    EXPECT_EQ(r->raster_width, 48);
    const int32_t x = r->image_x;
    // Back to 1/1: the smaller image goes into the same padded allocation.
    gfx_state()->sprite_raster_ratio = GfxRatio{1, 1};
    // Bakes directly, without marking the sprite dirty first; the raster size comes from the ratio
    // in force at the time of the call.
    ASSERT_EQ(gfx_bake_sprite(r, r->path, 24, 24), 1);
    EXPECT_EQ(r->raster_width, 24);
    EXPECT_EQ(r->image_x, x);
    // Still the width taken for the 48-pixel raster with one pixel of padding on each side, not
    // the 26 that a new allocation for 24 would need.
    EXPECT_EQ(r->padded_width, 50);
    // One live allocation shows that the re-bakes left no old one behind on the page.
    EXPECT_EQ(gfx_atlas_page(r->page)->live_allocations, 1);
}

}  // namespace
