// The numbers of an SVG sprite that say how large a stroke is drawn:
// lengths, view boxes and transforms, read as bounds. The sprite check
// keeps, for every stroke, an upper bound of the scale between the
// stroke's user space and the root's, so that a width of a few units under
// a scale of a billion is seen for the billion pixels cairo would pay for.
#pragma once

#include <cstdint>
#include <string_view>

enum SvgLengthKind : int32_t {
    SVG_LENGTH_USER = 0,     // user units (px and the absolute units converted)
    SVG_LENGTH_PERCENT = 1,  // a percentage of the viewport
    SVG_LENGTH_OTHER = 2,    // em, ex and the rest: not bounded here
};

struct SvgLength {
    int32_t kind;  // SvgLengthKind
    double value;  // user units, or percent; never negative, may be infinite
};

// 1 when a and b are the same ignoring ASCII case, as CSS compares names.
int32_t svg_equals_ci(std::string_view a, std::string_view b);

// One CSS length (a number with px, in, cm, mm, pt, pc, % or another unit),
// spaces around allowed; 0 when s is not one. The value is its magnitude,
// infinite past the range of a double.
int32_t svg_parse_length(std::string_view s, SvgLength* out);

// A viewBox: four numbers; *x and *y the first two, *width and *height
// its last two. 0 when s is not four numbers.
int32_t svg_parse_view_box(std::string_view s, double* x, double* y, double* width, double* height);

// A transform list, as the transform attribute or the CSS transform
// property writes it (none included); *bound a number no smaller than the
// most the list stretches any length, infinite when it cannot be bounded
// (a skew of 90 degrees), and *shift (when not null) no smaller than how
// far it moves the origin: a point p lands within *bound |p| + *shift of
// the origin. 0 when s is not a transform list.
int32_t svg_transform_scale(std::string_view s, double* bound, double* shift);
