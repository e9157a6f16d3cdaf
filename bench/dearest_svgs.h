// The dearest SVG sprites the sprite check admits, one for each property of
// an admitted drawing that scales the work librsvg and cairo do: stroke
// caps and joins, transforms, coordinates, curves and arcs, clips,
// gradients, style sheet selectors, nesting and layers. Each row is built
// from a size n (caps, segments, shapes, rules, levels, ...), and n is the
// largest the check admits on a kDearestSvgWidth x kDearestSvgHeight
// raster, found by asking the check itself: the rows follow the budgets
// wherever they move.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/svg_check.h"

constexpr int32_t kDearestSvgWidth = 1600;
constexpr int32_t kDearestSvgHeight = 720;

struct DearestSvg {
    std::string name;         // the benchmark row
    uint64_t n;               // the size the document is built to
    std::string document;     // admitted at size n
    std::string twin;         // the same built to n + 1; empty where there is none
    std::string twin_reason;  // the word the check refuses the twin with
};

// The check as the rows are drawn: the documents are kDearestSvgWidth x
// kDearestSvgHeight with a viewBox of the same size, so one of the root's
// user units is one pixel.
SvgCheck dearest_svg_check(const std::string& document);

std::vector<DearestSvg> dearest_svgs();
