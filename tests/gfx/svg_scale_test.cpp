/*
 * Feeds texts to three parsers of SVG attributes, for lengths, transform lists and view boxes, and
 * checks the return code first. The parsed numbers are checked only where the text is accepted.
 * Doubles are compared exactly, so an expected value has to round just as the parser's does.
 */
#include "gfx/svg/svg_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(SvgScaleTest, LengthsInUserUnitsPercentOrUnbounded) {
    struct Case {
        const char* text;
        int32_t ok;
        int32_t kind;
        double value;
    };
    // A length comes back as its magnitude: -1.5px gives 1.5. A number too large for a double is
    // accepted as infinity and one too small as 0. 2em is accepted too, but as infinity under
    // SVG_LENGTH_OTHER.
    const Case cases[] = {
        {"2", 1, SVG_LENGTH_USER, 2.0},
        {" -1.5px ", 1, SVG_LENGTH_USER, 1.5},
        {"+.5e1", 1, SVG_LENGTH_USER, 5.0},
        {"1in", 1, SVG_LENGTH_USER, 96.0},
        {"2.54cm", 1, SVG_LENGTH_USER, 2.54 * (96.0 / 2.54)},
        {"3pt", 1, SVG_LENGTH_USER, 3.0 * (96.0 / 72.0)},
        {"1PC", 1, SVG_LENGTH_USER, 16.0},
        {"50%", 1, SVG_LENGTH_PERCENT, 50.0},
        {"1e400", 1, SVG_LENGTH_USER, HUGE_VAL},
        {"1e-400", 1, SVG_LENGTH_USER, 0.0},
        {"2em", 1, SVG_LENGTH_OTHER, HUGE_VAL},
        {"", 0, 0, 0.0},
        {"px", 0, 0, 0.0},
        {"1 2", 0, 0, 0.0},
        {"inf", 0, 0, 0.0},
        {"nan", 0, 0, 0.0},
        {"1,5", 0, 0, 0.0},
        {"calc(1px)", 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects -1, so a parser that returns 1 without writing its result fails.
        SvgLength l{-1, -1.0};
        ASSERT_EQ(svg_parse_length(c.text, &l), c.ok);
        if (c.ok == 0) continue;
        EXPECT_EQ(l.kind, c.kind);
        EXPECT_EQ(l.value, c.value);
    }
}

// The bound is never below the most a list stretches, and is exact for
// the plain cases.
TEST(SvgScaleTest, TransformListsAreBoundedByTheirLargestStretch) {
    struct Case {
        const char* text;
        int32_t ok;
        double bound;
        // The lengths of the moves are added up, whatever their directions: translate(10)
        // rotate(45 3 4) gives 10, plus 5 to the centre and 5 back, so 20.
        double shift;
    };
    // The bound may be loose: matrix(0,4,3,0,3,4) stretches by 4 at most but gets 5, the root of
    // its squared entries, and skewX(0) gets the root of 2 likewise. The 90 degree skews must give
    // infinity, though tan() of that angle in doubles is merely huge.
    const Case cases[] = {
        {"", 1, 1.0, 0.0},
        {"none", 1, 1.0, 0.0},
        {" NONE ", 1, 1.0, 0.0},
        {"translate(10) rotate(45 3 4)", 1, 1.0, 20.0},
        {"scale(2,3)scale(-4)", 1, 12.0, 0.0},
        {"scale(0.5) , scale(8)", 1, 4.0, 0.0},
        {"scaleX(3) scaleY(0.5)", 1, 3.0, 0.0},
        {"matrix(0,4,3,0,3,4)", 1, 5.0, 5.0},
        // A move is stretched by what comes before it, not after.
        {"scale(3) translate(3, 4) scale(2)", 1, 6.0, 15.0},
        {"translate(1in) translateY(-2px)", 1, 1.0, 98.0},
        {"translate(1px, 2px) rotate(0.25turn) scale(2)", 1, 2.0, std::hypot(1.0, 2.0)},
        {"translate(50%)", 1, 1.0, HUGE_VAL},
        {"skewX(0)", 1, std::sqrt(2.0), 0.0},
        {"scale(1e300) scale(1e300)", 1, HUGE_VAL, 0.0},
        {"skewX(90)", 1, HUGE_VAL, 0.0},
        {"skew(90deg)", 1, HUGE_VAL, 0.0},
        {"scale(2", 0, 0.0, 0.0},
        {"scale()", 0, 0.0, 0.0},
        {"scale(2px)", 0, 0.0, 0.0},
        {"matrix(1 0 0 1 0)", 0, 0.0, 0.0},
        {"rotate(1 2)", 0, 0.0, 0.0},
        {"rotate(1foo)", 0, 0.0, 0.0},
        {"perspective(10px)", 0, 0.0, 0.0},
        {"scale3d(1,1,1)", 0, 0.0, 0.0},
        {"scale(2) x", 0, 0.0, 0.0},
        {"none scale(2)", 0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double bound = -1.0;
        double shift = -1.0;
        ASSERT_EQ(svg_transform_scale(c.text, &bound, &shift), c.ok);
        if (c.ok == 1) {
            EXPECT_EQ(bound, c.bound);
            EXPECT_EQ(shift, c.shift);
        }
    }
    // A rotation and a skew: the bound stays above what the pair stretches.
    double bound = 0.0;
    // The shift may be null when only the bound is wanted.
    ASSERT_EQ(svg_transform_scale("rotate(30) skewX(60)", &bound, nullptr), 1);
    const double t = std::tan(60.0 * 3.14159265358979323846 / 180.0);
    // The largest stretch of a skew alone, which a rotation leaves unchanged: for 60 degrees t is
    // about 1.732, which gives about 2.189.
    const double largest = (std::fabs(t) + std::sqrt(t * t + 4.0)) / 2.0;
    EXPECT_GE(bound, largest);
}

TEST(SvgScaleTest, ViewBoxesAreFourNumbers) {
    double x = 0.0;
    double y = 0.0;
    double w = 0.0;
    double h = 0.0;
    EXPECT_EQ(svg_parse_view_box("0 0 1600 720", &x, &y, &w, &h), 1);
    EXPECT_EQ(w, 1600.0);
    EXPECT_EQ(h, 720.0);
    EXPECT_EQ(svg_parse_view_box(" -1,-2, 3e2 ,.5 ", &x, &y, &w, &h), 1);
    EXPECT_EQ(x, -1.0);
    EXPECT_EQ(y, -2.0);
    EXPECT_EQ(w, 300.0);
    EXPECT_EQ(h, 0.5);
    // One comma may stand between two numbers, with or without spaces, but two in a row are
    // refused.
    for (const char* bad : {"", "0 0 1", "0 0 1 1 1", "0 0 1px 1", "a b c d", "0,,0,1,1"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(svg_parse_view_box(bad, &x, &y, &w, &h), 0);
    }
}

}  // namespace
