// Each row is a builder of one size n, everything else about it kept at
// its dearest, and n is the largest the check admits: doubled from 1 until
// the check refuses, then bisected. The twin is the same builder at n + 1,
// refused with whatever word the check gives it. Where a row has other
// sizes (the nesting around its shapes, the width of its stroke), those
// are found the same way first.
//
// What makes each one dear, as measured on librsvg 2.54 and cairo 1.16:
// cairo fills a path by walking its edges row by row, and edges that cross
// each other cost it a sort step each, so one path of many long crossing
// edges (caps and joins of a wide stroke, a star, coordinates far off the
// raster) costs about the square of its edges. A gradient costs per pixel
// per stop for every shape it paints, and a clip in user space is drawn
// again for every shape drawn inside it.
//
// The check counts a shape's fill whatever paints it, so the stroked rows
// fill too: it costs them nothing of their budget.
#include "bench/dearest_svgs.h"

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A number as the document spells it: the shortest of %.9g.
std::string num(double v) {
    char buf[32];
    snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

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

// ---- The search -----------------------------------------------------------

using Build = std::function<std::string(uint64_t)>;

bool admitted(const std::string& doc) { return dearest_svg_check(doc).admitted != 0; }

// Past every budget: where the doubling gives up.
constexpr uint64_t kMostN = uint64_t{1} << 26;

// The largest n at which the check admits build(n), 0 when it refuses even
// build(1). Each budget is a bound on a count that grows with n, so what
// the check admits at n it admits below n. A guess that is the edge (an
// earlier search's answer) costs two checks.
uint64_t largest(const Build& build, uint64_t guess = 0) {
    if (guess > 0 && admitted(build(guess)) && !admitted(build(guess + 1))) return guess;
    if (!admitted(build(1))) return 0;
    uint64_t lo = 1;
    uint64_t hi = 2;
    while (admitted(build(hi))) {
        lo = hi;
        if (hi >= kMostN) return lo;
        hi *= 2;
    }
    while (hi - lo > 1) {
        const uint64_t mid = lo + (hi - lo) / 2;
        if (admitted(build(mid))) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo;
}

DearestSvg row(const char* name, const Build& build, uint64_t guess = 0) {
    DearestSvg r{};
    r.name = name;
    r.n = largest(build, guess);
    r.document = build(r.n);
    r.twin = build(r.n + 1);
    const char* const reason = dearest_svg_check(r.twin).reason;
    r.twin_reason = reason != nullptr ? reason : "";
    return r;
}

// What the raster admits at most, asked of the check once: the widest
// stroke (the raster's diagonal) and the farthest coordinate (short of
// what cairo's fixed point holds), both in whole pixels.
struct Edges {
    double widest;
    double farthest;  // along x and along y at once
};

Edges edges() {
    Edges e{};
    e.widest = static_cast<double>(largest([](uint64_t w) {
        return document("<path stroke=\"#000\" stroke-width=\"" + std::to_string(w) + "\" d=\"M800 360h1\"/>");
    }));
    e.farthest = static_cast<double>(largest([](uint64_t c) {
        const std::string far = std::to_string(c);
        return document("<path d=\"M0 0L" + far + ' ' + far + "\"/>");
    }));
    return e;
}

// ---- Geometry -------------------------------------------------------------

// The same pseudo-random points every run.
struct Lcg {
    uint64_t state;
    double unit() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
    int64_t below(int64_t n) { return static_cast<int64_t>(unit() * static_cast<double>(n)); }
};

// A point anywhere on the raster, as "x y".
std::string raster_point(Lcg* rng) {
    return std::to_string(rng->below(kDearestSvgWidth)) + ' ' + std::to_string(rng->below(kDearestSvgHeight));
}

// The n points of a star in whole pixels: each step goes nearly half way
// round, so every edge crosses nearly every other and passes close to the
// centre.
std::string star_points(uint64_t n, double cx, double cy, double rx, double ry) {
    std::string out;
    for (uint64_t i = 0; i < n; ++i) {
        const double a = static_cast<double>(i) * kPi * (1.0 - 1.0 / static_cast<double>(n));
        const double x = cx + rx * cos(a);
        const double y = cy + ry * sin(a);
        if (i > 0) out += ' ';
        out += std::to_string(std::llround(x)) + ' ' + std::to_string(std::llround(y));
    }
    return out;
}

// The raster's star, filling it to its edges less 10.
std::string raster_star(uint64_t n) {
    return star_points(n, kDearestSvgWidth / 2.0, kDearestSvgHeight / 2.0, kDearestSvgWidth / 2.0 - 10.0,
                       kDearestSvgHeight / 2.0 - 10.0);
}

// Points as path data: "Mx yLx y x y ...".
std::string polyline_data(const std::string& points) {
    const size_t second = points.find(' ', points.find(' ') + 1);
    if (second == std::string::npos) return 'M' + points;
    return 'M' + points.substr(0, second) + 'L' + points.substr(second + 1);
}

std::string stroke(double width, const char* extra) {
    return "stroke=\"#000\" stroke-width=\"" + num(width) + "\" " + extra;
}

const char* const kRoundCap = "stroke-linecap=\"round\"";
const char* const kFullRect = "<rect width=\"1600\" height=\"720\"/>";

// ---- Strokes ------------------------------------------------------------

// Caps scattered over the raster, each a path of its own in a group that
// strokes them. Round: zero-length subpaths "Mx yz", each a whole disc as
// wide as the stroke. cairo draws no square cap on a zero-length subpath,
// so square caps end segments a few pixels long in scattered directions,
// "Mx yldx dy": squares as wide as the stroke at every angle.
//
// Caps of one path are cheap however wide: cairo fills them as one
// polygon, each pixel once (every width from 3 to 1754 pixels, as many
// caps as the scan budget lets each have, draws in under 40 ms). Caps of
// their own are each filled over the raster: as measured, the dearest are
// as many caps as the element budget holds, at the widest stroke that
// admits them all (round: 4,094 caps of 31 pixels 0.30 s, against 1,378
// of 100 pixels 0.22 s, 84 of 1,754 pixels 0.05 s and 4,094 of 5 pixels
// 0.18 s; square caps cost the scan budget the same at every width: 4,094
// of 1,754 pixels 1.5 s).
std::string caps(bool round, uint64_t count, double width) {
    Lcg rng{1};
    std::string body = "<g " + stroke(width, round ? kRoundCap : "stroke-linecap=\"square\"") + ">";
    for (uint64_t i = 0; i < count; ++i) {
        body += "<path d=\"M" + raster_point(&rng);
        if (round) {
            body += "z\"/>";
        } else {
            body += 'l' + std::to_string(rng.below(19) - 9) + ' ' + std::to_string(rng.below(19) - 9) + "\"/>";
        }
    }
    return document(body + "</g>");
}

// A star of segments joined at its points. Miter and bevel joins cost the
// scan budget the same at every width, so they are as wide as the raster
// admits. A round join's polygon grows with the width: as measured, the
// most segments at a width of 1 pixel are dearest (1,946 segments 2.0 s,
// against 1,285 at 5 pixels 1.3 s, 415 at 100 pixels 0.28 s and 107 at
// 1,754 pixels 0.07 s; below 1 pixel no more are admitted).
std::string joins(const char* join, uint64_t segments, double width) {
    return document("<path " + stroke(width, join) + " d=\"" + polyline_data(raster_star(segments + 1)) + "\"/>");
}

// ---- Fills of crossing edges ----------------------------------------------

std::string crossing_fill(uint64_t points) {
    return document("<polygon points=\"" + raster_star(points) + "\"/>");
}

// ---- Transforms -----------------------------------------------------------

// Groups nested around round caps, turning and shearing about the raster's
// centre by turns; the caps are shapes of their own inside a group that
// strokes them. As with the caps alone, the most caps at the widest stroke
// that admits them all are dearest (1,723 caps 0.06 s, against 84 at the
// widest stroke the groups admit 0.02 s).
std::string transforms(uint64_t groups, uint64_t caps, double width) {
    const std::string centre = num(kDearestSvgWidth / 2.0) + ' ' + num(kDearestSvgHeight / 2.0);
    const std::string back = num(-kDearestSvgWidth / 2.0) + ' ' + num(-kDearestSvgHeight / 2.0);
    std::string body;
    for (uint64_t i = 0; i < groups; ++i) {
        if (i % 2 == 0) {
            body += "<g transform=\"rotate(29 " + centre + ")\">";
        } else {
            body += "<g transform=\"translate(" + centre + ") skewX(15) translate(" + back + ")\">";
        }
    }
    Lcg rng{2};
    body += "<g " + stroke(width, kRoundCap) + ">";
    // The first cap at the raster's far corner: the others reach no
    // further, so the nesting and width found around it hold for them all.
    for (uint64_t i = 0; i < caps; ++i) {
        body += "<path d=\"M" + (i == 0 ? std::to_string(kDearestSvgWidth) + ' ' + std::to_string(kDearestSvgHeight)
                                         : raster_point(&rng)) +
                "z\"/>";
    }
    return document(body + "</g>" + repeat("</g>", groups));
}

// ---- Coordinates ----------------------------------------------------------

// One filled star of points as far out as the check lets them stand,
// centred on the raster: every edge crosses it, near its centre. (Points
// scattered as far out, most edges missing the raster, are as dear: both
// take cairo more than a minute.)
std::string huge_coordinates(uint64_t points, const Edges& e) {
    const double r = e.farthest - kDearestSvgWidth / 2.0;
    return document("<path d=\"" +
                    polyline_data(star_points(points, kDearestSvgWidth / 2.0, kDearestSvgHeight / 2.0, r, r)) +
                    "\"/>");
}

// Rectangles as far off the raster as their attributes may reach: a
// corner is x and width added, so each is half the farthest point.
std::string far_shapes(uint64_t shapes, const Edges& e) {
    const std::string f = num(std::floor(e.farthest / 2.0));
    return document(repeat("<rect x=\"" + f + "\" y=\"-" + f + "\" width=\"" + f + "\" height=\"" + f + "\"/>", shapes));
}

// Curves from the centre back to it through control points reach pixels
// out, stroked: each is flattened into many segments. The check counts
// each cut as finely as cairo may cut it, so few are admitted: as
// measured, every reach from 30 pixels (12 curves) to 30,000 (1 curve)
// draws as fast as an empty document (under 20 ms); the row keeps 3,000,
// within the reach of coordinates.
constexpr double kCurveReach = 3000.0;

std::string huge_curves(uint64_t curves, double reach, double width) {
    std::string d = "M800 360C";
    for (uint64_t i = 0; i < curves; ++i) {
        const double s = (i % 2 == 0) ? 1.0 : -1.0;
        d += num(reach * s) + ' ' + num(-reach) + ' ' + num(-reach * s) + ' ' + num(-reach) + ' ' +
             std::to_string(800 + static_cast<int64_t>(i % 3)) + " 360 ";
    }
    return document("<path " + stroke(width, "") + " d=\"" + d + "\"/>");
}

// ---- Arcs -----------------------------------------------------------------

// Arcs "rx ry 0 large sweep x y" with round joins. Huge radii (radius > 0):
// with the large flag an arc goes round an ellipse that wide, between
// points a few pixels apart at the centre. Tiny ones (radius 0): librsvg
// grows the radii to half the chord, a half ellipse between points
// scattered over a box of span pixels about the centre.
//
// The check counts each arc as four curves cut as finely as cairo may cut
// them, so few are admitted, the fewer the wider the stroke (a round
// join's polygon grows with it) and the larger the arc. As measured, all
// draw within 10 ms of an empty document; the dearest by a few ms are the
// most arcs: at a width of 1 pixel, radii of 30 (54 arcs, against one of
// radius 1,000) and chords within 20 pixels (73 arcs, against one across
// the raster).
constexpr double kArcWidth = 1.0;
constexpr double kHugeArcRadius = 30.0;
constexpr double kTinyArcSpan = 20.0;

std::string arcs(uint64_t count, double radius, double span, double width) {
    Lcg rng{4};
    const std::string r = radius > 0.0 ? num(radius) + ' ' + num(radius) : "1e-9 1e-9";
    const int64_t side = static_cast<int64_t>(span);
    std::string d = "M800 360A";
    for (uint64_t i = 0; i < count; ++i) {
        int64_t x = 800 + static_cast<int64_t>(i % 5);
        int64_t y = 360 + static_cast<int64_t>(i % 7);
        if (radius <= 0.0) {
            x = 800 - side / 2 + rng.below(side + 1);
            y = 360 - side / 2 + rng.below(side + 1);
        }
        d += r + " 0 1 " + std::to_string(i % 2) + ' ' + std::to_string(x) + ' ' + std::to_string(y) + ' ';
    }
    return document("<path " + stroke(width, "stroke-linejoin=\"round\"") + " d=\"" + d + "\"/>");
}

// ---- Clips ----------------------------------------------------------------

// A clip path of one star polygon of points in user space, or an empty
// one in the bounding box (no shape is admitted there).
std::string star_clip(uint64_t i, uint64_t points, bool bounding_box, const std::string& clipped_by) {
    std::string clip = "<clipPath id=\"c" + std::to_string(i) + "\"";
    if (bounding_box) clip += " clipPathUnits=\"objectBoundingBox\"";
    if (!clipped_by.empty()) clip += " clip-path=\"url(#" + clipped_by + ")\"";
    clip += '>';
    if (!bounding_box && points > 0) {
        clip += "<polygon points=\"" +
                star_points(points, kDearestSvgWidth / 2.0 + static_cast<double>(i) * 3.0, kDearestSvgHeight / 2.0,
                            kDearestSvgWidth / 2.0 - 10.0, kDearestSvgHeight / 2.0 - 10.0) +
                "\"/>";
    }
    return clip + "</clipPath>";
}

// Groups nested layers deep, each clipped by a star of its own, around
// full-raster rectangles. The check counts a clip's work for every shape
// drawn through it, its setup and its lines squared, so every layer more
// divides the shapes: as measured, one clip is dearest (one 2.9 s, two
// 1.9 s, four 1.2 s, sixteen 0.5 s), and of stars of 30, 47 and 64
// points 47 (510 rectangles 3.0 s, against 727 2.9 s and 357 2.7 s). A
// clip in object units may hold no shape (its scale is the box's, which
// the check does not follow), so those clips are empty: one empty clip
// around 1,045 rectangles 0.37 s, sixteen around 65 0.05 s.
constexpr uint64_t kClipLayers = 1;
constexpr uint64_t kClipPoints = 47;

std::string nested_clips(uint64_t layers, uint64_t points, bool bounding_box, uint64_t rects) {
    std::string defs = "<defs>";
    std::string open;
    for (uint64_t i = 0; i < layers; ++i) {
        defs += star_clip(i, points, bounding_box, "");
        open += "<g clip-path=\"url(#c" + std::to_string(i) + ")\">";
    }
    return document(defs + "</defs>" + open + repeat(kFullRect, rects) + repeat("</g>", layers));
}

// A chain of clip paths, each clipped by the next, clipping one group of
// full-raster rectangles.
std::string clipped_clips(uint64_t chain, uint64_t points, uint64_t rects) {
    std::string defs = "<defs>";
    for (uint64_t i = 0; i < chain; ++i) {
        defs += star_clip(i, points, false, i + 1 < chain ? "c" + std::to_string(i + 1) : "");
    }
    return document(defs + "</defs><g clip-path=\"url(#c0)\">" + repeat(kFullRect, rects) + "</g>");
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

// Full-raster rectangles in a group painted with one gradient of n stops,
// which they inherit. The check counts a shape's gradient once however it
// paints it, so each also strokes its edge as wide as the raster admits
// (as measured, a linear gradient over 51 shapes filled and stroked 5.2 s,
// over 56 filled 2.8 s). Two stops are dearest: a shape counts 16 and
// each stop painting it one more (2 stops 51 shapes 5.2 s, 8 stops 32
// shapes 3.6 s, 32 stops 12 shapes 2.1 s).
constexpr uint64_t kGradientStops = 2;

std::string inherited_gradient(const GradientKind& k, uint64_t n, uint64_t shapes, double width) {
    return document("<defs>" + gradient(k, n) + "</defs><g fill=\"url(#p)\" stroke=\"url(#p)\" stroke-width=\"" +
                    num(width) + "\">" + repeat(kFullRect, shapes) + "</g>");
}

// Round caps, shapes of their own, stroked with an inherited gradient.
std::string gradient_strokes(const GradientKind& k, uint64_t n, uint64_t caps, double width) {
    Lcg rng{5};
    std::string body = "<defs>" + gradient(k, n) + "</defs><g fill=\"url(#p)\" stroke=\"url(#p)\" stroke-width=\"" +
                       num(width) + "\" " + kRoundCap + ">";
    for (uint64_t i = 0; i < caps; ++i) body += "<path d=\"M" + raster_point(&rng) + "z\"/>";
    return document(body + "</g>");
}

// The same paint named by every shape, for its fill and its stroke.
std::string named_gradient(const GradientKind& k, uint64_t shapes, double width) {
    return document("<defs>" + gradient(k, kGradientStops) + "</defs>" +
                    repeat("<rect width=\"1600\" height=\"720\" fill=\"url(#p)\" stroke=\"url(#p)\" stroke-width=\"" +
                               num(width) + "\"/>",
                           shapes));
}

const GradientKind kLinearUser{"linearGradient", "x1=\"0\" y1=\"0\" x2=\"0.01\" y2=\"0.013\"", "userSpaceOnUse",
                               "pad"};
const GradientKind kRadialBox{"radialGradient", "cx=\"0.5\" cy=\"0.5\" r=\"0.00001\" fx=\"0.500005\" fy=\"0.5\"",
                              "objectBoundingBox", "reflect"};
const GradientKind kLinearRepeat{"linearGradient", "x1=\"0\" y1=\"0\" x2=\"0.01\" y2=\"0.013\"", "userSpaceOnUse",
                                 "repeat"};

// ---- Style sheets ---------------------------------------------------------

// Groups nested around full-raster rectangles, under a style sheet of
// rules, each as long as the sheet's bytes allow: a descendant chain of
// universal selectors under a type no element has, so that every rule is
// walked up every rectangle's ancestors and fails.
std::string selectors(uint64_t rules, uint64_t groups, uint64_t rects) {
    const std::string tail = "rect{fill:#000}\n";
    const uint64_t per_rule = kSvgMaxCssBytes / rules;
    const uint64_t stars = per_rule > tail.size() + 2 ? (per_rule - tail.size() - 2) / 2 : 0;
    const std::string rule = "x " + repeat("* ", stars) + tail;
    return document("<style>" + repeat(rule, rules) + "</style>" + repeat("<g>", groups) + repeat(kFullRect, rects) +
                    repeat("</g>", groups));
}

// ---- Nesting --------------------------------------------------------------

std::string nested_groups(uint64_t groups, uint64_t rects) {
    return document(repeat("<g>", groups) + repeat(kFullRect, rects) + repeat("</g>", groups));
}

// Group u0 holds a rectangle; group u(i+1) two uses of ui. The groups
// below the last stand in <defs>, the last is drawn: each is counted where
// it stands and again through every use that reaches it. Rectangles beside
// the chain fill what the budget has left.
std::string use_chain(uint64_t levels, uint64_t rects) {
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

// ---- Layers ---------------------------------------------------------------

// Layers nested around full-raster rectangles: each is a surface of the
// whole raster composited back.
std::string nested_layers(const char* layer, uint64_t layers, uint64_t rects) {
    return document(repeat(std::string("<g ") + layer + ">", layers) + repeat(kFullRect, rects) +
                    repeat("</g>", layers));
}

using Build2 = std::function<std::string(uint64_t, uint64_t)>;

// A row of shapes in a structure of a size of its own (nesting, layers,
// levels): the structure as large as the check admits around one shape,
// then the shapes as many as it admits in it. The row's n is the
// structure's, each step of it taking the place of a shape, so that its
// twin is one step larger in a document as long.
DearestSvg structure_row(const char* name, const Build2& build) {
    const uint64_t size = largest([&](uint64_t s) { return build(s, 1); });
    const uint64_t total = size + largest([&](uint64_t k) { return build(size, k); });
    return row(name, [&](uint64_t s) { return build(s, total > s ? total - s : 1); }, size);
}

// A row of the most stroked shapes the check admits at the widest stroke
// that admits them all: the count at a stroke of a thousandth of a unit,
// then the width in thousandths, then the row over the shapes at that
// width.
DearestSvg most_at_widest_row(const char* name, const std::function<std::string(uint64_t, double)>& build) {
    const uint64_t most = largest([&](uint64_t n) { return build(n, 0.001); });
    const uint64_t milli = largest([&](uint64_t k) { return build(most, static_cast<double>(k) / 1000.0); });
    return row(name, [&](uint64_t n) { return build(n, static_cast<double>(milli) / 1000.0); }, most);
}

}  // namespace

SvgCheck dearest_svg_check(const std::string& document) {
    return gfx_svg_check_drawn(reinterpret_cast<const uint8_t*>(document.data()), document.size(), 1.0,
                               kDearestSvgWidth, kDearestSvgHeight);
}

std::vector<DearestSvg> dearest_svgs() {
    const Edges e = edges();
    const double w = e.widest;
    std::vector<DearestSvg> rows;
    rows.push_back(most_at_widest_row("round_caps", [](uint64_t n, double width) { return caps(true, n, width); }));
    rows.push_back(most_at_widest_row("square_caps", [](uint64_t n, double width) { return caps(false, n, width); }));
    rows.push_back(row("round_joins", [](uint64_t n) { return joins("stroke-linejoin=\"round\"", n, 1.0); }));
    rows.push_back(row("miter_joins", [&](uint64_t n) {
        // As long a miter as the reach of coordinates lets the widest
        // stroke have: the initial limit, 4 times its width.
        return joins("stroke-linejoin=\"miter\" stroke-miterlimit=\"4\"", n, w);
    }));
    rows.push_back(row("bevel_joins", [&](uint64_t n) { return joins("stroke-linejoin=\"bevel\"", n, w); }));
    rows.push_back(row("crossing_fill", crossing_fill));
    {
        // The deepest nesting around one cap, then the caps in it.
        const uint64_t groups = largest([](uint64_t g) { return transforms(g, 1, 1.0); });
        rows.push_back(most_at_widest_row("transforms", [&](uint64_t n, double width) {
            return transforms(groups, n, width);
        }));
    }
    rows.push_back(row("huge_coordinates", [&](uint64_t n) { return huge_coordinates(n, e); }));
    rows.push_back(row("far_shapes", [&](uint64_t n) { return far_shapes(n, e); }));
    rows.push_back(row("huge_curves", [&](uint64_t n) { return huge_curves(n, kCurveReach, w); }));
    rows.push_back(row("arcs_huge_radii", [](uint64_t n) { return arcs(n, kHugeArcRadius, 0.0, kArcWidth); }));
    rows.push_back(row("arcs_tiny_radii", [](uint64_t n) { return arcs(n, 0.0, kTinyArcSpan, kArcWidth); }));
    rows.push_back(row("clips_user_space", [](uint64_t n) { return nested_clips(kClipLayers, kClipPoints, false, n); }));
    rows.push_back(row("clips_bounding_box", [](uint64_t n) { return nested_clips(kClipLayers, 0, true, n); }));
    {
        // The longest chain around one rectangle, then the rectangles.
        const uint64_t chain = largest([](uint64_t c) { return clipped_clips(c, kClipPoints, 1); });
        rows.push_back(row("clips_of_clips", [&](uint64_t n) { return clipped_clips(chain, kClipPoints, n); }));
    }
    rows.push_back(row("gradient_linear", [&](uint64_t n) { return inherited_gradient(kLinearUser, kGradientStops, n, w); }));
    rows.push_back(row("gradient_radial", [&](uint64_t n) { return inherited_gradient(kRadialBox, kGradientStops, n, w); }));
    rows.push_back(row("gradient_strokes", [&](uint64_t n) { return gradient_strokes(kLinearRepeat, kGradientStops, n, w); }));
    rows.push_back(row("gradient_named", [&](uint64_t n) { return named_gradient(kLinearUser, n, w); }));
    {
        // The deepest nesting, then the most elements under the sheet, then
        // the most rules.
        const uint64_t groups = largest([](uint64_t g) { return selectors(1, g, 1); });
        const uint64_t rects = largest([&](uint64_t r) { return selectors(1, groups, r); });
        rows.push_back(row("selectors", [&](uint64_t n) { return selectors(n, groups, rects); }));
    }
    rows.push_back(structure_row("nested_groups", nested_groups));
    rows.push_back(structure_row("use_chain", use_chain));
    rows.push_back(structure_row("opacity_layers", [](uint64_t layers, uint64_t r) {
        return nested_layers("opacity=\"0.5\"", layers, r);
    }));
    rows.push_back(structure_row("blend_layers", [](uint64_t layers, uint64_t r) {
        return nested_layers("style=\"mix-blend-mode:hue\"", layers, r);
    }));
    return rows;
}
