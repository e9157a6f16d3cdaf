// Path data as cairo will pay for it: librsvg hands every segment to cairo,
// which cuts each curve into lines until they are within a tenth of a
// pixel of it, then scans the lines of the whole shape together. A curve
// whose control points stand far from its chord becomes thousands of lines,
// so the shape's lines are bounded from its geometry, not its letters.
#pragma once

#include <cstdint>
#include <string_view>

struct SvgPathShape {
    uint64_t lines;     // straight segments, closing ones included
    uint64_t curves;    // cubic and quadratic pieces, each arc as four
    uint64_t subpaths;  // each with two ends that may be capped
    // The sum over the curves of the square root of how far each strays
    // from its chord, in user units: a curve drawn at scale s is cut into
    // at most 2 sqrt(10 s x) + 1 lines.
    double curve_root;
    // The box of every point and control point, in user units: the rows a
    // shape spans are no more than its larger side.
    double min_x, min_y, max_x, max_y;
    int32_t boxed;  // 1 once the box holds a point
};

// The shape of path data (points: 0) or of a points list (points: 1),
// added to *out; 0 when the data is not one librsvg reads whole.
int32_t svg_path_shape(std::string_view d, int32_t points, SvgPathShape* out);

// A curve straying x user units from its chord: the curve_root of one.
void svg_path_add_curve(SvgPathShape* shape, double x);

// The lines cairo draws for a shape at scale (pixels per user unit), at
// most; infinite past a double.
double svg_path_lines(const SvgPathShape& shape, double scale);

// The larger side of the shape's box in user units (0 for no point).
double svg_path_extent(const SvgPathShape& shape);

// Command letters and numbers of path data or a points list: what librsvg
// turns into path segments. A packed run such as "1.5.5" or "1-2" is the
// numbers it is read as.
uint64_t svg_path_items(std::string_view s);
