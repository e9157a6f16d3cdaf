// Properties as librsvg reads them: attribute values and text with their
// character references decoded (a reference can spell "url(" or
// "@import"), CSS with its comments taken out (a comment can split a
// property name), and property names compared ignoring ASCII case, as CSS
// does. What cannot be told apart cheaply is refused, not guessed: CSS
// quotes and escapes, url() in a style sheet (which would apply to every
// element a selector matches).
#include "gfx/svg/svg_properties.h"

#include <limits>
#include <string>

#include "gfx/svg/svg_budgets.h"
#include "gfx/svg/svg_css.h"
#include "gfx/svg/svg_paint.h"
#include "gfx/svg/svg_path.h"
#include "gfx/svg/svg_refs.h"
#include "gfx/svg/svg_scale.h"
#include "gfx/svg/svg_text.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

bool css_wide_keyword(std::string_view v) {
    return v.empty() || svg_is_any_of(v, {"inherit", "initial", "unset", "revert"});
}

// A stroke-width into the larger of what *user and *percent hold. Units
// relative to a font (em, ex) are refused: the font size is another
// inherited length, which no sprite strokes by.
const char* stroke_width(std::string_view v, double* user, double* percent) {
    if (css_wide_keyword(v)) return nullptr;
    SvgLength l{};
    if (!svg_parse_length(v, &l) || l.kind == SVG_LENGTH_OTHER) return "stroke";
    double* const into = l.kind == SVG_LENGTH_PERCENT ? percent : user;
    if (l.value > *into) *into = l.value;
    return nullptr;
}

// The width or height of a viewport, the larger when given twice (as an
// attribute and in a style); a length that cannot be bounded is infinite.
void viewport_length(std::string_view v, SvgLength* into) {
    SvgLength l{SVG_LENGTH_PERCENT, 100.0};
    if (!svg_equals_ci(v, "auto") && !svg_parse_length(v, &l)) l = SvgLength{SVG_LENGTH_OTHER, kInfinity};
    if (into->kind < 0) {
        *into = l;
    } else if (into->kind != l.kind) {
        *into = SvgLength{SVG_LENGTH_OTHER, kInfinity};
    } else if (l.value > into->value) {
        into->value = l.value;
    }
}

// One presentation attribute or CSS declaration (declared: from a style
// attribute or sheet). node is -1 for a style sheet's, which applies to
// whatever its selectors match.
const char* check_property(SvgScan* scan, int32_t node, std::string_view name, std::string_view raw, bool declared) {
    const std::string_view v = svg_trim(raw);
    // Filters, masks and markers draw other content at a cost of their own.
    if (svg_is_any_of(name, {"filter", "mask", "marker", "marker-start", "marker-mid", "marker-end"})) {
        if (!svg_equals_ci(v, "none")) return "property";
    }
    // Tiny dashes on a long path are millions of segments: 0.01 along a
    // 140,000 unit line takes librsvg 19 s and 790 MB. No sprite dashes.
    if (svg_equals_ci(name, "stroke-dasharray") && !svg_equals_ci(v, "none")) return "property";
    // A stroke that does not scale is as wide on the raster as it is
    // written, whatever the transforms around it bound.
    if (svg_equals_ci(name, "vector-effect") && !svg_equals_ci(v, "none")) return "property";
    // A clip path is drawn into a surface of its own whenever it is in
    // object units or clipped itself: every clip counts as such a layer.
    const bool layer = (svg_equals_ci(name, "opacity") && v != "1") ||
                       (svg_equals_ci(name, "mix-blend-mode") && !svg_equals_ci(v, "normal")) ||
                       (svg_equals_ci(name, "isolation") && !svg_equals_ci(v, "auto")) ||
                       (svg_equals_ci(name, "clip-path") && !svg_equals_ci(v, "none"));
    const bool stroke = svg_equals_ci(name, "stroke") && !css_wide_keyword(v) && !svg_equals_ci(v, "none");
    const bool transform = svg_equals_ci(name, "transform");
    const bool overflow = svg_equals_ci(name, "overflow");
    const bool fill = svg_equals_ci(name, "fill");
    // What a paint or opacity given here says of the blending of what it
    // paints; unset for every other property.
    const bool paint = fill || svg_equals_ci(name, "stroke");
    const bool alpha = svg_is_any_of(name, {"fill-opacity", "stroke-opacity"});
    uint8_t blend = kSvgBlendUnset;
    if (paint && !svg_equals_ci(v, "none")) blend = svg_paint_blend(v);
    if (alpha) blend = svg_opacity_blend(v);
    if (svg_equals_ci(name, "color") && svg_paint_blend(v) != kSvgBlendOpaque) scan->translucent_color = true;
    // librsvg draws optimizeSpeed and crispEdges without antialiasing; any
    // value but those that keep it (or take a parent's) counts as those.
    if (svg_equals_ci(name, "shape-rendering") && !css_wide_keyword(v) &&
        !svg_is_any_of(v, {"auto", "geometricPrecision"})) {
        scan->crisp = true;
    }
    if (svg_equals_ci(name, "stroke-miterlimit")) {
        SvgLength l{};
        // librsvg reads no other value, and keeps the initial one.
        if (svg_parse_length(v, &l) && l.kind == SVG_LENGTH_USER && !(l.value <= scan->miter_limit)) {
            scan->miter_limit = l.value;
        }
    }
    // Any cap or join but the plain ones is drawn as round, or dearer.
    const bool round = svg_is_any_of(name, {"stroke-linecap", "stroke-linejoin"}) && !css_wide_keyword(v) &&
                       !svg_is_any_of(v, {"butt", "square", "miter", "bevel"});
    if (node < 0) {
        if (layer) scan->sheet_layers = true;
        if (stroke) scan->sheet_stroked = true;
        if (round) scan->sheet_round = true;
        // A transform that any number of nested elements may match has no
        // bound short of its power of the nesting depth.
        if (transform && !svg_equals_ci(v, "none")) return "css";
        // Geometry a sheet gives any element it matches: a size or a
        // place that every bound of scale and reach would not see.
        if (svg_is_any_of(name, {"width", "height", "x", "y", "r", "rx", "ry", "cx", "cy"})) return "css";
        if (overflow) scan->sheet_overflow = true;
        if (fill && !svg_equals_ci(v, "none")) scan->sheet_filled = true;
        if (svg_is_any_of(name, {"fill", "fill-opacity"})) {
            scan->sheet_fill_blend = svg_dearer(scan->sheet_fill_blend, blend);
        }
        if (svg_is_any_of(name, {"stroke", "stroke-opacity"})) {
            scan->sheet_stroke_blend = svg_dearer(scan->sheet_stroke_blend, blend);
        }
        if (svg_equals_ci(name, "stroke-width")) {
            const char* const bad = stroke_width(v, &scan->sheet_width_user, &scan->sheet_width_percent);
            if (bad != nullptr) return bad;
        }
        for (size_t i = 0; i + 4 <= v.size(); ++i) {
            if (svg_equals_ci(v.substr(i, 4), "url(")) return "css";
        }
        return nullptr;
    }
    SvgNode& n = scan->nodes[static_cast<size_t>(node)];
    SvgCost& own = n.own;
    if (layer) own.layers = 1;
    if (overflow) {
        const bool visible = svg_is_any_of(v, {"visible", "auto"});
        if (!visible) {
            n.overflow = kSvgOverflowClipped;
        } else if (n.overflow == kSvgOverflowUnset) {
            n.overflow = kSvgOverflowVisible;
        }
    }
    if (stroke) n.stroked = true;
    if (fill) n.fill = svg_equals_ci(v, "none") && n.fill != kSvgFillPainted ? kSvgFillNone : kSvgFillPainted;
    if (fill) n.fill_paint = svg_dearer(n.fill_paint, blend);
    if (svg_equals_ci(name, "fill-opacity")) n.fill_alpha = svg_dearer(n.fill_alpha, blend);
    if (stroke) n.stroke_paint = svg_dearer(n.stroke_paint, blend);
    if (svg_equals_ci(name, "stroke-opacity")) n.stroke_alpha = svg_dearer(n.stroke_alpha, blend);
    if (round) n.round = true;
    if (svg_is_any_of(name, {"r", "rx", "ry"}) && !svg_equals_ci(v, "auto")) viewport_length(v, &n.radius);
    if (svg_is_any_of(name, {"x", "y", "width", "height", "cx", "cy", "r", "rx", "ry", "x1", "y1", "x2", "y2"})) {
        SvgLength l{SVG_LENGTH_PERCENT, 100.0};
        if (!svg_parse_length(v, &l)) l = SvgLength{SVG_LENGTH_OTHER, kInfinity};
        double& into = l.kind == SVG_LENGTH_PERCENT ? n.coord_percent : n.coord_user;
        if (!(l.value <= into)) into = l.value;
    }
    if (svg_equals_ci(name, "stroke-width")) {
        const char* const bad = stroke_width(v, &n.width_user, &n.width_percent);
        if (bad != nullptr) return bad;
    }
    if (transform) {
        double bound = 1.0;
        double shift = 0.0;
        if (!svg_transform_scale(v, &bound, &shift)) return "transform";
        if (!(bound <= n.scale)) n.scale = bound;
        if (!(shift <= n.shift)) n.shift = shift;
    }
    if (declared && svg_equals_ci(name, "width")) viewport_length(v, &n.viewport_width);
    if (declared && svg_equals_ci(name, "height")) viewport_length(v, &n.viewport_height);
    if (svg_equals_ci(name, "d") || svg_equals_ci(name, "points")) {
        own.path_commands = svg_sat_add(own.path_commands, svg_path_items(v));
        // What librsvg would draw of data it cannot read whole is not
        // guessed at.
        if (!svg_path_shape(v, svg_equals_ci(name, "points") ? 1 : 0, &n.path)) return "path";
    }
    return svg_check_urls(scan, node, v);
}

// The declarations of a block, counted into *count when not null.
const char* check_declarations(SvgScan* scan, int32_t node, std::string_view block, uint64_t* count = nullptr) {
    size_t i = 0;
    while (i <= block.size()) {
        const size_t semi = block.find(';', i);
        const size_t end = semi == std::string_view::npos ? block.size() : semi;
        const std::string_view decl = svg_trim(block.substr(i, end - i));
        if (!decl.empty()) {
            const size_t colon = decl.find(':');
            if (colon == std::string_view::npos) return "css";
            const char* const bad =
                check_property(scan, node, svg_trim(decl.substr(0, colon)), decl.substr(colon + 1), true);
            if (bad != nullptr) return bad;
            if (count != nullptr) ++*count;
        }
        i = end + 1;
    }
    return nullptr;
}

const char* check_style_attribute(SvgScan* scan, int32_t node, std::string_view value) {
    std::string plain;
    const char* const bad = svg_css_plain(value, &plain);
    if (bad != nullptr) return bad;
    if (plain.find_first_of("{}") != std::string::npos) return "css";
    return check_declarations(scan, node, plain);
}

}  // namespace

const char* svg_check_style_sheet(SvgScan* scan, std::string_view sheet) {
    std::string plain;
    const char* bad = svg_css_plain(sheet, &plain);
    if (bad != nullptr) return bad;
    scan->css_bytes = svg_sat_add(scan->css_bytes, plain.size());
    if (scan->css_bytes > kSvgMaxCssBytes) return "too-much-css";
    size_t i = 0;
    while (i < plain.size()) {
        const size_t open = plain.find_first_of("{}", i);
        if (open == std::string::npos) {
            // What follows the last rule may only be space or the markup
            // delimiters CSS allows in a style element.
            for (const char c : std::string_view(plain).substr(i)) {
                if (!svg_is_space(c) && c != '<' && c != '!' && c != '-' && c != '>') return "css";
            }
            break;
        }
        if (plain[open] == '}') return "css";
        bad = svg_css_selectors(std::string_view(plain).substr(i, open - i), &scan->css_selectors);
        if (bad != nullptr) return bad;
        const size_t close = plain.find_first_of("{}", open + 1);
        if (close == std::string::npos || plain[close] == '{') return "css";
        scan->css_rules = svg_sat_add(scan->css_rules, 1);
        if (scan->css_rules > kSvgMaxCssRules) return "too-many-css-rules";
        uint64_t declarations = 0;
        bad = check_declarations(scan, -1, std::string_view(plain).substr(open + 1, close - open - 1), &declarations);
        if (bad != nullptr) return bad;
        // Each selector of the list is a rule of its own to the cascade (a
        // comma inside an attribute test counts too, which only overcounts).
        uint64_t selectors = 1;
        for (const char ch : std::string_view(plain).substr(i, open - i)) selectors += ch == ',' ? 1 : 0;
        scan->css_cascade = svg_sat_add(scan->css_cascade, selectors * declarations);
        i = close + 1;
    }
    return nullptr;
}

const char* svg_check_attribute(SvgScan* scan, int32_t node, std::string_view name, std::string_view raw) {
    scan->value.clear();
    const char* bad = svg_decode(raw, &scan->value);
    if (bad != nullptr) return bad;
    const std::string_view v = scan->value;
    // A prefixed attribute is read by its local name: the prefix may be
    // bound to any namespace, xlink's or SVG's own included.
    const size_t colon = name.rfind(':');
    const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
    SvgCssElement& read = scan->css_elements[static_cast<size_t>(node)];
    ++read.attributes;
    if (v.size() > read.largest_value) read.largest_value = v.size();
    if (local == "class") read.class_bytes = svg_sat_add(read.class_bytes, v.size());
    if (name == "xmlns" || name.substr(0, 6) == "xmlns:") return nullptr;
    if (local == "id") return svg_add_ref(scan, node, v, &scan->ids);
    if (local == "href") {
        if (v.size() < 2 || v[0] != '#') return "reference";
        const char* const bad = svg_add_ref(scan, node, v.substr(1), &scan->refs);
        if (bad == nullptr) scan->refs.back().href = true;
        return bad;
    }
    if (local == "style") return check_style_attribute(scan, node, v);
    // Attribute names are compared as written, as librsvg reads them.
    SvgNode& n = scan->nodes[static_cast<size_t>(node)];
    if (local == "width") viewport_length(svg_trim(v), &n.viewport_width);
    if (local == "height") viewport_length(svg_trim(v), &n.viewport_height);
    if (local == "clipPathUnits") n.object_units = v == "objectBoundingBox";
    if (local == "viewBox") {
        double x = 0.0;
        double y = 0.0;
        double w = 0.0;
        double h = 0.0;
        if (!svg_parse_view_box(v, &x, &y, &w, &h)) return "view-box";
        n.view_x = x;
        n.view_y = y;
        // Given twice, the smaller box stretches more.
        if (!n.has_view_box || w < n.view_width) n.view_width = w;
        if (!n.has_view_box || h < n.view_height) n.view_height = h;
        n.has_view_box = true;
    }
    return check_property(scan, node, local, v, false);
}
