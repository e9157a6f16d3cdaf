// The check an SVG sprite passes before librsvg may read it. librsvg reads
// whatever a document holds: embedded pictures decoded at their declared
// size, filters, text, masks, references fanned out without end, gzip.
// A sprite is admitted only as a drawing of shapes (paths, basic shapes,
// groups, local references, gradients and clips) whose cost, counted as
// librsvg will draw it, fits the budgets (gfx/svg/svg_budgets.h, which
// also holds the length of every string it may hold and lists each product
// of a length and a count that librsvg pays, with what bounds it). The
// scan is our own, bounded in time and memory by the document's length and
// the budgets; it never asks librsvg, whose parser is what it guards.
#pragma once

#include <cstdint>

#include "gfx/svg/svg_budgets.h"
#include "gfx/svg/svg_cost.h"

struct SvgCheck {
    int32_t admitted;    // 1 when librsvg may read the document
    const char* reason;  // a short word for the log when refused; null when admitted
    SvgCost cost;        // counted so far; complete only when admitted
};

// The check of the document at bytes[0..size).
SvgCheck gfx_svg_check(const uint8_t* bytes, uint64_t size);

// The same check of the document as drawn on a width x height raster on
// which one of the root's user units is at most root_scale pixels: also no
// stroke wider than the raster's diagonal (reason wide-stroke; cairo's
// cost of a round cap or join grows with its radius on the raster, not
// with the part of it shown), cairo's scans within kSvgMaxScanWork
// (too-many-lines), the budgets of what costs the raster's area scaled to
// it, and all of them together within one budget's worth (too-costly).
SvgCheck gfx_svg_check_drawn(const uint8_t* bytes, uint64_t size, double root_scale, int32_t width, int32_t height);
