#include "bench/dearest_svgs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every row is at the edge the check draws: its document admitted on the
// raster the bench draws it on, its twin one step past refused for the
// word the row names.
TEST(DearestSvgsTest, EveryRowIsAdmittedAndItsTwinRefusedForItsReason) {
    for (const DearestSvg& svg : dearest_svgs()) {
        SCOPED_TRACE(svg.name);
        EXPECT_GT(svg.n, 0u);
        const SvgCheck doc = dearest_svg_check(svg.document);
        EXPECT_EQ(doc.admitted, 1) << (doc.reason != nullptr ? doc.reason : "");
        if (svg.twin.empty()) continue;
        const SvgCheck twin = dearest_svg_check(svg.twin);
        EXPECT_EQ(twin.admitted, 0);
        EXPECT_FALSE(svg.twin_reason.empty());
        EXPECT_EQ(std::string(twin.reason != nullptr ? twin.reason : ""), svg.twin_reason);
    }
}

}  // namespace
