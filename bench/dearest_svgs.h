// The dearest SVG sprites the sprite check admits, one for each property of
// an admitted drawing that scales the work librsvg and cairo do: stroke
// caps and joins at the widest stroke, transforms, coordinates, clips,
// gradients, style sheet selectors, arcs, nesting and layers. Each fills
// its budget to the edge, so that drawing it at kDearestSvgWidth x
// kDearestSvgHeight measures what the budgets let a sprite cost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kDearestSvgWidth = 1600;
constexpr int32_t kDearestSvgHeight = 720;

// The budgets a document is built to. dearest_svg_limits() gives the
// check's own, and the widest stroke the raster admits; smaller ones build
// the same documents cut down, to find where a cost becomes affordable.
struct DearestSvgLimits {
    uint64_t elements;       // elements drawn, references expanded
    uint64_t stops;          // gradient stops resolved
    uint64_t path_commands;  // letters and numbers of every d and points drawn
    uint64_t layers;         // opacity, blend and clip layers drawn
    uint64_t depth;          // nesting drawn
    uint64_t css_rules;      // rules of the style sheet
    uint64_t css_bytes;      // bytes of the style sheet
    double stroke_width;     // the widest stroke in device pixels
};

// The check's budgets; a stroke just under the raster's diagonal.
DearestSvgLimits dearest_svg_limits();

struct DearestSvg {
    std::string name;         // the benchmark row
    std::string document;     // admitted, at the edge of its budget
    std::string twin;         // one step past it; empty where no step is natural
    std::string twin_reason;  // the word the check refuses the twin with
};

std::vector<DearestSvg> dearest_svgs(const DearestSvgLimits& limits);
