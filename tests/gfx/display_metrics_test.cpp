#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "gfx/device/display_metrics.h"

namespace {

uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

void expect_rect(const GfxRectF& got, GfxRectF want, const char* what) {
    EXPECT_EQ(bits(got.x), bits(want.x)) << what << ".x";
    EXPECT_EQ(bits(got.y), bits(want.y)) << what << ".y";
    EXPECT_EQ(bits(got.w), bits(want.w)) << what << ".w";
    EXPECT_EQ(bits(got.h), bits(want.h)) << what << ".h";
}

void expect_ratio(GfxRatio got, int64_t num, int64_t den, const char* what) {
    EXPECT_EQ(got.num, num) << what;
    EXPECT_EQ(got.den, den) << what;
}

constexpr GfxRectF kNoSafe{0.0f, 0.0f, 0.0f, 0.0f};

// The 1600 x 720 logical space of the game in windows and outputs of
// several sizes.
TEST(DisplayMetricsTest, LetterboxScaleDensityAndRatios) {
    const struct {
        int32_t native_w, native_h, drawable_w, drawable_h;
        GfxRectF native_fit, drawable_fit;
        float scale, density;
        int64_t density_num, density_den, sprite_num, sprite_den, font_num, font_den;
    } cases[] = {
        {1920, 1080, 1920, 1080, {0, 108, 1920, 864}, {0, 108, 1920, 864}, 1.2f, 1.2f, 6, 5, 6, 5, 2, 1},
        {1920, 1080, 3840, 2160, {0, 108, 1920, 864}, {0, 216, 3840, 1728}, 2.4f, 2.4f, 12, 5, 12, 5, 12, 5},
        {800, 360, 800, 360, {0, 0, 800, 360}, {0, 0, 800, 360}, 0.5f, 1.0f, 1, 1, 1, 1, 2, 1},
        {1920, 1080, 40000, 18000, {0, 108, 1920, 864}, {0, 0, 40000, 18000}, 25.0f, 8.0f, 8, 1, 25, 1, 25, 1},
        // Pillarbox: a window taller than wide.
        {1000, 1000, 1000, 1000, {0, 275, 1000, 450}, {0, 275, 1000, 450}, 0.625f, 1.0f, 1, 1, 1, 1, 2, 1},
        {3200, 2000, 3200, 2000, {0, 280, 3200, 1440}, {0, 280, 3200, 1440}, 2.0f, 2.0f, 2, 1, 2, 1, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.native_w << "x" << c.native_h << " drawable " << c.drawable_w
                                        << "x" << c.drawable_h);
        const DisplayMetrics m =
            gfx_compute_display_metrics(1600, 720, c.native_w, c.native_h, c.drawable_w, c.drawable_h, kNoSafe);
        expect_rect(m.native_fit, c.native_fit, "native_fit");
        expect_rect(m.drawable_fit, c.drawable_fit, "drawable_fit");
        EXPECT_EQ(bits(m.scale), bits(c.scale));
        EXPECT_EQ(bits(m.density), bits(c.density));
        // The whole window as safe area: the whole logical space.
        expect_rect(m.safe_area, {0, 0, 1600, 720}, "safe_area");
        expect_ratio(gfx_density_ratio(m.logical_width, m.logical_height, m.drawable_width, m.drawable_height),
                     c.density_num, c.density_den, "density");
        expect_ratio(gfx_raster_ratio(&m, 1), c.sprite_num, c.sprite_den, "sprite");
        expect_ratio(gfx_raster_ratio(&m, 2), c.font_num, c.font_den, "font");
    }
}

TEST(DisplayMetricsTest, MissingSizesFallBackInOrder) {
    // Logical 1 when not positive, native from logical, drawable from native.
    DisplayMetrics m = gfx_compute_display_metrics(0, -4, 0, 0, 0, 0, kNoSafe);
    EXPECT_EQ(m.logical_width, 1);
    EXPECT_EQ(m.logical_height, 1);
    EXPECT_EQ(m.native_width, 1);
    EXPECT_EQ(m.drawable_height, 1);
    m = gfx_compute_display_metrics(1280, 720, 0, 600, -1, 0, kNoSafe);
    EXPECT_EQ(m.native_width, 1280);
    EXPECT_EQ(m.native_height, 600);
    EXPECT_EQ(m.drawable_width, 1280);
    EXPECT_EQ(m.drawable_height, 600);
}

TEST(DisplayMetricsTest, SafeAreaIsCutToTheFitAndMappedToLogicalUnits) {
    // 1600 x 720 in a 3200 x 1800 window: the picture at (0, 180, 3200,
    // 1440), half a logical unit per window pixel.
    const struct {
        GfxRectF safe;  // window coordinates
        GfxRectF want;  // logical units
    } cases[] = {
        // A notch of 96 window pixels on the left.
        {{96, 0, 3104, 1800}, {48, 0, 1552, 720}},
        // A task bar reaching into the picture's bottom.
        {{0, 0, 3200, 1500}, {0, 0, 1600, 660}},
        // Covering the letterbox bars only: the whole picture.
        {{0, 0, 3200, 1800}, {0, 0, 1600, 720}},
        // Beyond the picture's right edge: clamped to it.
        {{3000, 1000, 500, 100}, {1500, 410, 100, 50}},
        // Lying wholly past the picture: empty, at its far corner.
        {{4000, 4000, 10, 10}, {1600, 720, 0, 0}},
        // An empty safe rectangle: the whole window.
        {{100, 100, 0, 50}, {0, 0, 1600, 720}},
    };
    for (const auto& c : cases) {
        const DisplayMetrics m = gfx_compute_display_metrics(1600, 720, 3200, 1800, 3200, 1800, c.safe);
        expect_rect(m.safe_area, c.want, "safe_area");
    }
}

TEST(DisplayMetricsTest, LetterboxFitEdges) {
    expect_rect(gfx_letterbox_fit(0, 720, 1920, 1080), {0, 0, 0, 0}, "empty source");
    expect_rect(gfx_letterbox_fit(1600, 720, 1920, -1), {0, 0, 0, 0}, "empty destination");
    // A tiny destination still gets a picture of at least one pixel.
    expect_rect(gfx_letterbox_fit(1600, 720, 1, 1), {0, 0, 1, 1}, "tiny");
    // Odd leftovers floor towards the top left.
    expect_rect(gfx_letterbox_fit(100, 100, 201, 100), {50, 0, 100, 100}, "odd");
}

TEST(DisplayMetricsTest, RasterSizeForScale) {
    const struct {
        int32_t size;
        float scale;
        int32_t want;
    } cases[] = {
        {0, 2.0f, 0},
        {-3, 2.0f, 0},
        {1280, 1.0f, 1280},
        {100, 1.25f, 125},
        {101, 1.5f, 152},
        {100, 0.5f, 100},
        {100, 20.0f, 800},
        {100, std::numeric_limits<float>::infinity(), 100},
        {100, std::numeric_limits<float>::quiet_NaN(), 100},
        {70000, 1.0f, 65536},
        {2147483647, 8.0f, 65536},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gfx_raster_size_for_scale(c.size, c.scale), c.want) << c.size << " x " << c.scale;
    }
}

TEST(DisplayMetricsTest, DensityRatioBounds) {
    expect_ratio(gfx_density_ratio(0, 720, 1920, 1080), 1, 1, "no logical width");
    expect_ratio(gfx_density_ratio(1600, 720, 1600, 720), 1, 1, "one to one");
    // 3000/1600 = 15/8 is below 1440/720 = 2.
    expect_ratio(gfx_density_ratio(1600, 720, 3000, 1440), 15, 8, "width smaller");
    expect_ratio(gfx_density_ratio(1600, 720, 4000, 1080), 3, 2, "height smaller");
    // Equal fractions: the width's, reduced.
    expect_ratio(gfx_density_ratio(1600, 720, 2000, 900), 5, 4, "tie");
}

}  // namespace
