// The drawing as librsvg walks it from its root, and what it costs on the
// raster: strokes, gradients painted, cairo's scans and clips, the reach of
// every coordinate, what matching the style sheets costs, and every
// budget's share of them together.
#pragma once

#include <vector>

#include "gfx/svg/svg_scan.h"

// The drawing as librsvg walks it, every reference as often as it is
// reached: the widest stroke in the root's user units (every shape's
// stroke width, the widest of all given on the way, a bound of whichever
// wins, times the bound of every transform, viewport and use above it),
// the gradients painted and, on a raster, the work of cairo's scans and
// clips and the reach of every coordinate. Clip paths are filled, never
// stroked, where they clip; gradients draw nothing of their own. The walk
// visits what the element count counted, so it is within that budget.
const char* svg_walk_drawing(const SvgScan& scan, const SvgGraph& g, const std::vector<SvgCost>& expanded,
                             const SvgRaster& raster, SvgCost* cost);
