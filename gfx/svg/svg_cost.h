// What a document costs librsvg to draw: the record the scan adds up
// element by element and the check weighs against the budgets. It stands
// alone so that the scan, which the check drives, needs nothing of the
// check to count.
#pragma once

#include <cstdint>

// What the document costs, counted as librsvg draws it from its root:
// every reference expanded as many times as it is reached. The counts
// saturate at UINT64_MAX.
struct SvgCost {
    uint64_t elements;       // elements drawn, uses and clip paths expanded
    // What may cover the raster: every element drawn, and again each
    // stroke of a shape that is filled too.
    uint64_t coverings;
    uint64_t stops;          // gradient stops resolved
    uint64_t path_commands;  // command letters and numbers of d and points
    uint64_t layers;         // elements drawn through a surface of their own
    uint64_t depth;          // deepest nesting drawn
    // The widest stroke drawn, in the root's user units: a bound through
    // every transform, viewport and use (infinite when none holds).
    double stroke_width;
    // The lines of every shape drawn, curves cut as cairo cuts them at the
    // raster's scale, times the rows each may cross, summed (drawn check
    // only).
    double scan_work;
    uint64_t gradient_paints;  // fills and strokes with a gradient, each its stops and 16 more (radial twice)
    double clip_work;          // shapes drawn through each clip, each its setup and its lines squared (drawn check only)
    double css_work;           // selectors matched against elements, in the units of kSvgMaxCssMatchWork
    // Every budget's share spent, summed (the budgets of the document alone
    // without a raster): at most 1 when admitted.
    double share;
};
