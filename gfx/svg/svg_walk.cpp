// The walk of the drawing: what each element inherits as drawn, what
// cairo pays for each shape on the raster, and the budgets as drawn.
#include "gfx/svg/svg_walk.h"

#include <cmath>
#include <limits>

#include "gfx/svg/svg_budgets.h"
#include "gfx/svg/svg_css.h"
#include "gfx/svg/svg_paint.h"
#include "gfx/svg/svg_path.h"
#include "gfx/svg/svg_scale.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

double times(double a, double b) {
    const double p = a * b;
    return std::isnan(p) ? kInfinity : p;
}

double larger(double a, double b) { return a > b ? a : b; }

// A viewport length in the units of the viewport around it.
double resolve(const SvgLength& l, double around) {
    if (l.kind == SVG_LENGTH_PERCENT) return l.value == 0.0 ? 0.0 : times(l.value / 100.0, around);
    return l.value;
}

// What an element inherits as drawn: the bound of the scale from its user
// space to the root's and of how far the origin moved, the viewport its
// percentages resolve against, the widest stroke it may be drawn with, the
// gradient stops that may paint it and the clips it is drawn through.
struct Context {
    int32_t node;
    double scale;
    double shift;
    double viewport_width;
    double viewport_height;
    double width_user;
    double width_percent;
    uint64_t paint_stops;
    bool stroked;
    bool unfilled;  // its fill is none
    // SvgBlend: the paints and opacities it inherits for its fill and stroke.
    uint8_t fill_paint;
    uint8_t fill_alpha;
    uint8_t stroke_paint;
    uint8_t stroke_alpha;
    bool round;
    bool clipping;  // drawn as a clip: filled only
    bool entering;  // a clip path reached from what it clips
    int32_t clip;   // the clip drawn, while clipping; -1 otherwise
    // Drawn by a use, with the use's width and height (kind -1 when not
    // given), which size the svg or symbol it draws.
    bool placed;
    SvgLength use_width;
    SvgLength use_height;
    // The clips it is drawn through, by their place in the walk's list.
    uint8_t clips;
    uint8_t clip_list[kSvgMaxLayers];
    // The viewports it is drawn inside that clip to their bounds (an inner
    // svg or a symbol a use draws).
    uint32_t viewport_clips;
};

constexpr double kPi = 3.14159265358979323846;

// The lines one shape hands cairo to fill, at most.
double shape_lines(const SvgNode& n, const Context& c, const SvgRaster& raster, SvgPathShape* shape) {
    *shape = n.path;
    // Radii in percent are of the viewport's larger side, or less.
    const double radius = n.radius.kind < 0 ? 0.0 : resolve(n.radius, larger(c.viewport_width, c.viewport_height));
    if (n.basic == kSvgRect) shape->lines += 4;
    if (n.basic == kSvgLine) shape->lines += 1;
    if (n.basic == kSvgRound || (n.basic == kSvgRect && radius > 0.0)) {
        for (int32_t k = 0; k < 4; ++k) svg_path_add_curve(shape, radius);
    }
    if (n.basic != kSvgPathData) shape->subpaths += 1;
    return svg_path_lines(*shape, times(c.scale, raster.scale));
}

// The lines one shape hands cairo (shape and lines from shape_lines),
// filled and stroked, each times the rows it may cross: what cairo's scan
// of the shape costs, a shape's lines all crossing every row they span.
double shape_work(const SvgNode& n, const Context& c, const SvgRaster& raster, const SvgPathShape& shape, double lines,
                  double stroke_width, bool stroked, bool round) {
    const double s = times(c.scale, raster.scale);
    // A basic shape's box is not followed: it may span every row.
    const double extent = n.basic == kSvgPathData ? times(svg_path_extent(shape), s) : raster.height;
    const double rows = extent + 1.0 < raster.height ? extent + 1.0 : raster.height;
    // Lines that cross each other cost cairo a step for every crossing, and
    // in a star every pair crosses: four times a row's work each, as
    // measured.
    double work = times(lines, lines < rows ? lines : rows) + times(lines, lines) * 4.0;
    if (stroked) {
        const double w = times(stroke_width, s);
        // cairo draws a round cap or join as a polygon of about
        // pi sqrt(r / 2 tolerance) sides, r the half width, at a tenth of
        // a pixel; at most half of them stand at a corner or an end, and a
        // curve turns through no more than the whole of them (the joins
        // between the lines it is cut into turn by little each).
        const double half = round ? (kPi * std::sqrt(2.5 * w) + 1.0) / 2.0 : 2.0;
        const double corners = static_cast<double>(shape.lines + shape.curves);
        const double outline = times(lines, 2.0) + times(corners, half) +
                               times(static_cast<double>(shape.curves), 2.0 * half) +
                               times(2.0 * static_cast<double>(shape.subpaths), half);
        const double spanned = extent + w + 1.0 < raster.height ? extent + w + 1.0 : raster.height;
        work += times(outline, outline < spanned ? outline : spanned) + times(outline, outline) / 2.0;
    }
    return std::isnan(work) ? kInfinity : work;
}

// How far from the origin of the root's user space any point of a shape
// lands: its geometry, its path's box and half its stroke, moved and
// stretched by everything above it.
double shape_reach(const SvgNode& n, const Context& c, double stroke_width, double miter_limit) {
    // A corner of a basic shape is two of its numbers added (x and width,
    // a centre and a radius).
    double far = 2.0 * larger(n.coord_user, times(n.coord_percent / 100.0, larger(c.viewport_width, c.viewport_height)));
    if (n.path.boxed) {
        far = larger(far, larger(larger(std::fabs(n.path.min_x), std::fabs(n.path.max_x)),
                                 larger(std::fabs(n.path.min_y), std::fabs(n.path.max_y))));
    }
    // Both coordinates at once, and the stroke's edge beyond them: a miter
    // reaches out to the limit times half the width, a square cap's corner
    // the width over the square root of two.
    far = times(far, std::sqrt(2.0)) + times(stroke_width, larger(miter_limit / 2.0, std::sqrt(0.5)));
    return c.shift + times(c.scale, far);
}

// A clip's cost for each shape drawn through it: a setup of about 2 ms at
// 1600 x 720, in the units below, and cairo's tessellation of its lines,
// which cross each other at most every pair.
constexpr double kClipSetup = 2200.0;
// A gradient's cost for each shape it paints, in stops: a shape painted
// over the raster costs about 30 ms and each stop 1.8 ms more; a radial
// one twice that.
constexpr uint64_t kGradientShape = 16;
// Lines few enough that their crossings cost nothing to speak of.
constexpr double kFewLines = 64.0;
// A viewport's clip for each shape drawn inside it: a rectangle's four
// lines, tessellated with the shape's. cairo folds such a clip into the
// shape's own scan when both are drawn with the same antialiasing (60
// nested viewports under a rotation over 3,000 full-raster rectangles cost
// no more than the rectangles alone); when they differ it draws the shape
// through a mask of the clip, a surface the size of the raster, for every
// shape (one viewport over 300 such rectangles at 1600 x 720 takes
// librsvg 11.5 s against 0.6 s): each such shape counts as a layer.
constexpr double kViewportClipWork = 16.0;
// The raster every budget of what drawing costs was measured on: a layer,
// a gradient's paint, a clip's mask and an element's coverage each cost
// the raster's area, so on a larger raster fewer of them are admitted.
constexpr double kBudgetArea = 1600.0 * 720.0;

}  // namespace

const char* svg_walk_drawing(const SvgScan& scan, const SvgGraph& g, const std::vector<SvgCost>& expanded,
                             const SvgRaster& raster, SvgCost* cost) {
    // Attribute matching: every rule against every element of the document;
    // then every declaration of a rule applied once for each of its
    // selectors an element matches, and sorted. Both are paid while librsvg
    // parses, before anything is drawn.
    const double elements_seen = static_cast<double>(scan.nodes.size());
    const double matching = static_cast<double>(scan.css_rules) * elements_seen;
    const double cascade = static_cast<double>(scan.css_cascade) * elements_seen;
    if (!(matching <= static_cast<double>(kSvgMaxCssMatches))) return "too-much-css";
    if (!(cascade <= static_cast<double>(kSvgMaxCssCascade))) return "too-much-css";
    if (scan.css_cascade > kSvgMaxCssApplied) return "too-much-css";
    // And what matching costs it, selector by selector and element by
    // element, each walk up the ancestors and every value it reads.
    const double match_work = svg_css_match_work(scan.css_selectors, scan.css_elements);
    cost->css_work = match_work;
    if (!(match_work <= static_cast<double>(kSvgMaxCssMatchWork))) return "too-much-css";
    const std::vector<uint32_t>& start = *g.start;
    const SvgNode& root = scan.nodes[0];
    Context top{};
    top.node = 0;
    top.scale = 1.0;
    top.clip = -1;
    // The root's viewport is its viewBox, else its size; librsvg draws no
    // picture of neither.
    const bool sized = root.viewport_width.kind == SVG_LENGTH_USER && root.viewport_height.kind == SVG_LENGTH_USER;
    top.viewport_width = root.has_view_box ? root.view_width : sized ? root.viewport_width.value : kInfinity;
    top.viewport_height = root.has_view_box ? root.view_height : sized ? root.viewport_height.value : kInfinity;
    // The raster's origin is the viewBox's.
    top.shift = root.has_view_box ? std::hypot(root.view_x, root.view_y) : 0.0;
    top.width_user = 1.0;  // the initial stroke-width
    top.use_width.kind = -1;
    top.use_height.kind = -1;
    std::vector<Context> stack;
    stack.push_back(top);
    uint64_t visits = 0;
    double widest = 0.0;
    double work = 0.0;
    const double crossing_reach = larger(kSvgMaxReach * larger(raster.width, raster.height), 10000.0);
    bool far = false;
    uint64_t paints = 0;
    uint64_t strokes = 0;  // coverings of shapes past their element's one
    uint64_t masked = 0;  // shapes drawn through a mask of a viewport's clip, once a viewport
    double viewport_work = 0.0;
    // Each clip as drawn: the lines it hands cairo and the shapes drawn
    // through it.
    double clip_lines[kSvgMaxLayers] = {};
    double clip_shapes[kSvgMaxLayers] = {};
    size_t clips = 0;
    while (!stack.empty()) {
        Context c = stack.back();
        stack.pop_back();
        if (++visits > kSvgMaxElements) return "too-many-elements";
        const size_t u = static_cast<size_t>(c.node);
        const SvgNode& n = scan.nodes[u];
        if (n.kind == kSvgUndrawn || n.kind == kSvgPaint || (n.kind == kSvgClip && !c.entering)) continue;
        c.entering = false;
        c.shift += n.shift == 0.0 ? 0.0 : times(c.scale, n.shift);
        c.scale = times(c.scale, n.scale);
        // Content in object units is scaled by the box of what it clips,
        // which is not followed here.
        if (n.kind == kSvgClip && n.object_units) c.scale = kInfinity;
        c.width_user = larger(c.width_user, n.width_user);
        c.width_percent = larger(c.width_percent, n.width_percent);
        c.stroked = c.stroked || n.stroked;
        if (n.fill != kSvgFillUnset) c.unfilled = n.fill == kSvgFillNone;
        if (n.fill_paint != kSvgBlendUnset) c.fill_paint = n.fill_paint;
        if (n.fill_alpha != kSvgBlendUnset) c.fill_alpha = n.fill_alpha;
        if (n.stroke_paint != kSvgBlendUnset) c.stroke_paint = n.stroke_paint;
        if (n.stroke_alpha != kSvgBlendUnset) c.stroke_alpha = n.stroke_alpha;
        c.round = c.round || n.round;
        if (u != 0 && (n.kind == kSvgViewport || (n.kind == kSvgSymbol && c.placed))) {
            const SvgLength hundred{SVG_LENGTH_PERCENT, 100.0};
            const SvgLength& lw = c.use_width.kind >= 0 ? c.use_width
                                  : n.viewport_width.kind >= 0 ? n.viewport_width : hundred;
            const SvgLength& lh = c.use_height.kind >= 0 ? c.use_height
                                  : n.viewport_height.kind >= 0 ? n.viewport_height : hundred;
            const double vw = resolve(lw, c.viewport_width);
            const double vh = resolve(lh, c.viewport_height);
            // Placed at its x and y, aligned within its size.
            c.shift += times(c.scale, 2.0 * larger(n.coord_user, times(n.coord_percent / 100.0,
                                                                       larger(c.viewport_width, c.viewport_height))));
            if (scan.sheet_overflow || n.overflow != kSvgOverflowVisible) ++c.viewport_clips;
            if (n.has_view_box && n.view_width > 0.0 && n.view_height > 0.0) {
                // Meet, slice or none: no axis stretches more than this.
                const double fit = larger(vw / n.view_width, vh / n.view_height);
                c.shift += times(c.scale, vw + vh) + times(times(c.scale, fit), std::hypot(n.view_x, n.view_y));
                c.scale = times(c.scale, fit);
                c.viewport_width = n.view_width;
                c.viewport_height = n.view_height;
            } else {
                c.viewport_width = vw;
                c.viewport_height = vh;
            }
        }
        // Gradients named here paint every shape below, each as a fill or
        // a stroke of its own.
        for (uint32_t e = g.child_end[u]; e < start[u + 1]; ++e) {
            const size_t to = static_cast<size_t>(g.edges[e]);
            if (g.href[e] != 0 || scan.nodes[to].kind != kSvgPaint) continue;
            const uint64_t one = svg_sat_add(kGradientShape, expanded[to].stops);
            c.paint_stops = svg_sat_add(c.paint_stops, scan.nodes[to].radial ? svg_sat_add(one, one) : one);
        }
        // The clips named here: their content drawn where this element is,
        // and this element and all it draws drawn through them.
        const Context before = c;
        for (uint32_t e = g.child_end[u]; e < start[u + 1]; ++e) {
            const int32_t to = g.edges[e];
            if (g.href[e] != 0 || scan.nodes[static_cast<size_t>(to)].kind != kSvgClip) continue;
            // Every clip drawn is a layer, so there are no more of them than
            // the layer budget.
            if (clips == kSvgMaxLayers || c.clips == kSvgMaxLayers) return "too-many-layers";
            Context inside = before;
            inside.node = to;
            inside.clipping = true;
            inside.entering = true;
            inside.clip = static_cast<int32_t>(clips);
            inside.placed = false;
            inside.use_width.kind = -1;
            inside.use_height.kind = -1;
            stack.push_back(inside);
            c.clip_list[c.clips++] = static_cast<uint8_t>(clips);
            ++clips;
        }
        if (n.kind == kSvgShape) {
            const bool stroked = !c.clipping && (c.stroked || scan.sheet_stroked);
            double width = 0.0;
            if (stroked) {
                // Percentages are of the viewport's normalised diagonal.
                const double diagonal = std::sqrt(times(c.viewport_width, c.viewport_width) / 2.0 +
                                                  times(c.viewport_height, c.viewport_height) / 2.0);
                width = larger(c.width_user, scan.sheet_width_user);
                const double percent = larger(c.width_percent, scan.sheet_width_percent);
                if (percent > 0.0) width = larger(width, times(percent / 100.0, diagonal));
                widest = larger(widest, times(width, c.scale));
            }
            if (!c.clipping) paints = svg_sat_add(paints, c.paint_stops);
            // A shape filled and stroked is drawn twice, each paint over
            // whatever it may cover, and a paint blended over it costs
            // cairo about twice one laid on it (at 6100 x 2745, 276
            // rectangles over the raster filled opaque take 0.84 s, at half
            // opacity 1.7 s; at 1600 x 720, 4,000 of them 0.25 s and 1.4 s):
            // its element counts the first covering, the rest count more.
            if (!c.clipping) {
                const auto blended = [&](uint8_t b) {
                    return b == kSvgBlendTranslucent || (b == kSvgBlendCurrent && scan.translucent_color);
                };
                const bool filled = !c.unfilled || scan.sheet_filled;
                const uint64_t fill = !filled ? 0
                                      : blended(c.fill_paint) || blended(c.fill_alpha) || blended(scan.sheet_fill_blend)
                                          ? 2
                                          : 1;
                const uint64_t line = !stroked ? 0
                                      : blended(c.stroke_paint) || blended(c.stroke_alpha) ||
                                                blended(scan.sheet_stroke_blend)
                                          ? 2
                                          : 1;
                if (fill + line > 1) strokes = svg_sat_add(strokes, fill + line - 1);
            }
            // Nothing says which antialiasing a viewport's clip is drawn
            // with but the state librsvg leaves, so any shape drawn without
            // it anywhere puts every shape inside a viewport through masks.
            if (scan.crisp) masked = svg_sat_add(masked, c.viewport_clips);
            if (raster.scale > 0.0) {
                SvgPathShape shape{};
                const double lines = shape_lines(n, c, raster, &shape);
                work += shape_work(n, c, raster, shape, lines, width, stroked, c.round || scan.sheet_round);
                // Far off, a few lines cost cairo nothing more; many lines
                // crossing each other cost it more the further they come
                // from.
                const double drawn_reach = times(shape_reach(n, c, width, scan.miter_limit), raster.scale);
                if (!(drawn_reach <= (lines > kFewLines ? crossing_reach : kSvgMaxFixedReach))) far = true;
                if (c.clipping) clip_lines[c.clip] += lines;
                for (uint8_t k = 0; k < c.clips; ++k) clip_shapes[c.clip_list[k]] += 1.0;
                viewport_work += times(static_cast<double>(c.viewport_clips), kViewportClipWork);
            }
        }
        c.placed = false;
        c.use_width.kind = -1;
        c.use_height.kind = -1;
        for (uint32_t e = start[u]; e < start[u + 1]; ++e) {
            const int32_t to = g.edges[e];
            const bool child = e < g.child_end[u];
            const bool placed_here = n.kind == kSvgUse && g.href[e] != 0;
            // Of references only a use's own draws here; clips are above.
            if (!child && !placed_here) continue;
            Context next = c;
            next.node = to;
            if (placed_here) {
                next.placed = true;
                next.use_width = n.viewport_width;
                next.use_height = n.viewport_height;
                next.shift += times(next.scale, 2.0 * n.coord_user);
            }
            stack.push_back(next);
        }
    }
    cost->stroke_width = widest;
    cost->scan_work = work;
    cost->gradient_paints = paints;
    double clip_work = 0.0;
    for (size_t k = 0; k < clips; ++k) {
        clip_work += times(clip_shapes[k], kClipSetup + times(clip_lines[k], clip_lines[k]));
    }
    clip_work += viewport_work;
    cost->clip_work = clip_work;
    cost->layers = svg_sat_add(cost->layers, masked);
    cost->coverings = svg_sat_add(cost->elements, strokes);
    // What costs the raster's area counts as many times the area it was
    // measured on: the budgets hold the dearest sprite to about the same
    // cost on every raster (the document alone is counted at that area).
    // The scan's work is counted on the raster itself, row by row, so its
    // budget holds as it is: the same drawing on a larger raster crosses
    // more rows and costs cairo more.
    const double area = raster.scale > 0.0 ? larger(raster.width * raster.height / kBudgetArea, 1.0) : 1.0;
    const double scan_share = work / static_cast<double>(kSvgMaxScanWork);
    const double layers = times(static_cast<double>(cost->layers), area);
    const double elements = times(static_cast<double>(cost->coverings), area);
    const double painted = times(static_cast<double>(paints), area);
    const double clipping = times(clip_work, area);
    if (!(painted <= static_cast<double>(kSvgMaxGradientPaints))) return "too-many-stops";
    if (raster.scale > 0.0) {
        const double diagonal = std::hypot(raster.width, raster.height);
        if (!(times(widest, raster.scale) <= diagonal)) return "wide-stroke";
        if (far) return "far-coordinates";
        if (!(scan_share <= 1.0)) return "too-many-lines";
        if (!(clipping <= static_cast<double>(kSvgMaxClipWork))) return "too-much-clipping";
    }
    if (!(layers <= static_cast<double>(kSvgMaxLayers))) return "too-many-layers";
    if (!(elements <= static_cast<double>(kSvgMaxElements))) return "too-many-elements";
    // Each budget bounds one cost alone; together they may spend no more
    // than one budget's worth. The document alone is what librsvg's parse
    // pays; on a raster, all that drawing pays as well. Matching is priced
    // by its work, which counts every rule's selectors on every element;
    // rules times elements bound it only alone.
    double share = match_work / static_cast<double>(kSvgMaxCssMatchWork) + cascade / static_cast<double>(kSvgMaxCssCascade);
    if (raster.scale > 0.0) {
        share += layers / static_cast<double>(kSvgMaxLayers) + elements / static_cast<double>(kSvgMaxElements) +
                 painted / static_cast<double>(kSvgMaxGradientPaints) + clipping / static_cast<double>(kSvgMaxClipWork) +
                 scan_share;
    }
    cost->share = share;
    if (!(share <= 1.0)) return "too-costly";
    return nullptr;
}
