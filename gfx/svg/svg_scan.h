// What the SVG sprite check keeps of a document while it reads it, and
// what the later passes share: each element's own cost and what it says of
// its drawing, the references between elements, the id graph built from
// them and the raster the drawing is checked on. Internal to gfx/svg/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/svg/svg_cost.h"
#include "gfx/svg/svg_css.h"
#include "gfx/svg/svg_path.h"
#include "gfx/svg/svg_scale.h"

// a + b, or UINT64_MAX past it: every count of the check saturates.
inline uint64_t svg_sat_add(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// What an element is to the stroke bound: whether it is drawn as a shape,
// places other content (use) or sets a viewport (svg, symbol).
enum SvgNodeKind : uint8_t {
    kSvgGroup = 0,    // g, defs, and whatever else holds drawn children
    kSvgShape = 1,    // path and the basic shapes: what strokes
    kSvgUse = 2,
    kSvgViewport = 3,  // svg
    kSvgSymbol = 4,
    kSvgUndrawn = 5,  // stops, style, text of title and desc
    kSvgClip = 6,     // drawn only where an element is clipped by it, filled, never stroked
    kSvgPaint = 7,    // a gradient: painted into every shape it fills or strokes
};

// The geometry of a basic shape beyond its path data.
enum SvgBasicShape : uint8_t {
    kSvgPathData = 0,  // path, polyline, polygon: all in d or points
    kSvgRect = 1,      // four sides, rounded by rx and ry
    kSvgRound = 2,     // circle, ellipse: four curves
    kSvgLine = 3,
};

// What an element's own overflow says: an inner svg and a symbol clip to
// their viewport unless it is visible (or auto).
enum SvgOverflow : uint8_t {
    kSvgOverflowUnset = 0,
    kSvgOverflowVisible = 1,
    kSvgOverflowClipped = 2,  // any other value, or visible given alongside another
};

// What an element's own fill says: none, or a paint (any other value,
// inherit included, or none given alongside another).
enum SvgFill : uint8_t {
    kSvgFillUnset = 0,
    kSvgFillNone = 1,
    kSvgFillPainted = 2,
};

struct SvgNode {
    int32_t parent;  // -1 for the root
    SvgCost own;     // the element alone; depth unused
    uint8_t kind;    // SvgNodeKind
    bool stroked;    // a stroke paint other than none is given here
    // The widest stroke-width given here: in user units and as a
    // percentage of the viewport (0 when none).
    double width_user;
    double width_percent;
    double scale;  // the bound of its own transforms; 1 when none
    double shift;  // how far they move the origin, at most
    // Width and height of a viewport it sets (svg, use); kind -1 when not given.
    SvgLength viewport_width;
    SvgLength viewport_height;
    bool has_view_box;
    double view_width;
    double view_height;
    uint8_t basic;        // SvgBasicShape
    bool round;           // a round cap or join is given here
    bool object_units;    // a clip path whose content is scaled by the box it clips
    bool radial;          // a radial gradient, twice a linear one's cost a pixel
    SvgPathShape path;    // of d or points
    SvgLength radius;     // the largest of r, rx and ry; kind -1 when none
    // The largest magnitude of its geometry (x, y, width, height, centres,
    // radii, ends), in user units and in percent of the viewport.
    double coord_user;
    double coord_percent;
    double view_x;  // the viewBox's origin
    double view_y;
    uint8_t overflow;  // SvgOverflow: what this element says of its own overflow
    uint8_t fill;      // SvgFill: what this element says of its own fill
    // SvgBlend: what it says of its fill's and stroke's paints and opacities.
    uint8_t fill_paint;
    uint8_t fill_alpha;
    uint8_t stroke_paint;
    uint8_t stroke_alpha;
};

struct SvgRef {
    int32_t from;  // the element that draws the target
    uint32_t offset;  // the id in the scan's id text
    uint32_t length;
    bool href;  // a use's or gradient's href, not a url() of a property
};

struct SvgScan {
    std::vector<SvgNode> nodes;
    std::vector<SvgRef> refs;         // href and url(#id), in order
    std::vector<SvgRef> ids;          // id attributes
    std::string id_text;           // every id and referenced id, end to end
    std::string value;             // the attribute value being checked, decoded
    std::string css;               // the text of the open <style>, decoded
    std::vector<int32_t> open;     // the open elements, outermost first
    std::vector<bool> open_style;  // whether each open element is <style>
    std::vector<std::string_view> open_names;  // their names, which end tags must repeat
    uint64_t css_rules;
    uint64_t css_bytes;  // of every style sheet, comments taken out
    uint64_t raw_stops;  // <stop> elements in the document
    uint64_t namespaces;  // namespace declarations in the document
    bool sheet_layers;  // a style sheet sets opacity, so any element may be a layer
    // What a style sheet says of strokes, which may apply to any element.
    bool sheet_stroked;
    bool sheet_round;
    double miter_limit;  // the largest stroke-miterlimit given anywhere, 4 when none
    double sheet_width_user;
    double sheet_width_percent;
    // Selectors times declarations of every rule: librsvg applies each
    // declaration once for each selector of the list that matches.
    uint64_t css_cascade;
    // Every selector of every sheet, and every element as a test reads it:
    // what matching them costs librsvg while it parses.
    SvgCssSelectors css_selectors;
    std::vector<SvgCssElement> css_elements;
    bool sheet_overflow;  // a style sheet sets overflow, which any viewport may take
    bool sheet_filled;    // a style sheet gives some fill, which any shape may take
    // SvgBlend: the dearest paint and opacity a style sheet gives fills and
    // strokes, which any shape may take.
    uint8_t sheet_fill_blend;
    uint8_t sheet_stroke_blend;
    bool translucent_color;  // some color given may carry an alpha, and currentColor with it
    // Some shape may be drawn without antialiasing (shape-rendering), so
    // some shape inside a viewport's clip may be drawn otherwise than it.
    bool crisp;
};

// The id graph: each element's children, then what it references.
struct SvgGraph {
    const std::vector<uint32_t>* start;  // element u's edges are [start[u], start[u + 1])
    std::vector<int32_t> edges;
    std::vector<uint8_t> href;  // 1 where the edge is an href
    std::vector<uint32_t> child_end;  // where element u's references start
};

// What the drawn check knows of the raster: pixels per root user unit and
// its size; scale 0 for the document alone.
struct SvgRaster {
    double scale;
    double width;
    double height;
};
