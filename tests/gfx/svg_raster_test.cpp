#include "gfx/decoder/svg_raster.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>

#include "tests/gfx/sprite_test_support.h"

namespace {

TEST(SvgRaster, FitKeepsTheAspectRatioAndCentres) {
    struct Case {
        float pw, ph;
        int32_t w, h;
        SvgPlacement want;
    };
    const Case cases[] = {
        {100, 50, 64, 64, {64, 32, 0.0f, 16.0f}},
        {100, 50, 65, 64, {65, 33, 0.0f, 15.5f}},
        {50, 100, 64, 64, {32, 64, 16.0f, 0.0f}},
        {10, 10, 40, 20, {20, 20, 10.0f, 0.0f}},
        {1000, 1, 8, 8, {8, 1, 0.0f, 3.5f}},  // never thinner than one pixel
    };
    for (const Case& c : cases) {
        const SvgPlacement p = svg_fit(c.pw, c.ph, c.w, c.h);
        EXPECT_EQ(p.drawn_width, c.want.drawn_width) << c.pw << "x" << c.ph << " in " << c.w << "x" << c.h;
        EXPECT_EQ(p.drawn_height, c.want.drawn_height) << c.pw << "x" << c.ph << " in " << c.w << "x" << c.h;
        EXPECT_EQ(p.offset_x, c.want.offset_x);
        EXPECT_EQ(p.offset_y, c.want.offset_y);
    }
}

// The fit works in floats: a side past the largest float has no fitted
// size, nor one that is nothing as a float; each is refused, never turned
// into a scale of 0 x infinity. Sides at both ends of the float range fit.
TEST(SvgRaster, FitRefusesSizesPastTheFloatRange) {
    struct Case {
        double pw, ph;
        SvgFitStatus want;
        int32_t drawn_width, drawn_height;  // when fitted into 64 x 64
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {9.6e38, 10, SVG_FIT_HUGE_SIZE, 0, 0},  // 1e37in
        {10, 9.6e38, SVG_FIT_HUGE_SIZE, 0, 0},
        {std::nextafter(static_cast<double>(FLT_MAX), inf), 10, SVG_FIT_HUGE_SIZE, 0, 0},
        {inf, inf, SVG_FIT_HUGE_SIZE, 0, 0},
        {0, 10, SVG_FIT_EMPTY_SIZE, 0, 0},
        {10, -1, SVG_FIT_EMPTY_SIZE, 0, 0},
        {nan, 10, SVG_FIT_EMPTY_SIZE, 0, 0},
        {1e-50, 10, SVG_FIT_EMPTY_SIZE, 0, 0},
        {FLT_MAX, 1, SVG_FIT_OK, 64, 1},
        {FLT_MAX, FLT_MAX, SVG_FIT_OK, 64, 64},
        {FLT_MIN, FLT_MIN, SVG_FIT_OK, 64, 64},  // a scale past the largest float, held to the box
        {FLT_MIN, 1, SVG_FIT_OK, 1, 64},
    };
    for (const Case& c : cases) {
        const SvgRasterFit fit = svg_raster_fit(c.pw, c.ph, 1.0, 64, 64);
        EXPECT_EQ(fit.status, c.want) << c.pw << " x " << c.ph;
        EXPECT_EQ(fit.placement.drawn_width, c.drawn_width) << c.pw << " x " << c.ph;
        EXPECT_EQ(fit.placement.drawn_height, c.drawn_height) << c.pw << " x " << c.ph;
        if (c.want == SVG_FIT_OK) {
            EXPECT_TRUE(fit.root_scale > 0.0) << c.pw << " x " << c.ph;
        } else {
            EXPECT_NE(svg_fit_refusal(fit.status), nullptr);
        }
    }
    EXPECT_EQ(svg_raster_fit(10, 10, 1.0, 0, 64).status, SVG_FIT_NO_BOX);
}

// Documents the sprite check admits whose width or height, in a unit that
// librsvg turns into pixels, lands past the largest float (or at nothing)
// are refused with the word the sprite line names; a document just inside
// is drawn.
TEST(SvgRaster, DeclaredSizesPastTheFloatRangeAreRefused) {
    struct Case {
        const char* width;
        const char* height;
        const char* refused;  // null: drawn
    };
    const Case cases[] = {
        {"1e37in", "10", "huge-size"},   // 9.6e38 pixels
        {"10", "1e37in", "huge-size"},
        {"3e38pt", "10", "huge-size"},   // 4e38
        {"10", "1e37cm", "huge-size"},   // 3.8e38
        {"0", "10", "empty-size"},
        {"10", "1e-46in", "empty-size"},
        {"3e38", "10", nullptr},         // just under the largest float
        {"1e36in", "1e36cm", nullptr},
    };
    for (const Case& c : cases) {
        const std::string doc = std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"") + c.width +
                                "\" height=\"" + c.height + "\"><rect width=\"4\" height=\"4\"/></svg>";
        const uint8_t* const bytes = reinterpret_cast<const uint8_t*>(doc.data());
        uint8_t* pixels = nullptr;
        const char* refused = "unset";
        const int32_t ok = svg_rasterize_checked(bytes, doc.size(), 16, 16, &pixels, &refused);
        if (c.refused == nullptr) {
            EXPECT_EQ(ok, 1) << c.width << " x " << c.height;
            EXPECT_EQ(refused, nullptr) << c.width << " x " << c.height;
        } else {
            EXPECT_EQ(ok, 0) << c.width << " x " << c.height;
            EXPECT_EQ(pixels, nullptr);
            EXPECT_STREQ(refused, c.refused) << c.width << " x " << c.height;
        }
        free(pixels);
    }
}

// A 100 x 50 picture, opaque blue, drawn into 64 x 64: rows 16 to 47 are
// covered, the rest stays transparent, and the colour comes back straight.
TEST(SvgRaster, PictureLandsOnTheRowsOfItsFit) {
    const std::string file = asset_file("svg/wide.svg");
    write_text_file(file, solid_svg(100, 50, "#0000ff"));
    uint8_t* pixels = nullptr;
    int32_t w = 0;
    int32_t h = 0;
    ASSERT_EQ(svg_rasterize_file(file.c_str(), 64, 64, &pixels, &w, &h), 1);
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 64);
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 0; x < 64; x += 7) {
            const uint8_t* const p = pixels + (y * 64 + x) * 4;
            const Rgba got{p[0], p[1], p[2], p[3]};
            const Rgba want = y >= 16 && y <= 47 ? Rgba{0, 0, 255, 255} : Rgba{0, 0, 0, 0};
            ASSERT_EQ(got, want) << "pixel " << x << ", " << y;
        }
    }
    free(pixels);
}

// Half-transparent red comes out as straight alpha: the colour channels are
// not darkened by the alpha.
TEST(SvgRaster, TranslucentColourComesBackStraight) {
    const std::string file = asset_file("svg/translucent.svg");
    write_text_file(file, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
                          "<rect width=\"4\" height=\"4\" fill=\"#ff0000\" fill-opacity=\"0.5\"/></svg>");
    uint8_t* pixels = nullptr;
    int32_t w = 0;
    int32_t h = 0;
    ASSERT_EQ(svg_rasterize_file(file.c_str(), 4, 4, &pixels, &w, &h), 1);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 0);
    EXPECT_EQ(pixels[2], 0);
    EXPECT_NEAR(pixels[3], 128, 1);
    free(pixels);
}

TEST(SvgRaster, FilesThatAreNotSvgFail) {
    const std::string text = asset_file("svg/not.svg");
    write_text_file(text, "this is not a picture");
    const std::string png = asset_file("svg/picture.png");
    write_solid_png(png, 4, 4, Rgba{1, 2, 3, 255});
    const std::string sizeless = asset_file("svg/sizeless.svg");
    write_text_file(sizeless, "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"4\" height=\"4\"/></svg>");
    // A FIFO fails at once: no writer will ever come.
    const std::string fifo = asset_file("svg/fifo.svg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& file : {text, png, asset_file("svg/missing.svg"), sizeless, fifo}) {
        uint8_t* pixels = reinterpret_cast<uint8_t*>(1);
        int32_t w = -1;
        int32_t h = -1;
        EXPECT_EQ(svg_rasterize_file(file.c_str(), 8, 8, &pixels, &w, &h), 0) << file;
        EXPECT_EQ(pixels, nullptr);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
    uint8_t* pixels = nullptr;
    int32_t w = 0;
    int32_t h = 0;
    EXPECT_EQ(svg_rasterize_file("", 8, 8, &pixels, &w, &h), 0);
    EXPECT_EQ(svg_rasterize_file(nullptr, 8, 8, &pixels, &w, &h), 0);
}

// Rasterisations from two threads at once both come out whole (they run one
// after the other behind the process-wide lock).
TEST(SvgRaster, TwoThreadsAtOnce) {
    const std::string file = asset_file("svg/threads.svg");
    write_text_file(file, solid_svg(30, 30, "#00ff00"));
    int32_t results[2] = {0, 0};
    uint8_t* pixels[2] = {nullptr, nullptr};
    auto work = [&](int32_t i) {
        int32_t w = 0;
        int32_t h = 0;
        results[i] = svg_rasterize_file(file.c_str(), 300, 300, &pixels[i], &w, &h);
    };
    std::thread a(work, 0);
    std::thread b(work, 1);
    a.join();
    b.join();
    for (int32_t i = 0; i < 2; ++i) {
        ASSERT_EQ(results[i], 1);
        EXPECT_EQ(pixels[i][(150 * 300 + 150) * 4 + 1], 255);
        free(pixels[i]);
    }
    EXPECT_EQ(ensure_vector_engine(), 1);
}

}  // namespace
