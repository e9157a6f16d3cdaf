// The dearest SVG sprites the sprite check admits, one for each property of
// an admitted drawing that scales the work librsvg and cairo do: stroke
// caps and joins, transforms, coordinates, curves and arcs, clips and
// viewports, gradients, style sheets and what matching their selectors
// reads, nesting, layers and translucent paint, and all the
// budgets near their edges at once. Each row is built from a size n (caps,
// segments, shapes, rules, levels, ...), and n is the largest the check
// admits on the row's raster, found by asking the check itself: the rows
// follow the budgets wherever they move.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/svg/svg_check.h"

// A raster the rows are drawn on, in pixels.
struct DearestSvgRaster {
    int32_t width;
    int32_t height;
};

// Every row is made for each of these: the 1600 x 720 window the budgets
// were measured at, and the largest raster the game bakes a sprite at (the
// 20:9 title at the default bound of 16,777,216 pixels a sprite).
constexpr DearestSvgRaster kDearestSvgRasters[] = {{1600, 720}, {6100, 2745}};

struct DearestSvg {
    std::string name;         // the benchmark row, its raster first: "1600x720/blend_layers"
    DearestSvgRaster raster;  // what the document is checked and drawn on
    uint64_t n;               // the size the document is built to
    std::string document;     // admitted at size n
    std::string twin;         // the same built to n + 1; empty where there is none
    std::string twin_reason;  // the word the check refuses the twin with
};

// The check as the rows are drawn: each document is as large as its raster
// with a viewBox of the same size, so one of the root's user units is one
// pixel.
SvgCheck dearest_svg_check(const std::string& document, DearestSvgRaster raster);

// The rows on one raster, and on every raster of kDearestSvgRasters in
// turn.
std::vector<DearestSvg> dearest_svgs_on(DearestSvgRaster raster);
std::vector<DearestSvg> dearest_svgs();
