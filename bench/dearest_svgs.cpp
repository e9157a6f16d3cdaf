// How each document reaches the edge of its budget, counted as the sprite
// check counts it: every element once where it stands in the tree (a
// gradient or clip path in <defs> included) and once more for every
// reference that reaches it; a style sheet, and <defs>, are elements too.
//
// What makes each one dear, as measured on librsvg 2.54 and cairo 1.16:
// cairo fills a path by walking its edges row by row, and edges that cross
// each other cost it a sort step each, so one path of many long crossing
// edges (caps and joins of a wide stroke, a star, coordinates far off the
// raster) costs about the square of its edges. A gradient costs per pixel
// per stop for every shape it paints, and a clip in user space is drawn
// again for every shape drawn inside it.
#include "bench/dearest_svgs.h"

#include <cmath>
#include <cstdio>

#include "gfx/svg_check.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A number as the document spells it: the shortest of %.9g.
std::string num(double v) {
    char buf[32];
    snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

// What a budget has left after a part of it, never below nothing: budgets
// cut down far leave a document with fewer shapes, not a wrapped count.
uint64_t left(uint64_t budget, uint64_t used) { return budget > used ? budget - used : 0; }

std::string repeat(const std::string& s, uint64_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (uint64_t i = 0; i < n; ++i) out += s;
    return out;
}

std::string document(const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kDearestSvgWidth) + "\" height=\"" +
           std::to_string(kDearestSvgHeight) + "\" viewBox=\"0 0 " + std::to_string(kDearestSvgWidth) + " " +
           std::to_string(kDearestSvgHeight) + "\">" + body + "</svg>";
}

// The same pseudo-random points every run.
struct Lcg {
    uint64_t state;
    double unit() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
    int64_t below(int64_t n) { return static_cast<int64_t>(unit() * static_cast<double>(n)); }
};

// Point i of n on a star inscribed in the raster: each step goes nearly
// half way round, so every edge crosses nearly every other.
void star_point(uint64_t i, uint64_t n, double cx, double cy, double rx, double ry, double* x, double* y) {
    const double a = static_cast<double>(i) * kPi * (1.0 - 1.0 / static_cast<double>(n));
    *x = cx + rx * cos(a);
    *y = cy + ry * sin(a);
}

std::string star_points(uint64_t n, double cx, double cy, double rx, double ry, bool whole) {
    std::string out;
    for (uint64_t i = 0; i < n; ++i) {
        double x = 0.0;
        double y = 0.0;
        star_point(i, n, cx, cy, rx, ry, &x, &y);
        if (whole) {
            x = std::round(x);
            y = std::round(y);
        }
        if (i > 0) out += ' ';
        out += num(x) + ' ' + num(y);
    }
    return out;
}

// The raster's star: whole pixels, filling it to its edges less 10.
std::string raster_star(uint64_t n) {
    return star_points(n, kDearestSvgWidth / 2.0, kDearestSvgHeight / 2.0, kDearestSvgWidth / 2.0 - 10.0,
                       kDearestSvgHeight / 2.0 - 10.0, true);
}

std::string stroke(const char* extra, double width) {
    return std::string("fill=\"none\" stroke=\"#000\" stroke-width=\"") + num(width) + "\" " + extra;
}

// The widest stroke one step past the limit: the first whole pixel beyond
// the raster's diagonal.
double past_widest() {
    return std::floor(std::hypot(static_cast<double>(kDearestSvgWidth), static_cast<double>(kDearestSvgHeight))) + 1.0;
}

constexpr const char* kWideWord = "too-wide-stroke";

// ---- Strokes ------------------------------------------------------------

// Round caps: zero-length subpaths "Mx yz", 4 path items each, scattered
// over the raster; each draws a whole disc as wide as the stroke. cairo
// draws no square cap on a zero-length subpath, so square caps end
// segments a few pixels long in scattered directions, "Mx yldx dy", 6
// items each: squares as wide as the stroke at every angle.
std::string caps(bool round, uint64_t count, double width) {
    Lcg rng{1};
    std::string d;
    for (uint64_t i = 0; i < count; ++i) {
        d += 'M' + std::to_string(rng.below(kDearestSvgWidth)) + ' ' + std::to_string(rng.below(kDearestSvgHeight));
        if (round) {
            d += 'z';
        } else {
            d += 'l' + std::to_string(rng.below(19) - 9) + ' ' + std::to_string(rng.below(19) - 9);
        }
    }
    const char* const cap = round ? "stroke-linecap=\"round\"" : "stroke-linecap=\"square\"";
    return document("<path " + stroke(cap, width) + " d=\"" + d + "\"/>");
}

DearestSvg caps_row(const char* name, bool round, const DearestSvgLimits& l) {
    const uint64_t count = l.path_commands / (round ? 4 : 6);
    return DearestSvg{name, caps(round, count, l.stroke_width), caps(round, count, past_widest()), kWideWord};
}

// A star of segments "Mx yLx y x y ...": 4 items, then 2 a segment.
std::string joins(const char* join, uint64_t segments, double width) {
    const std::string points = raster_star(segments + 1);
    const size_t second = points.find(' ', points.find(' ') + 1);
    const std::string d = 'M' + points.substr(0, second) + 'L' + points.substr(second + 1);
    return document("<path " + stroke(join, width) + " d=\"" + d + "\"/>");
}

DearestSvg joins_row(const char* name, const char* join, const DearestSvgLimits& l) {
    const uint64_t segments = left(l.path_commands, 4) / 2;
    return DearestSvg{name, joins(join, segments, l.stroke_width), joins(join, segments, past_widest()), kWideWord};
}

// ---- Fills of crossing edges ----------------------------------------------

std::string crossing_fill(uint64_t points) {
    return document("<polygon points=\"" + raster_star(points) + "\"/>");
}

DearestSvg crossing_fill_row(const DearestSvgLimits& l) {
    const uint64_t points = l.path_commands / 2;
    return DearestSvg{"crossing_fill", crossing_fill(points), crossing_fill(points + 1), "too-many-path-commands"};
}

// ---- Transforms -----------------------------------------------------------

// The largest stretch of skewX(degrees): the matrix's largest singular value.
double skew_stretch(double degrees) {
    const double t = std::fabs(tan(degrees * kPi / 180.0));
    return (t + std::sqrt(t * t + 4.0)) / 2.0;
}

// Groups nested to the depth, turning and shearing about the raster's
// centre by turns, around scattered round caps. The stroke is as wide as
// the product of the groups' stretches lets it be.
std::string transforms(const DearestSvgLimits& l, double width) {
    constexpr double kTurn = 29.0;
    constexpr double kShear = 15.0;
    const uint64_t groups = left(l.depth, 2);
    uint64_t shapes = left(l.elements, 1 + groups);
    if (shapes > l.path_commands / 4) shapes = l.path_commands / 4;
    const std::string centre = num(kDearestSvgWidth / 2.0) + ' ' + num(kDearestSvgHeight / 2.0);
    const std::string back = num(-kDearestSvgWidth / 2.0) + ' ' + num(-kDearestSvgHeight / 2.0);
    std::string body;
    double stretch = 1.0;
    for (uint64_t i = 0; i < groups; ++i) {
        if (i % 2 == 0) {
            body += "<g transform=\"rotate(" + num(kTurn) + ' ' + centre + ")\">";
        } else {
            body += "<g transform=\"translate(" + centre + ") skewX(" + num(kShear) + ") translate(" + back + ")\">";
            stretch *= skew_stretch(kShear);
        }
    }
    Lcg rng{2};
    body += "<g " + stroke("stroke-linecap=\"round\"", width / stretch) + ">";
    // The stroke's group is one more level: the shapes sit inside it.
    for (uint64_t i = 0; i + 1 < shapes; ++i) {
        body += "<path d=\"M" + std::to_string(rng.below(kDearestSvgWidth)) + ' ' +
                std::to_string(rng.below(kDearestSvgHeight)) + "z\"/>";
    }
    body += "</g>" + repeat("</g>", groups);
    return document(body);
}

DearestSvg transforms_row(const DearestSvgLimits& l) {
    DearestSvgLimits shallower = l;
    shallower.depth = left(l.depth, 1);  // the stroke's own group takes a level
    return DearestSvg{"transforms", transforms(shallower, l.stroke_width), transforms(shallower, past_widest()),
                      kWideWord};
}

// ---- Coordinates ----------------------------------------------------------

// One filled path of points scattered ten million pixels about the raster,
// past what cairo's fixed point holds.
std::string huge_coordinates(uint64_t points) {
    Lcg rng{3};
    std::string d = "M";
    for (uint64_t i = 0; i < points; ++i) {
        if (i > 0) d += ' ';
        d += num(std::round((rng.unit() * 2.0 - 1.0) * 1e7)) + ' ' + num(std::round((rng.unit() * 2.0 - 1.0) * 1e7));
    }
    return document("<path d=\"" + d + "\"/>");
}

DearestSvg huge_coordinates_row(const DearestSvgLimits& l) {
    const uint64_t points = left(l.path_commands, 1) / 2;
    return DearestSvg{"huge_coordinates", huge_coordinates(points), "", ""};
}

// Rectangles 1e30 pixels off the raster, as many as may be drawn.
std::string far_shapes(uint64_t shapes) {
    return document(repeat("<rect x=\"1e30\" y=\"-1e30\" width=\"1e30\" height=\"1e30\"/>", shapes));
}

DearestSvg far_shapes_row(const DearestSvgLimits& l) {
    return DearestSvg{"far_shapes", far_shapes(left(l.elements, 1)), far_shapes(l.elements), "too-many-elements"};
}

// Curves from the centre back to it through control points ten million
// pixels out, stroked wide: each is flattened into thousands of segments.
// "M x y C" is 4 items, then 6 a curve.
std::string huge_curves(uint64_t curves, double width) {
    std::string d = "M800 360C";
    for (uint64_t i = 0; i < curves; ++i) {
        const int64_t s = (i % 2 == 0) ? 1 : -1;
        d += num(1e7 * static_cast<double>(s)) + ' ' + num(-1e7) + ' ' + num(-1e7 * static_cast<double>(s)) + ' ' +
             num(-1e7) + ' ' + std::to_string(800 + static_cast<int64_t>(i % 3)) + " 360 ";
    }
    return document("<path " + stroke("", width) + " d=\"" + d + "\"/>");
}

DearestSvg huge_curves_row(const DearestSvgLimits& l) {
    const uint64_t curves = left(l.path_commands, 4) / 6;
    return DearestSvg{"huge_curves", huge_curves(curves, l.stroke_width), huge_curves(curves + 1, l.stroke_width),
                      "too-many-path-commands"};
}

// ---- Arcs -----------------------------------------------------------------

// Arcs "rx ry 0 large sweep x y", 7 items each after "M x y A": with huge
// radii and the large flag an arc goes round an ellipse ten million pixels
// across; with tiny ones librsvg grows the radii to half the chord, a half
// ellipse between scattered points.
std::string arcs(bool huge, uint64_t count, double width) {
    Lcg rng{4};
    const std::string r = huge ? "1e7 1e7" : "1e-9 1e-9";
    std::string d = "M800 360A";
    for (uint64_t i = 0; i < count; ++i) {
        int64_t x = 800 + static_cast<int64_t>(i % 5);
        int64_t y = 360 + static_cast<int64_t>(i % 7);
        if (!huge) {
            x = rng.below(kDearestSvgWidth);
            y = rng.below(kDearestSvgHeight);
        }
        d += r + " 0 1 " + std::to_string(i % 2) + ' ' + std::to_string(x) + ' ' + std::to_string(y) + ' ';
    }
    return document("<path " + stroke("stroke-linejoin=\"round\"", width) + " d=\"" + d + "\"/>");
}

DearestSvg arcs_row(const char* name, bool huge, const DearestSvgLimits& l) {
    const uint64_t count = left(l.path_commands, 4) / 7;
    return DearestSvg{name, arcs(huge, count, l.stroke_width), arcs(huge, count + 1, l.stroke_width),
                      "too-many-path-commands"};
}

// ---- Clips ----------------------------------------------------------------

const char* kFullRect = "<rect width=\"1600\" height=\"720\"/>";

// A clip path of one star polygon, in user space or in the bounding box.
std::string star_clip(uint64_t i, uint64_t points, bool bounding_box, const std::string& clipped_by) {
    const double shift = static_cast<double>(i) * 3.0;
    std::string clip = "<clipPath id=\"c" + std::to_string(i) + "\"";
    if (bounding_box) clip += " clipPathUnits=\"objectBoundingBox\"";
    if (!clipped_by.empty()) clip += " clip-path=\"url(#" + clipped_by + ")\"";
    clip += "><polygon points=\"";
    if (bounding_box) {
        clip += star_points(points, 0.5 + shift / kDearestSvgWidth, 0.5, 0.49, 0.49, false);
    } else {
        clip += star_points(points, kDearestSvgWidth / 2.0 + shift, kDearestSvgHeight / 2.0,
                            kDearestSvgWidth / 2.0 - 10.0, kDearestSvgHeight / 2.0 - 10.0, true);
    }
    return clip + "\"/></clipPath>";
}

// Groups nested as many as there are layers, each clipped by a star of its
// own, around full-raster rectangles. Each clip path is counted twice, in
// <defs> and at its reference: 2 elements and 2 items a point each time.
std::string nested_clips(const DearestSvgLimits& l, uint64_t layers, bool bounding_box) {
    const uint64_t points = layers > 0 ? l.path_commands / (4 * layers) : 0;
    const uint64_t rects = left(l.elements, 2 + 5 * layers);
    std::string defs = "<defs>";
    std::string open;
    for (uint64_t i = 0; i < layers; ++i) {
        defs += star_clip(i, points, bounding_box, "");
        open += "<g clip-path=\"url(#c" + std::to_string(i) + ")\">";
    }
    return document(defs + "</defs>" + open + repeat(kFullRect, rects) + repeat("</g>", layers));
}

DearestSvg nested_clips_row(const char* name, bool bounding_box, const DearestSvgLimits& l) {
    return DearestSvg{name, nested_clips(l, l.layers, bounding_box), nested_clips(l, l.layers + 1, bounding_box),
                      "too-many-layers"};
}

// A chain of clip paths, each clipped by the next, clipping one group of
// full-raster rectangles. Clip path i of a chain of n is drawn i + 2 times
// (in <defs> once for itself and once for each path before it, and once
// through the group), and each time it is a layer unless it is the last:
// n + n(n-1)/2 layers in all.
uint64_t chain_layers(uint64_t n) { return n + n * (n - 1) / 2; }

std::string clipped_clips(const DearestSvgLimits& l, uint64_t chain) {
    uint64_t drawn = 0;  // clip paths drawn, counted as above
    for (uint64_t i = 0; i < chain; ++i) drawn += i + 2;
    const uint64_t points = l.path_commands / (2 * drawn);
    const uint64_t rects = left(l.elements, 3 + 2 * drawn);
    std::string defs = "<defs>";
    for (uint64_t i = 0; i < chain; ++i) {
        defs += star_clip(i, points, false, i + 1 < chain ? "c" + std::to_string(i + 1) : "");
    }
    return document(defs + "</defs><g clip-path=\"url(#c0)\">" + repeat(kFullRect, rects) + "</g>");
}

DearestSvg clipped_clips_row(const DearestSvgLimits& l) {
    uint64_t chain = 1;
    while (chain_layers(chain + 1) <= l.layers) ++chain;
    return DearestSvg{"clips_of_clips", clipped_clips(l, chain), clipped_clips(l, chain + 1), "too-many-layers"};
}

// ---- Gradients ------------------------------------------------------------

std::string stops(uint64_t n) {
    std::string out;
    for (uint64_t i = 0; i < n; ++i) {
        char colour[8];
        snprintf(colour, sizeof colour, "#%06x", static_cast<unsigned>((i * 0x10101u * 37u) & 0xFFFFFFu));
        out += "<stop offset=\"" + num(n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0) +
               "\" stop-color=\"" + colour + "\"/>";
    }
    return out;
}

struct GradientKind {
    const char* tag;       // linearGradient or radialGradient
    const char* geometry;  // its vector, tiny so that it cycles within a pixel
    const char* units;
    const char* spread;
};

std::string gradient(const GradientKind& k, uint64_t n) {
    return std::string("<") + k.tag + " id=\"p\" gradientUnits=\"" + k.units + "\" spreadMethod=\"" + k.spread +
           "\" " + k.geometry + ">" + stops(n) + "</" + k.tag + ">";
}

// One gradient of as many stops as may be counted twice (in <defs> and at
// its one reference), painting every shape of a group: the shapes inherit
// the paint, so the stops are counted once however many it paints.
std::string inherited_gradient(const DearestSvgLimits& l, const GradientKind& k, uint64_t n, bool strokes) {
    const uint64_t shapes = left(l.elements, 3 + 2 * (1 + n));
    std::string body = "<defs>" + gradient(k, n) + "</defs>";
    if (!strokes) return document(body + "<g fill=\"url(#p)\">" + repeat(kFullRect, shapes) + "</g>");
    Lcg rng{5};
    body += "<g fill=\"none\" stroke=\"url(#p)\" stroke-width=\"" + num(l.stroke_width) +
            "\" stroke-linecap=\"round\">";
    const uint64_t caps = shapes < l.path_commands / 4 ? shapes : l.path_commands / 4;
    for (uint64_t i = 0; i < caps; ++i) {
        body += "<path d=\"M" + std::to_string(rng.below(kDearestSvgWidth)) + ' ' +
                std::to_string(rng.below(kDearestSvgHeight)) + "z\"/>";
    }
    return document(body + "</g>");
}

DearestSvg inherited_gradient_row(const char* name, const GradientKind& k, bool strokes, const DearestSvgLimits& l) {
    const uint64_t n = l.stops / 2;
    return DearestSvg{name, inherited_gradient(l, k, n, strokes), inherited_gradient(l, k, n + 1, strokes),
                      "too-many-stops"};
}

// The same paint named by every shape: the stops are counted at each, so
// two stops paint as many shapes as the budget has pairs less one.
std::string named_gradient(const GradientKind& k, uint64_t shapes) {
    return document("<defs>" + gradient(k, 2) + "</defs>" +
                    repeat("<rect width=\"1600\" height=\"720\" fill=\"url(#p)\"/>", shapes));
}

DearestSvg named_gradient_row(const GradientKind& k, const DearestSvgLimits& l) {
    const uint64_t shapes = l.stops / 2 - 1;
    return DearestSvg{"gradient_named", named_gradient(k, shapes), named_gradient(k, shapes + 1), "too-many-stops"};
}

const GradientKind kLinearUser{"linearGradient", "x1=\"0\" y1=\"0\" x2=\"0.01\" y2=\"0.013\"", "userSpaceOnUse",
                               "pad"};
const GradientKind kRadialBox{"radialGradient", "cx=\"0.5\" cy=\"0.5\" r=\"0.00001\" fx=\"0.500005\" fy=\"0.5\"",
                              "objectBoundingBox", "reflect"};
const GradientKind kLinearRepeat{"linearGradient", "x1=\"0\" y1=\"0\" x2=\"0.01\" y2=\"0.013\"", "userSpaceOnUse",
                                 "repeat"};

// ---- Style sheets ---------------------------------------------------------

// Groups nested to the depth around full-raster rectangles, under a style
// sheet of as many rules as fit, each as long as the bytes allow: a
// descendant chain of universal selectors under a type no element has, so
// that every rule is walked up every rectangle's ancestors and fails.
std::string selectors(const DearestSvgLimits& l, bool sibling) {
    const uint64_t groups = left(l.depth, 2);
    const uint64_t rects = left(l.elements, 2 + groups);
    const std::string tail = "rect{fill:#000}\n";
    const uint64_t per_rule = l.css_rules > 0 ? l.css_bytes / l.css_rules : 0;
    const uint64_t stars = left(per_rule, tail.size() + 2) / 2;
    std::string sheet;
    for (uint64_t r = 0; r < l.css_rules; ++r) {
        sheet += (sibling && r == 0) ? "x~" : "x ";
        sheet += repeat("* ", stars) + tail;
    }
    return document("<style>" + sheet + "</style>" + repeat("<g>", groups) + repeat(kFullRect, rects) +
                    repeat("</g>", groups));
}

DearestSvg selectors_row(const DearestSvgLimits& l) {
    return DearestSvg{"selectors", selectors(l, false), selectors(l, true), "css"};
}

// ---- Nesting --------------------------------------------------------------

std::string nested_groups(const DearestSvgLimits& l, uint64_t groups) {
    const uint64_t rects = left(l.elements, 1 + groups);
    return document(repeat("<g>", groups) + repeat(kFullRect, rects) + repeat("</g>", groups));
}

DearestSvg nested_groups_row(const DearestSvgLimits& l) {
    return DearestSvg{"nested_groups", nested_groups(l, left(l.depth, 2)), nested_groups(l, left(l.depth, 1)), "too-deep"};
}

// Group u0 holds a rectangle; group u(i+1) two uses of ui. The groups
// below the last stand in <defs>, the last is drawn: each is counted where
// it stands and again through every use that reaches it. Rectangles fill
// what the budget has left.
uint64_t chain_group(uint64_t i) { return i == 0 ? 2 : 3 + 2 * chain_group(i - 1); }

std::string use_chain(const DearestSvgLimits& l, uint64_t levels) {
    uint64_t counted = 2;  // the root and <defs>
    for (uint64_t i = 0; i < levels; ++i) counted += chain_group(i);
    const uint64_t rects = left(l.elements, counted);
    std::string defs = "<defs><g id=\"u0\">" + std::string(kFullRect) + "</g>";
    std::string last;
    for (uint64_t i = 1; i < levels; ++i) {
        const std::string use = "<use href=\"#u" + std::to_string(i - 1) + "\"/>";
        const std::string group = "<g id=\"u" + std::to_string(i) + "\">" + use + use + "</g>";
        if (i + 1 < levels) {
            defs += group;
        } else {
            last = group;
        }
    }
    return document(defs + "</defs>" + last + repeat(kFullRect, rects));
}

DearestSvg use_chain_row(const DearestSvgLimits& l) {
    uint64_t levels = 1;
    for (;;) {
        uint64_t counted = 2;
        for (uint64_t i = 0; i <= levels; ++i) counted += chain_group(i);
        if (counted > l.elements || 2 * (levels + 1) + 2 > l.depth) break;
        ++levels;
    }
    return DearestSvg{"use_chain", use_chain(l, levels), use_chain(l, levels + 1), "too-many-elements"};
}

// ---- Layers ---------------------------------------------------------------

// Layers nested around full-raster rectangles: each is a surface of the
// whole raster composited back.
std::string nested_layers(const DearestSvgLimits& l, const char* layer, uint64_t layers) {
    const uint64_t rects = left(l.elements, 1 + layers);
    return document(repeat(std::string("<g ") + layer + ">", layers) + repeat(kFullRect, rects) +
                    repeat("</g>", layers));
}

DearestSvg nested_layers_row(const char* name, const char* layer, const DearestSvgLimits& l) {
    return DearestSvg{name, nested_layers(l, layer, l.layers), nested_layers(l, layer, l.layers + 1),
                      "too-many-layers"};
}

}  // namespace

DearestSvgLimits dearest_svg_limits() {
    DearestSvgLimits l{};
    l.elements = kSvgMaxElements;
    l.stops = kSvgMaxStops;
    l.path_commands = kSvgMaxPathCommands;
    l.layers = kSvgMaxLayers;
    l.depth = kSvgMaxDepth;
    l.css_rules = kSvgMaxCssRules;
    l.css_bytes = kSvgMaxCssBytes;
    l.stroke_width = 1750.0;
    return l;
}

std::vector<DearestSvg> dearest_svgs(const DearestSvgLimits& l) {
    std::vector<DearestSvg> rows;
    rows.push_back(caps_row("round_caps", true, l));
    rows.push_back(caps_row("square_caps", false, l));
    rows.push_back(joins_row("round_joins", "stroke-linejoin=\"round\"", l));
    rows.push_back(joins_row("miter_joins", "stroke-linejoin=\"miter\" stroke-miterlimit=\"1e9\"", l));
    rows.push_back(joins_row("bevel_joins", "stroke-linejoin=\"bevel\"", l));
    rows.push_back(crossing_fill_row(l));
    rows.push_back(transforms_row(l));
    rows.push_back(huge_coordinates_row(l));
    rows.push_back(far_shapes_row(l));
    rows.push_back(huge_curves_row(l));
    rows.push_back(arcs_row("arcs_huge_radii", true, l));
    rows.push_back(arcs_row("arcs_tiny_radii", false, l));
    rows.push_back(nested_clips_row("clips_user_space", false, l));
    rows.push_back(nested_clips_row("clips_bounding_box", true, l));
    rows.push_back(clipped_clips_row(l));
    rows.push_back(inherited_gradient_row("gradient_linear", kLinearUser, false, l));
    rows.push_back(inherited_gradient_row("gradient_radial", kRadialBox, false, l));
    rows.push_back(inherited_gradient_row("gradient_strokes", kLinearRepeat, true, l));
    rows.push_back(named_gradient_row(kLinearUser, l));
    rows.push_back(selectors_row(l));
    rows.push_back(nested_groups_row(l));
    rows.push_back(use_chain_row(l));
    rows.push_back(nested_layers_row("opacity_layers", "opacity=\"0.5\"", l));
    rows.push_back(nested_layers_row("blend_layers", "style=\"mix-blend-mode:hue\"", l));
    return rows;
}
