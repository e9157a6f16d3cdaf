// The check an SVG sprite passes before librsvg may read it. librsvg reads
// whatever a document holds: embedded pictures decoded at their declared
// size, filters, text, masks, references fanned out without end, gzip.
// A sprite is admitted only as a drawing of shapes (paths, basic shapes,
// groups, local references, gradients and clips) whose cost, counted as
// librsvg will draw it, fits the budgets below. The scan is our own,
// bounded in time and memory by the document's length and the budgets;
// it never asks librsvg, whose parser is what it guards.
#pragma once

#include <cstdint>

// The budgets, from the packaged sprites (hud-chrome.svg, hud-digits.svg)
// and the SVGs the tests write (a rectangle or two each), with a wide
// margin. The packaged files as counted here:
//                         hud-chrome  hud-digits  budget
//   elements drawn                80         196    4096  (20x)
//   gradient stops                16           0     256  (16x)
//   path letters and numbers     391        2377   65536  (27x)
//   layers (opacity, clips)        0           0      16
//   nesting depth                  4           6      64  (10x)
//   style sheet rules              0           0     256
//   style sheet bytes              0           0   16384
//   attributes of one element      9           5     128  (14x)
// Elements: each one drawn may cover the whole raster.
constexpr uint64_t kSvgMaxElements = 4096;
// Stops: librsvg resolves a gradient's stops for every shape painted with
// it, and a gradient fill is the dearest paint per pixel: 500 shapes over
// a 1600 x 720 raster, each painted with a gradient of two stops, take it
// 8 s, against 1 s for 4,000 shapes of one colour. At this budget the
// dearest admitted sprite of that size takes about two seconds.
constexpr uint64_t kSvgMaxStops = 256;
// Letters and numbers of every d and points drawn, after expansion.
constexpr uint64_t kSvgMaxPathCommands = 65536;
// An element with opacity below 1, a blend mode, isolation or a clip is
// drawn into a surface of the whole raster and composited back (a clip in
// object units or clipped itself is; every clip is counted as one): its
// cost is the raster's, not its own (20 nested layers at 1600 x 920 take
// librsvg 2.2 s).
constexpr uint64_t kSvgMaxLayers = 16;
// cairo scans the lines of one shape together, row by row, and a shape
// whose lines all span the raster costs their number times the rows; a
// curve is cut into lines until each is within a tenth of a pixel of it,
// so a curve whose control points stand far off is thousands. A zigzag of
// 8,190 lines across 1600 x 720 takes cairo 0.9 s to fill, of 32,700
// lines 8 s; the stroke of 2,047 lines 0.4 s, of 32,700 lines 64 s.
constexpr uint64_t kSvgMaxScanWork = 16777216;
// No point drawn further than this many pixels from the raster's origin:
// cairo holds coordinates in 24.8 fixed point, and past about a million
// pixels a few hundred lines or 64 arcs take it minutes.
constexpr double kSvgMaxFixedReach = 1000000.0;
// And no point of a shape of more than 64 lines further than this many
// times the raster's larger side, or 10,000 pixels on a smaller raster:
// lines that cross each other from far off cost cairo more the further
// they come from (a star of 2,900 lines takes 3.5 s inscribed in
// 1600 x 720, 13 s reaching 100,000 pixels out).
constexpr double kSvgMaxReach = 6.0;
// A gradient is painted for every shape it fills or strokes, set on the
// shape or on a group above it: about 30 ms a shape over 1600 x 720 and
// 1.8 ms a stop, so each fill and each stroke with a gradient counts its
// stops and 16 more, twice that for a radial one.
constexpr uint64_t kSvgMaxGradientPaints = 1024;
// A clip is drawn for every shape drawn through it: about 2 ms a shape
// over 1600 x 720 (2,200 units of 0.9 us), and cairo tessellates its
// lines, which may cross each other pairwise (a unit each pair).
constexpr uint64_t kSvgMaxClipWork = 2300000;
// Rules times elements: librsvg matches every rule against every element
// (64 rules over 4,032 elements 64 deep take it 2.5 s, 256 rules 6 s).
constexpr uint64_t kSvgMaxCssMatches = 262144;
// Nesting as drawn (children, uses and clips): librsvg recurses per level.
constexpr uint64_t kSvgMaxDepth = 64;
// Rules in all <style> text: each rule is matched against every element.
// Only selectors matched in linear time are admitted (types, classes, ids,
// the universal selector, attribute tests, descendant and child
// combinators): a pseudo-class such as :nth-last-child walks the siblings
// of every element it is tried on (80 rules of eight over 4,000 rectangles
// take librsvg 28 s).
constexpr uint64_t kSvgMaxCssRules = 256;
// Bytes of all <style> text, comments aside: a selector is matched against
// every element (one of 700 KB over 4,000 rectangles takes librsvg 9 s).
constexpr uint64_t kSvgMaxCssBytes = 16384;
// Attributes of one element: libxml2 compares each with every one before
// it (100,000 on one element take librsvg 4.6 s, a file's worth hours).
constexpr uint64_t kSvgMaxAttributes = 128;

// What the document costs, counted as librsvg draws it from its root:
// every reference expanded as many times as it is reached. The counts
// saturate at UINT64_MAX.
struct SvgCost {
    uint64_t elements;       // elements drawn, uses and clip paths expanded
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
};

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
// with the part of it shown) and cairo's scans within kSvgMaxScanWork
// (too-many-lines).
SvgCheck gfx_svg_check_drawn(const uint8_t* bytes, uint64_t size, double root_scale, int32_t width, int32_t height);
