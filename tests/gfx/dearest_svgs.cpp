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
#include "tests/gfx/dearest_svgs.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>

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

// A document as large as the raster, one user unit a pixel; root holds
// attributes of the root element beyond its size, each with a space before.
std::string document(DearestSvgRaster on, const std::string& body, const std::string& root = "") {
    const std::string w = std::to_string(on.width);
    const std::string h = std::to_string(on.height);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w +
           ' ' + h + '"' + root + '>' + body + "</svg>";
}

// The raster's centre in whole pixels, as "x y".
std::string centre(DearestSvgRaster on) { return std::to_string(on.width / 2) + ' ' + std::to_string(on.height / 2); }

// A rectangle over the whole raster.
std::string full_rect(DearestSvgRaster on) {
    return "<rect width=\"" + std::to_string(on.width) + "\" height=\"" + std::to_string(on.height) + "\"/>";
}

// ---- The search -----------------------------------------------------------

using Build = std::function<std::string(uint64_t)>;

bool admitted(DearestSvgRaster on, const std::string& doc) { return dearest_svg_check(doc, on).admitted != 0; }

// Past every budget: where the doubling gives up.
constexpr uint64_t kMostN = uint64_t{1} << 26;

// The largest n up to most at which the check admits build(n) on the
// raster, 0 when it refuses even build(1). Each budget is a bound on a
// count that grows with n, so what the check admits at n it admits below
// n. The search steps from the guess, doubling its step until the check
// changes its answer, then bisects: a guess that is the edge (an earlier
// search's answer) costs two checks, one near it a few more.
uint64_t largest(DearestSvgRaster on, const Build& build, uint64_t guess = 1, uint64_t most = kMostN) {
    const auto fits = [&](uint64_t n) { return admitted(on, build(n)); };
    if (guess < 1) guess = 1;
    if (guess > most) guess = most;
    uint64_t lo = 0;  // admitted
    uint64_t hi = 0;  // refused
    if (fits(guess)) {
        lo = guess;
        for (uint64_t step = 1; hi == 0; step *= 2) {
            if (lo >= most) return lo;
            const uint64_t next = most - lo > step ? lo + step : most;
            if (fits(next)) {
                lo = next;
            } else {
                hi = next;
            }
        }
    } else {
        hi = guess;
        for (uint64_t step = 1; lo == 0; step *= 2) {
            if (hi == 1) return 0;
            const uint64_t next = hi > step + 1 ? hi - step : 1;
            if (fits(next)) {
                lo = next;
            } else {
                hi = next;
            }
        }
    }
    while (hi - lo > 1) {
        const uint64_t mid = lo + (hi - lo) / 2;
        if (fits(mid)) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// The row at n, its twin at n + 1 unless n is the most it may be built to.
DearestSvg row_at(DearestSvgRaster on, const char* name, const Build& build, uint64_t n, uint64_t most = kMostN) {
    DearestSvg r{};
    r.name = std::to_string(on.width) + 'x' + std::to_string(on.height) + '/' + name;
    r.raster = on;
    r.n = n;
    r.document = build(n);
    if (n < most) {
        r.twin = build(n + 1);
        const char* const reason = dearest_svg_check(r.twin, on).reason;
        r.twin_reason = reason != nullptr ? reason : "";
    }
    return r;
}

DearestSvg row(DearestSvgRaster on, const char* name, const Build& build, uint64_t guess = 1) {
    return row_at(on, name, build, largest(on, build, guess));
}

// What the raster admits at most, asked of the check once: the widest
// stroke (the raster's diagonal) and the farthest coordinate (short of
// what cairo's fixed point holds), both in whole pixels.
struct Edges {
    double widest;
    double farthest;  // along x and along y at once
};

Edges edges(DearestSvgRaster on) {
    Edges e{};
    e.widest = static_cast<double>(largest(on, [&](uint64_t w) {
        return document(on, "<path stroke=\"#000\" stroke-width=\"" + std::to_string(w) + "\" d=\"M" + centre(on) +
                                "h1\"/>");
    }));
    e.farthest = static_cast<double>(largest(on, [&](uint64_t c) {
        const std::string far = std::to_string(c);
        return document(on, "<path d=\"M0 0L" + far + ' ' + far + "\"/>");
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
std::string raster_point(DearestSvgRaster on, Lcg* rng) {
    return std::to_string(rng->below(on.width)) + ' ' + std::to_string(rng->below(on.height));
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
std::string raster_star(DearestSvgRaster on, uint64_t n) {
    return star_points(n, on.width / 2.0, on.height / 2.0, on.width / 2.0 - 10.0, on.height / 2.0 - 10.0);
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
// 0.18 s; square caps cost the scan budget about the same at every width,
// so they are as wide as the raster admits: 4,094 of 1,754 pixels 1.5 s).
// On a raster 14.5 times larger the element budget is as many times
// smaller, and the widest round caps are the dearest: there 60 round caps
// of 6,689 pixels take 0.6 s, 279 of 3.7 pixels 0.3 s, so the widest
// stroke has a row of its own.
std::string caps(DearestSvgRaster on, bool round, uint64_t count, double width) {
    Lcg rng{1};
    std::string body = "<g " + stroke(width, round ? kRoundCap : "stroke-linecap=\"square\"") + ">";
    for (uint64_t i = 0; i < count; ++i) {
        body += "<path d=\"M" + raster_point(on, &rng);
        if (round) {
            body += "z\"/>";
        } else {
            body += 'l' + std::to_string(rng.below(19) - 9) + ' ' + std::to_string(rng.below(19) - 9) + "\"/>";
        }
    }
    return document(on, body + "</g>");
}

// A star of segments joined at its points. Miter and bevel joins cost the
// scan budget the same at every width, so they are as wide as the raster
// admits. A round join's polygon grows with the width: as measured, the
// most segments at a width of 1 pixel are dearest (1,946 segments 2.0 s,
// against 1,285 at 5 pixels 1.3 s, 415 at 100 pixels 0.28 s and 107 at
// 1,754 pixels 0.07 s; below 1 pixel no more are admitted).
std::string joins(DearestSvgRaster on, const char* join, uint64_t segments, double width) {
    return document(on, "<path " + stroke(width, join) + " d=\"" + polyline_data(raster_star(on, segments + 1)) +
                            "\"/>");
}

// ---- Fills of crossing edges ----------------------------------------------

std::string crossing_polygon(DearestSvgRaster on, uint64_t points) {
    return "<polygon points=\"" + raster_star(on, points) + "\"/>";
}

std::string crossing_fill(DearestSvgRaster on, uint64_t points) { return document(on, crossing_polygon(on, points)); }

// ---- Transforms -----------------------------------------------------------

// Groups nested around round caps, turning and shearing about the raster's
// centre by turns; the caps are shapes of their own inside a group that
// strokes them. As with the caps alone, the most caps at the widest stroke
// that admits them all are dearest (1,723 caps 0.06 s, against 84 at the
// widest stroke the groups admit 0.02 s).
std::string transforms(DearestSvgRaster on, uint64_t groups, uint64_t caps, double width) {
    const std::string middle = num(on.width / 2.0) + ' ' + num(on.height / 2.0);
    const std::string back = num(-on.width / 2.0) + ' ' + num(-on.height / 2.0);
    std::string body;
    for (uint64_t i = 0; i < groups; ++i) {
        if (i % 2 == 0) {
            body += "<g transform=\"rotate(29 " + middle + ")\">";
        } else {
            body += "<g transform=\"translate(" + middle + ") skewX(15) translate(" + back + ")\">";
        }
    }
    Lcg rng{2};
    body += "<g " + stroke(width, kRoundCap) + ">";
    // The first cap at the raster's far corner: the others reach no
    // further, so the nesting and width found around it hold for them all.
    for (uint64_t i = 0; i < caps; ++i) {
        body += "<path d=\"M" + (i == 0 ? std::to_string(on.width) + ' ' + std::to_string(on.height)
                                         : raster_point(on, &rng)) +
                "z\"/>";
    }
    return document(on, body + "</g>" + repeat("</g>", groups));
}

// ---- Coordinates ----------------------------------------------------------

// One filled star of points as far out as the check lets them stand,
// centred on the raster: every edge crosses it, near its centre. (Points
// scattered as far out, most edges missing the raster, are as dear: both
// take cairo more than a minute.)
std::string huge_coordinates(DearestSvgRaster on, uint64_t points, const Edges& e) {
    const double r = e.farthest - on.width / 2.0;
    return document(on, "<path d=\"" + polyline_data(star_points(points, on.width / 2.0, on.height / 2.0, r, r)) +
                            "\"/>");
}

// Rectangles as far off the raster as their attributes may reach: a
// corner is x and width added, so each is half the farthest point.
std::string far_shapes(DearestSvgRaster on, uint64_t shapes, const Edges& e) {
    const std::string f = num(std::floor(e.farthest / 2.0));
    return document(on, repeat("<rect x=\"" + f + "\" y=\"-" + f + "\" width=\"" + f + "\" height=\"" + f + "\"/>", shapes));
}

// Curves from the centre back to it through control points reach pixels
// out, stroked: each is flattened into many segments. The check counts
// each cut as finely as cairo may cut it, so few are admitted: as
// measured, every reach from 30 pixels (12 curves) to 30,000 (1 curve)
// draws as fast as an empty document (under 20 ms); the row keeps 3,000
// on a raster 1600 wide, within the reach of coordinates, and as far past
// a wider raster in its own pixels.
constexpr double kCurveReach = 3000.0;

std::string huge_curves(DearestSvgRaster on, uint64_t curves, double reach, double width) {
    const std::string y = ' ' + std::to_string(on.height / 2) + ' ';
    std::string d = "M" + centre(on) + 'C';
    for (uint64_t i = 0; i < curves; ++i) {
        const double s = (i % 2 == 0) ? 1.0 : -1.0;
        d += num(reach * s) + ' ' + num(-reach) + ' ' + num(-reach * s) + ' ' + num(-reach) + ' ' +
             std::to_string(on.width / 2 + static_cast<int64_t>(i % 3)) + y;
    }
    return document(on, "<path " + stroke(width, "") + " d=\"" + d + "\"/>");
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

std::string arcs(DearestSvgRaster on, uint64_t count, double radius, double span, double width) {
    Lcg rng{4};
    const std::string r = radius > 0.0 ? num(radius) + ' ' + num(radius) : "1e-9 1e-9";
    const int64_t side = static_cast<int64_t>(span);
    const int64_t cx = on.width / 2;
    const int64_t cy = on.height / 2;
    std::string d = "M" + centre(on) + 'A';
    for (uint64_t i = 0; i < count; ++i) {
        int64_t x = cx + static_cast<int64_t>(i % 5);
        int64_t y = cy + static_cast<int64_t>(i % 7);
        if (radius <= 0.0) {
            x = cx - side / 2 + rng.below(side + 1);
            y = cy - side / 2 + rng.below(side + 1);
        }
        d += r + " 0 1 " + std::to_string(i % 2) + ' ' + std::to_string(x) + ' ' + std::to_string(y) + ' ';
    }
    return document(on, "<path " + stroke(width, "stroke-linejoin=\"round\"") + " d=\"" + d + "\"/>");
}

// ---- Clips ----------------------------------------------------------------

// A clip path of one star polygon of points in user space, or an empty
// one in the bounding box (no shape is admitted there).
std::string star_clip(DearestSvgRaster on, uint64_t i, uint64_t points, bool bounding_box,
                      const std::string& clipped_by) {
    std::string clip = "<clipPath id=\"c" + std::to_string(i) + "\"";
    if (bounding_box) clip += " clipPathUnits=\"objectBoundingBox\"";
    if (!clipped_by.empty()) clip += " clip-path=\"url(#" + clipped_by + ")\"";
    clip += '>';
    if (!bounding_box && points > 0) {
        clip += "<polygon points=\"" +
                star_points(points, on.width / 2.0 + static_cast<double>(i) * 3.0, on.height / 2.0,
                            on.width / 2.0 - 10.0, on.height / 2.0 - 10.0) +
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

std::string nested_clips(DearestSvgRaster on, uint64_t layers, uint64_t points, bool bounding_box, uint64_t rects) {
    std::string defs = "<defs>";
    std::string open;
    for (uint64_t i = 0; i < layers; ++i) {
        defs += star_clip(on, i, points, bounding_box, "");
        open += "<g clip-path=\"url(#c" + std::to_string(i) + ")\">";
    }
    return document(on, defs + "</defs>" + open + repeat(full_rect(on), rects) + repeat("</g>", layers));
}

// A chain of clip paths, each clipped by the next, clipping one group of
// full-raster rectangles.
std::string clipped_clips(DearestSvgRaster on, uint64_t chain, uint64_t points, uint64_t rects) {
    std::string defs = "<defs>";
    for (uint64_t i = 0; i < chain; ++i) {
        defs += star_clip(on, i, points, false, i + 1 < chain ? "c" + std::to_string(i + 1) : "");
    }
    return document(on, defs + "</defs><g clip-path=\"url(#c0)\">" + repeat(full_rect(on), rects) + "</g>");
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

// Full-raster rectangles painted with one gradient of n stops, which they
// inherit: as many as the check admits fill and stroke their edge as wide
// as the raster admits, and those the paints left fill only. The check
// counts a fill and a stroke each, and a shape filled and stroked costs
// about twice one filled (as measured, a linear gradient over 51 shapes
// filled and stroked 5.2 s, over 56 filled 2.8 s); on a raster where a
// shape filled and stroked takes most of the budget, one more filled is
// what is left (at 6100 x 2745 one filled and stroked with a linear
// gradient 0.9 s, three filled 1.3 s). Two stops are dearest: a shape
// counts 16 and each stop painting it one more (2 stops 51 shapes 5.2 s,
// 8 stops 32 shapes 3.6 s, 32 stops 12 shapes 2.1 s).
constexpr uint64_t kGradientStops = 2;

// The groups of shapes painted with the gradient p, stroked ones and
// filled ones.
std::string painted_groups(DearestSvgRaster on, uint64_t stroked, uint64_t filled, double width) {
    std::string out;
    if (stroked > 0) {
        out += "<g fill=\"url(#p)\" stroke=\"url(#p)\" stroke-width=\"" + num(width) + "\">" +
               repeat(full_rect(on), stroked) + "</g>";
    }
    if (filled > 0) out += "<g fill=\"url(#p)\">" + repeat(full_rect(on), filled) + "</g>";
    return out;
}

std::string inherited_gradient(DearestSvgRaster on, const GradientKind& k, uint64_t n, uint64_t stroked,
                               uint64_t filled, double width) {
    return document(on, "<defs>" + gradient(k, n) + "</defs>" + painted_groups(on, stroked, filled, width));
}

// Round caps, shapes of their own, stroked with an inherited gradient.
std::string gradient_strokes(DearestSvgRaster on, const GradientKind& k, uint64_t n, uint64_t caps, double width) {
    Lcg rng{5};
    std::string body = "<defs>" + gradient(k, n) + "</defs><g fill=\"url(#p)\" stroke=\"url(#p)\" stroke-width=\"" +
                       num(width) + "\" " + kRoundCap + ">";
    for (uint64_t i = 0; i < caps; ++i) body += "<path d=\"M" + raster_point(on, &rng) + "z\"/>";
    return document(on, body + "</g>");
}

// The same paint named by every shape, for its fill and its stroke, then
// for its fill alone.
std::string named_gradient(DearestSvgRaster on, const GradientKind& k, uint64_t stroked, uint64_t filled,
                           double width) {
    const std::string rect =
        "<rect width=\"" + std::to_string(on.width) + "\" height=\"" + std::to_string(on.height) + "\" fill=\"url(#p)\"";
    return document(on, "<defs>" + gradient(k, kGradientStops) + "</defs>" +
                            repeat(rect + " stroke=\"url(#p)\" stroke-width=\"" + num(width) + "\"/>", stroked) +
                            repeat(rect + "/>", filled));
}

const GradientKind kLinearUser{"linearGradient", "x1=\"0\" y1=\"0\" x2=\"0.01\" y2=\"0.013\"", "userSpaceOnUse",
                               "pad"};
const GradientKind kRadialBox{"radialGradient", "cx=\"0.5\" cy=\"0.5\" r=\"0.00001\" fx=\"0.500005\" fy=\"0.5\"",
                              "objectBoundingBox", "reflect"};
const GradientKind kLinearRepeat{"linearGradient", "x1=\"0\" y1=\"0\" x2=\"0.01\" y2=\"0.013\"", "userSpaceOnUse",
                                 "repeat"};

// ---- Style sheets ---------------------------------------------------------

// Groups nested around full-raster rectangles, under a style sheet of
// rules, each as long as the sheet's bytes and a selector's length allow:
// a descendant chain of universal selectors under a type no element has,
// so that every rule is walked up every rectangle's ancestors and fails.
std::string selectors(DearestSvgRaster on, uint64_t rules, uint64_t groups, uint64_t rects) {
    const std::string tail = "rect{fill:#000}\n";
    const uint64_t per_rule = rules > 0 ? kSvgMaxCssBytes / rules : 0;
    const uint64_t longest = (kSvgMaxSelectorBytes - 6) / 2;  // "x " and "rect" around the stars
    uint64_t stars = per_rule > tail.size() + 2 ? (per_rule - tail.size() - 2) / 2 : 0;
    if (stars > longest) stars = longest;
    const std::string rule = "x " + repeat("* ", stars) + tail;
    return document(on, "<style>" + repeat(rule, rules) + "</style>" + repeat("<g>", groups) +
                            repeat(full_rect(on), rects) + repeat("</g>", groups));
}

// One rule whose selector list is universal selectors: every one matches
// every element, and librsvg applies the whole block again for each one
// that matches, then sorts what it applied. The declaration changes
// nothing drawn, so that the rule may stand over any other drawing.
std::string cascade_rule(uint64_t selectors, uint64_t declarations) {
    if (selectors == 0) return "";
    return "<style>*" + repeat(",*", selectors - 1) + '{' + repeat("color:#000;", declarations) + "}</style>";
}

std::string cascade(DearestSvgRaster on, uint64_t selectors, uint64_t declarations, uint64_t rects) {
    return document(on, cascade_rule(selectors, declarations) + repeat(full_rect(on), rects));
}

// What one element costs grows faster than its selectors times its
// declarations, so the dearest rule is the largest block over the fewest
// rectangles the sheet's bytes allow: as measured at 1600 x 720, 2,048
// selectors by 1,117 declarations over 12 rectangles 13 s, 4,096 by 744
// over 8 11 s, 1,024 by 1,303 over 22 8 s, 256 by 1,442 over 86 0.8 s,
// 4,096 by 155 over 50 0.8 s. The selectors take a quarter of the bytes.
constexpr uint64_t kCascadeSelectors = kSvgMaxCssBytes / 8;

// ---- Selector matching ----------------------------------------------------

// One rule of count copies of selector and an empty block, over rects
// full-raster rectangles inside groups nested groups; group_attr and
// rect_attr are attributes of each, with a space before. librsvg tries
// every selector of the list on every element while it parses, whatever
// the block holds.
std::string sheet_over(DearestSvgRaster on, const std::string& selector, uint64_t count, uint64_t groups,
                       uint64_t rects, const std::string& group_attr = "", const std::string& rect_attr = "") {
    std::string list;
    for (uint64_t i = 0; i < count; ++i) list += (i > 0 ? "," : "") + selector;
    const std::string rect = "<rect width=\"" + std::to_string(on.width) + "\" height=\"" + std::to_string(on.height) +
                             '"' + rect_attr + "/>";
    return document(on, "<style>" + list + "{}</style>" + repeat("<g" + group_attr + '>', groups) +
                            repeat(rect, rects) + repeat("</g>", groups));
}

// The most copies of selector the sheet's bytes hold, with the commas
// between them and the block.
uint64_t copies(const std::string& selector) { return (kSvgMaxCssBytes - 2 + 1) / (selector.size() + 1); }

// A list of one failing type tried on each element alone: 8,191 of them
// over the most rectangles the check admits under them.
const std::string kFlatSelector = "x";
// Selectors that walk up every ancestor of every element, trying their
// left part on each, over 136 rectangles in groups as deep as the check
// admits: the rectangles are few, so that the walks take the budget
// rather than the drawing of the rectangles (as measured, 1,000 "x *" of
// 1-pixel rectangles over 1,000 of them 62 groups deep, 7.5 times the
// budget, take librsvg's parse 3.8 s).
constexpr uint64_t kWalkRects = 136;
const std::string kDescendantSelector = "x *";
// A run of child combinators left of a descendant one is walked again from
// every ancestor the descendant walk tries.
const std::string kChildRunSelector = "x > * > * > * > * > * > * > * > * *";
// A class or attribute test on every ancestor reads its whole value: a
// list of one-letter words of 100 bytes, split and compared a word at a
// time, is the dearest to read (500 ".b *" over 136 rectangles 62 groups
// deep: "a a ..." 6.5 s, "ab ab ..." 3.8 s, one word of 100 letters 2.1 s).
const std::string kClassSelector = ".b *";
const std::string kAttributeSelector = "[a~=b] *";
const std::string kWords = " a=\"" + repeat("a ", 50) + '"';
const std::string kClassWords = " class=\"" + repeat("a ", 50) + '"';

// The deepest nesting the check admits around one rectangle under one
// selector, then the most selectors over the rectangles in it.
DearestSvg walk_row(DearestSvgRaster on, const char* name, const std::string& selector, const std::string& group_attr) {
    const uint64_t groups = largest(on, [&](uint64_t g) { return sheet_over(on, selector, 1, g, 1, group_attr); });
    return row(on, name, [&](uint64_t n) { return sheet_over(on, selector, n, groups, kWalkRects, group_attr); });
}

// Rules of one attribute test over rectangles each holding a value of
// one-letter words as long as a value may be, which every rule's test
// splits whole. Flat, each value is read once a rule: at the budget, 2,047
// selectors over 32 rectangles of 1,000 bytes and 8 over 2,000 of 4,000
// bytes took librsvg's parse 0.3 s before values had a length; 20 rules
// over 300 of 90,000 bytes, eight times the budget, 2.4 s more than the
// same document without them.
constexpr uint64_t kValueRules = 200;
const std::string kLongWords = " a=\"" + repeat("a ", kSvgMaxValueBytes / 2) + '"';

std::string attribute_values(DearestSvgRaster on, uint64_t rects) {
    const std::string rect = "<rect width=\"" + std::to_string(on.width) + "\" height=\"" + std::to_string(on.height) +
                             '"' + kLongWords + "/>";
    return document(on, "<style>" + repeat("[a~=b]{}", kValueRules) + "</style>" + repeat(rect, rects));
}

// ---- Strings copied and compared -------------------------------------------

// What librsvg copies or compares for every element costs it the same for
// a small one, so the rows below draw as many elements as the check
// admits, each a pixel.
const std::string kDot = "<rect width=\"1\" height=\"1\"/>";

// Case-insensitive substring tests of the longest needle over rectangles
// whose attribute is as long as a value may be: librsvg compares the
// needle at every position of the value, each rule on each rectangle.
const std::string kSubstringSelector = "[k*=" + repeat("a", kSvgMaxNeedleBytes - 1) + "b i]";
const std::string kSubstringValue = " k=\"" + repeat("a", kSvgMaxValueBytes) + '"';

// What the root gives, as long as each may be, inherited by every
// rectangle: librsvg copies the font's family, the language and the fill's
// reference (to an id no element has, so the fallback colour paints) into
// every element's values, and looks the reference up for every one drawn.
std::string inherited_values(DearestSvgRaster on, uint64_t rects) {
    const std::string root = " font-family=\"" + repeat("a", kSvgMaxValueBytes) + "\" xml:lang=\"en-" +
                             repeat("a", kSvgMaxLanguageBytes - 3) + "\" fill=\"url(#" +
                             repeat("a", kSvgMaxIdBytes) + ") #555\"";
    return document(on, repeat(kDot, rects), root);
}

// One rule of universal selectors, its block as many declarations of the
// longest family as the sheet's bytes hold: librsvg copies a declaration's
// value each time one of the selectors applies it to an element.
std::string sheet_declarations(DearestSvgRaster on, uint64_t rects) {
    const std::string declaration = "font-family:" + repeat("a", kSvgMaxValueBytes) + ';';
    const uint64_t declarations = (kSvgMaxCssBytes - 2 * kCascadeSelectors - 16) / declaration.size();
    return document(on, "<style>*" + repeat(",*", kCascadeSelectors - 1) + '{' + repeat(declaration, declarations) +
                            "}</style>" + repeat(kDot, rects));
}

// As many namespaces as a document may declare (the root's own among
// them), each URI as long as it may
// be, and rectangles with as many prefixed attributes as an element may
// hold: libxml2 looks each prefix up among the namespaces in scope, and
// librsvg hashes the whole URI again for every prefixed attribute.
std::string namespace_uris(DearestSvgRaster on, uint64_t rects) {
    std::string root;
    for (uint64_t i = 1; i < kSvgMaxNamespaces; ++i) {
        root += " xmlns:p" + std::to_string(i) + "=\"" + std::to_string(i) +
                repeat("u", kSvgMaxNamespaceBytes - std::to_string(i).size()) + '"';
    }
    std::string attributes;
    for (uint64_t i = 0; i + 2 < kSvgMaxAttributes; ++i) {
        attributes += " p" + std::to_string(1 + i % (kSvgMaxNamespaces - 1)) + ":a" + std::to_string(i) + "=\"1\"";
    }
    return document(on, repeat("<rect width=\"1\" height=\"1\"" + attributes + "/>", rects), root);
}

// ---- Translucent paint ------------------------------------------------------

// Full-raster rectangles filled and stroked as wide as the raster admits,
// both at half opacity: each blends its fill over the raster and its
// stroke over it again, and a covering blended costs about five that are
// opaque (as measured at 1600 x 720, 4,000 rectangles filled opaque 0.35 s,
// at half opacity 1.8 s, 2,000 filled and stroked at half 1.7 s). Turned
// by half a degree, no edge is on the pixel grid.
std::string translucent_strokes(DearestSvgRaster on, uint64_t rects, double width, bool turned) {
    const std::string paint = "fill=\"#804020\" fill-opacity=\"0.5\" stroke=\"#204080\" stroke-opacity=\"0.5\" "
                              "stroke-width=\"" + num(width) + '"';
    const std::string turn = turned ? " transform=\"rotate(0.5 " + centre(on) + ")\"" : "";
    return document(on, "<g " + paint + turn + '>' + repeat(full_rect(on), rects) + "</g>");
}

// ---- Nesting --------------------------------------------------------------

std::string nested_groups(DearestSvgRaster on, uint64_t groups, uint64_t rects) {
    return document(on, repeat("<g>", groups) + repeat(full_rect(on), rects) + repeat("</g>", groups));
}

// Group u0 holds a rectangle; group u(i+1) two uses of ui. The groups
// below the last stand in <defs>, the last is drawn: each is counted where
// it stands and again through every use that reaches it. Rectangles beside
// the chain fill what the budget has left.
std::string use_chain(DearestSvgRaster on, uint64_t levels, uint64_t rects) {
    std::string defs = "<defs><g id=\"u0\">" + full_rect(on) + "</g>";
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
    return document(on, defs + "</defs>" + last + repeat(full_rect(on), rects));
}

// ---- Viewports ------------------------------------------------------------

// Bare inner svg elements nested levels deep under a small turn, around
// full-raster rectangles. Each clips what it holds to its viewport, the
// raster's size, which under the turn no longer stands on whole pixels;
// with crispEdges on the root (inherited by every shape) the shapes are
// drawn without antialias inside a clip drawn with it, each through a mask
// of the clip. The check counts a mask for every viewport around a shape,
// but nesting them costs cairo little more: as measured at 1600 x 720, one
// viewport around 15 rectangles 0.2 s, three around 5 0.04 s, five around
// 3 or fifteen around one 6 ms. So one is dearest.
constexpr uint64_t kViewportLevels = 1;

std::string viewport_clips(DearestSvgRaster on, uint64_t levels, uint64_t rects) {
    return document(on,
                    "<g transform=\"rotate(1 " + centre(on) + ")\">" + repeat("<svg>", levels) +
                        repeat(full_rect(on), rects) + repeat("</svg>", levels) + "</g>",
                    " shape-rendering=\"crispEdges\"");
}

// ---- Layers ---------------------------------------------------------------

// Layers nested around full-raster rectangles: each is a surface of the
// whole raster composited back.
std::string layered_group(DearestSvgRaster on, const char* layer, uint64_t layers, uint64_t rects) {
    return repeat(std::string("<g ") + layer + ">", layers) + repeat(full_rect(on), rects) + repeat("</g>", layers);
}

std::string nested_layers(DearestSvgRaster on, const char* layer, uint64_t layers, uint64_t rects) {
    return document(on, layered_group(on, layer, layers, rects));
}

const char* const kOpacityLayer = "opacity=\"0.5\"";

// ---- Every budget at once -------------------------------------------------

// The sizes of the rows one document holds a part of: each part is built
// to a share of its row's.
struct Shares {
    uint64_t layers;            // opacity layers, around
    uint64_t layer_rects;       // rectangles
    uint64_t stroked;           // shapes painted with a linear gradient, filled and stroked
    double width;               // this wide,
    uint64_t filled;            // and filled only
    uint64_t clipped;           // shapes in a group clipped by a star
    uint64_t declarations;      // of a rule of kCascadeSelectors universal selectors
    uint64_t cascade_elements;  // over this many elements
    uint64_t points;            // a star polygon of crossing lines
};

// n times thousandths / 1000, to the nearest; 0 leaves the part out.
uint64_t share(uint64_t n, uint64_t thousandths) { return (n * thousandths + 500) / 1000; }

// The elements of markup the generator wrote: one start tag each.
uint64_t elements_in(const std::string& markup) {
    uint64_t n = 0;
    for (size_t i = 0; i + 1 < markup.size(); ++i) n += markup[i] == '<' && markup[i + 1] != '/' ? 1 : 0;
    return n;
}

// Opacity layers, a gradient on groups, a clip over a group, a style sheet
// rule over all of it and a star of crossing lines, each its row's size
// times thousandths / 1000. The rule's cost is its block times every
// element it matches, so its declarations are its row's share over this
// document's elements.
std::string every_budget(DearestSvgRaster on, const Shares& full, uint64_t thousandths) {
    const auto part = [&](uint64_t n) { return share(n, thousandths); };
    const std::string defs = "<defs>" + gradient(kLinearUser, kGradientStops) +
                             star_clip(on, 0, kClipPoints, false, "") + "</defs>";
    std::string body = layered_group(on, kOpacityLayer, part(full.layers), part(full.layer_rects)) +
                       painted_groups(on, part(full.stroked), part(full.filled), full.width);
    const uint64_t clipped = part(full.clipped);
    if (clipped > 0) body += "<g clip-path=\"url(#c0)\">" + repeat(full_rect(on), clipped) + "</g>";
    const uint64_t points = part(full.points);
    if (points > 0) body += crossing_polygon(on, points);
    // With the root and the style element.
    const uint64_t elements = elements_in(defs + body) + 2;
    const uint64_t declarations = part(full.declarations * full.cascade_elements / elements);
    return document(on, defs + cascade_rule(declarations > 0 ? kCascadeSelectors : 0, declarations) + body);
}

// ---- Rows of more than one size -------------------------------------------

using Build2 = std::function<std::string(uint64_t, uint64_t)>;

// A row of shapes in a structure of a size of its own (nesting, layers,
// levels): the structure as large as the check admits around one shape,
// then the shapes as many as it admits in it. The row's n is the
// structure's, each step of it taking the place of a shape, so that its
// twin is one step larger in a document as long. *shapes (when not null)
// is how many the row holds.
DearestSvg structure_row(DearestSvgRaster on, const char* name, const Build2& build, uint64_t* shapes = nullptr) {
    const uint64_t size = largest(on, [&](uint64_t s) { return build(s, 1); });
    const uint64_t total = size + largest(on, [&](uint64_t k) { return build(size, k); });
    const auto around = [&](uint64_t s) { return total > s ? total - s : 1; };
    DearestSvg r = row(on, name, [&](uint64_t s) { return build(s, around(s)); }, size);
    if (shapes != nullptr) *shapes = around(r.n);
    return r;
}

// A row of shapes painted with a gradient, build(stroked, filled): as many
// filled and stroked as the check admits (none where it admits not even
// one), then the rest filled only. The row's n counts them all; *stroked
// (when not null) is how many of them are stroked.
DearestSvg painted_row(DearestSvgRaster on, const char* name, const Build2& build, uint64_t* stroked = nullptr) {
    const uint64_t most = largest(on, [&](uint64_t s) { return build(s, 0); });
    DearestSvg r = row(on, name, [&](uint64_t n) { return build(n < most ? n : most, n > most ? n - most : 0); }, most);
    if (stroked != nullptr) *stroked = most < r.n ? most : r.n;
    return r;
}

// A row of the most stroked shapes the check admits at the widest stroke
// that admits them all: the count at a stroke of a thousandth of a unit,
// then the width in thousandths, then the row over the shapes at that
// width.
DearestSvg most_at_widest_row(DearestSvgRaster on, const char* name,
                              const std::function<std::string(uint64_t, double)>& build) {
    const uint64_t most = largest(on, [&](uint64_t n) { return build(n, 0.001); });
    const uint64_t milli = largest(on, [&](uint64_t k) { return build(most, static_cast<double>(k) / 1000.0); });
    return row(on, name, [&](uint64_t n) { return build(n, static_cast<double>(milli) / 1000.0); }, most);
}

}  // namespace

SvgCheck dearest_svg_check(const std::string& document, DearestSvgRaster raster) {
    return gfx_svg_check_drawn(reinterpret_cast<const uint8_t*>(document.data()), document.size(), 1.0,
                               raster.width, raster.height);
}

std::vector<DearestSvg> dearest_svgs_on(DearestSvgRaster on) {
    const Edges e = edges(on);
    const double w = e.widest;
    std::vector<DearestSvg> rows;
    const auto add = [&](DearestSvg r) {
        rows.push_back(std::move(r));
        return rows.back().n;
    };
    Shares full{};
    full.width = w;
    add(most_at_widest_row(on, "round_caps", [&](uint64_t n, double width) { return caps(on, true, n, width); }));
    add(row(on, "round_caps_widest", [&](uint64_t n) { return caps(on, true, n, w); }));
    add(row(on, "square_caps", [&](uint64_t n) { return caps(on, false, n, w); }));
    add(row(on, "round_joins", [&](uint64_t n) { return joins(on, "stroke-linejoin=\"round\"", n, 1.0); }));
    add(row(on, "miter_joins", [&](uint64_t n) {
        // As long a miter as the reach of coordinates lets the widest
        // stroke have: the initial limit, 4 times its width.
        return joins(on, "stroke-linejoin=\"miter\" stroke-miterlimit=\"4\"", n, w);
    }));
    add(row(on, "bevel_joins", [&](uint64_t n) { return joins(on, "stroke-linejoin=\"bevel\"", n, w); }));
    full.points = add(row(on, "crossing_fill", [&](uint64_t n) { return crossing_fill(on, n); }));
    {
        // The deepest nesting around one cap, then the caps in it.
        const uint64_t groups = largest(on, [&](uint64_t g) { return transforms(on, g, 1, 1.0); });
        add(most_at_widest_row(on, "transforms", [&](uint64_t n, double width) {
            return transforms(on, groups, n, width);
        }));
    }
    add(row(on, "huge_coordinates", [&](uint64_t n) { return huge_coordinates(on, n, e); }));
    add(row(on, "far_shapes", [&](uint64_t n) { return far_shapes(on, n, e); }));
    const double reach = kCurveReach * on.width / 1600.0;
    add(row(on, "huge_curves", [&](uint64_t n) { return huge_curves(on, n, reach, w); }));
    add(row(on, "arcs_huge_radii", [&](uint64_t n) { return arcs(on, n, kHugeArcRadius, 0.0, kArcWidth); }));
    add(row(on, "arcs_tiny_radii", [&](uint64_t n) { return arcs(on, n, 0.0, kTinyArcSpan, kArcWidth); }));
    full.clipped = add(row(on, "clips_user_space", [&](uint64_t n) {
        return nested_clips(on, kClipLayers, kClipPoints, false, n);
    }));
    add(row(on, "clips_bounding_box", [&](uint64_t n) { return nested_clips(on, kClipLayers, 0, true, n); }));
    {
        // The longest chain around one rectangle, then the rectangles.
        const uint64_t chain = largest(on, [&](uint64_t c) { return clipped_clips(on, c, kClipPoints, 1); });
        add(row(on, "clips_of_clips", [&](uint64_t n) { return clipped_clips(on, chain, kClipPoints, n); }));
    }
    add(row(on, "viewport_clips", [&](uint64_t n) { return viewport_clips(on, kViewportLevels, n); }));
    const uint64_t painted = add(painted_row(
        on, "gradient_linear",
        [&](uint64_t s, uint64_t f) { return inherited_gradient(on, kLinearUser, kGradientStops, s, f, w); },
        &full.stroked));
    full.filled = painted - full.stroked;
    add(painted_row(on, "gradient_radial", [&](uint64_t s, uint64_t f) {
        return inherited_gradient(on, kRadialBox, kGradientStops, s, f, w);
    }));
    add(row(on, "gradient_strokes", [&](uint64_t n) {
        return gradient_strokes(on, kLinearRepeat, kGradientStops, n, w);
    }));
    add(painted_row(on, "gradient_named", [&](uint64_t s, uint64_t f) { return named_gradient(on, kLinearUser, s, f, w); }));
    {
        // The deepest nesting, then the most elements under the sheet, then
        // the most rules.
        const uint64_t groups = largest(on, [&](uint64_t g) { return selectors(on, 1, g, 1); });
        const uint64_t rects = largest(on, [&](uint64_t r) { return selectors(on, 1, groups, r); });
        add(row(on, "selectors", [&](uint64_t n) { return selectors(on, n, groups, rects); }));
    }
    {
        // The most declarations over one rectangle, then the most
        // rectangles.
        full.declarations = largest(on, [&](uint64_t d) { return cascade(on, kCascadeSelectors, d, 1); });
        full.cascade_elements = 2 + add(row(on, "cascade", [&](uint64_t r) {
            return cascade(on, kCascadeSelectors, full.declarations, r);
        }));
    }
    add(row(on, "selector_list", [&](uint64_t n) {
        return sheet_over(on, kFlatSelector, copies(kFlatSelector), 0, n);
    }));
    add(walk_row(on, "descendant_walks", kDescendantSelector, ""));
    add(walk_row(on, "child_walks", kChildRunSelector, ""));
    add(walk_row(on, "class_walks", kClassSelector, kClassWords));
    add(walk_row(on, "attribute_walks", kAttributeSelector, kWords));
    add(row(on, "attribute_values", [&](uint64_t n) { return attribute_values(on, n); }));
    add(row(on, "substring_tests", [&](uint64_t n) {
        return sheet_over(on, kSubstringSelector, copies(kSubstringSelector), 0, n, "", kSubstringValue);
    }));
    add(row(on, "inherited_values", [&](uint64_t n) { return inherited_values(on, n); }));
    add(row(on, "sheet_declarations", [&](uint64_t n) { return sheet_declarations(on, n); }));
    add(row(on, "namespace_uris", [&](uint64_t n) { return namespace_uris(on, n); }));
    add(row(on, "translucent_strokes", [&](uint64_t n) { return translucent_strokes(on, n, w, false); }));
    add(row(on, "translucent_strokes_turned", [&](uint64_t n) { return translucent_strokes(on, n, w, true); }));
    add(structure_row(on, "nested_groups", [&](uint64_t g, uint64_t r) { return nested_groups(on, g, r); }));
    add(structure_row(on, "use_chain", [&](uint64_t levels, uint64_t r) { return use_chain(on, levels, r); }));
    full.layers = add(structure_row(
        on, "opacity_layers", [&](uint64_t layers, uint64_t r) { return nested_layers(on, kOpacityLayer, layers, r); },
        &full.layer_rects));
    add(structure_row(on, "blend_layers", [&](uint64_t layers, uint64_t r) {
        return nested_layers(on, "style=\"mix-blend-mode:hue\"", layers, r);
    }));
    {
        // Every part at the same share of its own row, the largest share
        // the check admits of them all together.
        const Build build = [&](uint64_t t) { return every_budget(on, full, t); };
        add(row_at(on, "every_budget", build, largest(on, build, 1000, 1000), 1000));
    }
    return rows;
}

std::vector<DearestSvg> dearest_svgs() {
    std::vector<DearestSvg> rows;
    for (const DearestSvgRaster& raster : kDearestSvgRasters) {
        std::vector<DearestSvg> on = dearest_svgs_on(raster);
        for (DearestSvg& r : on) rows.push_back(std::move(r));
    }
    return rows;
}
