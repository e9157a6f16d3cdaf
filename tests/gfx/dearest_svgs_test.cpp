#include "tests/gfx/dearest_svgs.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// How the test's name shows the raster.
void PrintTo(const DearestSvgRaster& raster, std::ostream* out) { *out << raster.width << 'x' << raster.height; }

namespace {

class DearestSvgsTest : public testing::TestWithParam<DearestSvgRaster> {};

// Every row is at the edge the check draws: its document admitted on the
// raster the bench draws it on, its twin one step past refused for the
// word the row names.
TEST_P(DearestSvgsTest, EveryRowIsAdmittedAndItsTwinRefusedForItsReason) {
    const DearestSvgRaster raster = GetParam();
    const std::string prefix = std::to_string(raster.width) + 'x' + std::to_string(raster.height) + '/';
    for (const DearestSvg& svg : dearest_svgs_on(raster)) {
        SCOPED_TRACE(svg.name);
        EXPECT_EQ(svg.name.rfind(prefix, 0), 0u);
        EXPECT_EQ(svg.raster.width, raster.width);
        EXPECT_EQ(svg.raster.height, raster.height);
        EXPECT_GT(svg.n, 0u);
        const SvgCheck doc = dearest_svg_check(svg.document, raster);
        EXPECT_EQ(doc.admitted, 1) << (doc.reason != nullptr ? doc.reason : "");
        if (svg.twin.empty()) continue;
        const SvgCheck twin = dearest_svg_check(svg.twin, raster);
        EXPECT_EQ(twin.admitted, 0);
        EXPECT_FALSE(svg.twin_reason.empty());
        EXPECT_EQ(std::string(twin.reason != nullptr ? twin.reason : ""), svg.twin_reason);
    }
}

std::string raster_name(const testing::TestParamInfo<DearestSvgRaster>& info) {
    return std::to_string(info.param.width) + 'x' + std::to_string(info.param.height);
}

INSTANTIATE_TEST_SUITE_P(Rasters, DearestSvgsTest, testing::ValuesIn(kDearestSvgRasters), raster_name);

}  // namespace
