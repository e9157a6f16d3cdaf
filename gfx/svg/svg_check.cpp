// The SVG sprite check: one pass over the bytes as an XML tokenizer (only
// the XML a drawing needs: an optional declaration, comments, a DOCTYPE
// without an internal subset, elements, attributes, text, CDATA and the
// predefined and numeric references), then the cost of the id graph, each
// element's expanded cost computed once.
//
// Values are checked as librsvg will read them: attribute values and text
// with their character references decoded (a reference can spell "url(" or
// "@import"), CSS with its comments taken out (a comment can split a
// property name), and property names compared ignoring ASCII case, as CSS
// does. What cannot be told apart cheaply is refused, not guessed: CSS
// quotes and escapes, url() in a style sheet (which would apply to every
// element a selector matches).
#include "gfx/svg/svg_check.h"

#include "gfx/svg/svg_css.h"
#include "gfx/svg/svg_path.h"
#include "gfx/svg/svg_scale.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

uint64_t sat_add(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ci(std::string_view a, std::string_view b) { return svg_equals_ci(a, b) != 0; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// The elements of a drawing of shapes. Everything else librsvg knows
// brings in other pictures (image, feImage, pattern), unbounded work
// (filters, text, masks, markers) or content chosen at draw time (switch).
constexpr const char* kAdmittedElements[] = {
    "svg",  "g",        "defs",    "symbol",         "use",            "path", "rect",     "circle",
    "ellipse", "line",  "polyline", "polygon",       "linearGradient", "radialGradient", "stop", "clipPath",
    "title", "desc",    "metadata", "style",
};

bool admitted_element(std::string_view name) {
    for (const char* const e : kAdmittedElements) {
        if (name == e) return true;
    }
    return false;
}

// UTF-8 as XML 1.0 takes it: well-formed sequences, no overlong forms or
// surrogates, and of the C0 controls only tab, newline and return.
bool is_xml_text(const uint8_t* s, uint64_t n) {
    uint64_t i = 0;
    while (i < n) {
        const uint8_t c = s[i];
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
            if (c == 0x7F) return false;
            ++i;
            continue;
        }
        uint32_t cp = 0;
        uint64_t len = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            cp = c & 0x1F;
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F;
            len = 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07;
            len = 4;
        } else {
            return false;
        }
        if (n - i < len) return false;
        for (uint64_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) return false;
        i += len;
    }
    return true;
}

void append_utf8(std::string* out, uint32_t cp) {
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool xml_char(uint32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Text or an attribute value with its references replaced, appended to out
// (null: only checked). Only the five predefined entities and numeric
// character references exist here: any other name would come from a
// declaration, and declarations are refused with the internal subset.
const char* decode(std::string_view s, std::string* out) {
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '&') {
            const size_t amp = s.find('&', i);
            const size_t end = amp == std::string_view::npos ? s.size() : amp;
            if (out != nullptr) out->append(s.data() + i, end - i);
            i = end;
            continue;
        }
        const size_t semi = s.find(';', i + 1);
        // The longest reference is &#x10FFFF; or &#1114111;, a few bytes.
        if (semi == std::string_view::npos || semi - i > 12) return "malformed";
        const std::string_view name = s.substr(i + 1, semi - i - 1);
        uint32_t cp = 0;
        if (name == "lt") {
            cp = '<';
        } else if (name == "gt") {
            cp = '>';
        } else if (name == "amp") {
            cp = '&';
        } else if (name == "quot") {
            cp = '"';
        } else if (name == "apos") {
            cp = '\'';
        } else if (!name.empty() && name[0] == '#') {
            const bool hex = name.size() > 1 && name[1] == 'x';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            if (digits.empty()) return "malformed";
            for (const char c : digits) {
                uint32_t d = 0;
                if (c >= '0' && c <= '9') {
                    d = static_cast<uint32_t>(c - '0');
                } else if (hex && lower(c) >= 'a' && lower(c) <= 'f') {
                    d = static_cast<uint32_t>(lower(c) - 'a' + 10);
                } else {
                    return "malformed";
                }
                cp = cp * (hex ? 16 : 10) + d;
                if (cp > 0x10FFFF) return "malformed";
            }
            if (!xml_char(cp)) return "malformed";
        } else {
            return "entity";
        }
        if (out != nullptr) append_utf8(out, cp);
        i = semi + 1;
    }
    return nullptr;
}

// Command letters and numbers of path data or a points list: what librsvg
// turns into path segments. A packed run such as "1.5.5" or "1-2" is the
// numbers it is read as.
uint64_t path_items(std::string_view s) {
    uint64_t count = 0;
    bool in_number = false;
    bool seen_dot = false;
    bool seen_exp = false;
    char prev = ' ';
    for (const char c : s) {
        const bool digit = c >= '0' && c <= '9';
        if (digit) {
            if (!in_number) {
                ++count;
                in_number = true;
                seen_dot = seen_exp = false;
            }
        } else if (c == '.') {
            if (!in_number || seen_dot || seen_exp) {
                ++count;
                in_number = true;
                seen_exp = false;
            }
            seen_dot = true;
        } else if ((c == 'e' || c == 'E') && in_number && !seen_exp) {
            seen_exp = true;
        } else if ((c == '+' || c == '-') && in_number && (prev == 'e' || prev == 'E')) {
            // The exponent's sign.
        } else if (c == '+' || c == '-') {
            ++count;
            in_number = true;
            seen_dot = seen_exp = false;
        } else {
            in_number = false;
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) ++count;
        }
        prev = c;
    }
    return count;
}

// What an element is to the stroke bound: whether it is drawn as a shape,
// places other content (use) or sets a viewport (svg, symbol).
enum NodeKind : uint8_t {
    kGroup = 0,    // g, defs, and whatever else holds drawn children
    kShape = 1,    // path and the basic shapes: what strokes
    kUse = 2,
    kViewport = 3,  // svg
    kSymbol = 4,
    kUndrawn = 5,  // stops, style, text of title and desc
    kClip = 6,     // drawn only where an element is clipped by it, filled, never stroked
    kPaint = 7,    // a gradient: painted into every shape it fills or strokes
};

// The geometry of a basic shape beyond its path data.
enum BasicShape : uint8_t {
    kPathData = 0,  // path, polyline, polygon: all in d or points
    kRect = 1,      // four sides, rounded by rx and ry
    kRound = 2,     // circle, ellipse: four curves
    kLine = 3,
};

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// What an element's own overflow says: an inner svg and a symbol clip to
// their viewport unless it is visible (or auto).
enum Overflow : uint8_t {
    kOverflowUnset = 0,
    kOverflowVisible = 1,
    kOverflowClipped = 2,  // any other value, or visible given alongside another
};

// What an element's own fill says: none, or a paint (any other value,
// inherit included, or none given alongside another).
enum Fill : uint8_t {
    kFillUnset = 0,
    kFillNone = 1,
    kFillPainted = 2,
};

bool is_any_of(std::string_view name, std::initializer_list<const char*> names) {
    for (const char* const n : names) {
        if (equals_ci(name, n)) return true;
    }
    return false;
}

// Whether a fill or a stroke may be blended over what it covers rather
// than laid on it, as its paint and its opacity say, each inherited on its
// own: a value given twice on one element counts as the dearer.
enum Blend : uint8_t {
    kBlendUnset = 0,
    kBlendOpaque = 1,
    kBlendCurrent = 2,  // currentColor: as translucent as any color given
    kBlendTranslucent = 3,
};

// Named colours, #rgb, #rrggbb and rgb() or hsl() of three components are
// opaque; any other paint may carry an alpha (rgba(), #rgba, transparent,
// a gradient's stops, a keyword that takes a parent's) and counts as
// translucent.
uint8_t paint_blend(std::string_view v) {
    if (equals_ci(v, "currentColor")) return kBlendCurrent;
    if (!v.empty() && v[0] == '#') {
        for (const char c : v.substr(1)) {
            const char l = lower(c);
            if (!((l >= '0' && l <= '9') || (l >= 'a' && l <= 'f'))) return kBlendTranslucent;
        }
        return v.size() == 4 || v.size() == 7 ? kBlendOpaque : kBlendTranslucent;
    }
    if (v.size() > 4 && (equals_ci(v.substr(0, 4), "rgb(") || equals_ci(v.substr(0, 4), "hsl("))) {
        size_t commas = 0;
        for (const char c : v) {
            if (c == '/') return kBlendTranslucent;
            commas += c == ',' ? 1 : 0;
        }
        return commas >= 3 ? kBlendTranslucent : kBlendOpaque;
    }
    if (v.empty() || is_any_of(v, {"transparent", "inherit", "initial", "unset", "revert"})) return kBlendTranslucent;
    for (const char c : v) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return kBlendTranslucent;
    }
    return kBlendOpaque;
}

// fill-opacity and stroke-opacity: opaque only at 1 or more.
uint8_t opacity_blend(std::string_view v) {
    SvgLength l{};
    if (!svg_parse_length(v, &l)) return kBlendTranslucent;
    if (l.kind == SVG_LENGTH_USER && l.value >= 1.0) return kBlendOpaque;
    if (l.kind == SVG_LENGTH_PERCENT && l.value >= 100.0) return kBlendOpaque;
    return kBlendTranslucent;
}

uint8_t dearer(uint8_t a, uint8_t b) { return a > b ? a : b; }

struct Node {
    int32_t parent;  // -1 for the root
    SvgCost own;     // the element alone; depth unused
    uint8_t kind;    // NodeKind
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
    uint8_t basic;        // BasicShape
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
    uint8_t overflow;  // Overflow: what this element says of its own overflow
    uint8_t fill;      // Fill: what this element says of its own fill
    // Blend: what it says of its fill's and stroke's paints and opacities.
    uint8_t fill_paint;
    uint8_t fill_alpha;
    uint8_t stroke_paint;
    uint8_t stroke_alpha;
};

struct Ref {
    int32_t from;  // the element that draws the target
    uint32_t offset;  // the id in the scan's id text
    uint32_t length;
    bool href;  // a use's or gradient's href, not a url() of a property
};

struct Scan {
    std::vector<Node> nodes;
    std::vector<Ref> refs;         // href and url(#id), in order
    std::vector<Ref> ids;          // id attributes
    std::string id_text;           // every id and referenced id, end to end
    std::string value;             // the attribute value being checked, decoded
    std::string css;               // the text of the open <style>, decoded
    std::vector<int32_t> open;     // the open elements, outermost first
    std::vector<bool> open_style;  // whether each open element is <style>
    std::vector<std::string_view> open_names;  // their names, which end tags must repeat
    uint64_t css_rules;
    uint64_t css_bytes;  // of every style sheet, comments taken out
    uint64_t raw_stops;  // <stop> elements in the document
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
    // Blend: the dearest paint and opacity a style sheet gives fills and
    // strokes, which any shape may take.
    uint8_t sheet_fill_blend;
    uint8_t sheet_stroke_blend;
    bool translucent_color;  // some color given may carry an alpha, and currentColor with it
    // Some shape may be drawn without antialiasing (shape-rendering), so
    // some shape inside a viewport's clip may be drawn otherwise than it.
    bool crisp;
};

// How many references the id graph may hold: a budget of its own would
// say nothing the element budget does not, so only the memory is bounded.
constexpr uint64_t kMaxRefs = 4 * kSvgMaxElements;

const char* add_ref(Scan* scan, int32_t from, std::string_view id, std::vector<Ref>* list) {
    if (id.empty() || list->size() >= kMaxRefs) return "reference";
    for (const char c : id) {
        if (is_space(c) || c == '#' || c == '(' || c == ')' || c == '\\' || c == '"' || c == '\'') {
            return "reference";
        }
    }
    list->push_back(
        Ref{from, static_cast<uint32_t>(scan->id_text.size()), static_cast<uint32_t>(id.size()), false});
    scan->id_text.append(id);
    return nullptr;
}

// Every url( in a value must be url(#id) with nothing but spaces around
// the id: the one form that names an element of this document.
const char* check_urls(Scan* scan, int32_t node, std::string_view v) {
    for (size_t i = 0; i + 4 <= v.size(); ++i) {
        if (!equals_ci(v.substr(i, 4), "url(")) continue;
        const size_t close = v.find(')', i + 4);
        if (close == std::string_view::npos) return "reference";
        const std::string_view inside = trim(v.substr(i + 4, close - i - 4));
        if (inside.size() < 2 || inside[0] != '#') return "reference";
        const char* const bad = add_ref(scan, node, inside.substr(1), &scan->refs);
        if (bad != nullptr) return bad;
        i = close;
    }
    return nullptr;
}

bool css_wide_keyword(std::string_view v) {
    return v.empty() || is_any_of(v, {"inherit", "initial", "unset", "revert"});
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
    if (!equals_ci(v, "auto") && !svg_parse_length(v, &l)) l = SvgLength{SVG_LENGTH_OTHER, kInfinity};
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
const char* check_property(Scan* scan, int32_t node, std::string_view name, std::string_view raw, bool declared) {
    const std::string_view v = trim(raw);
    // Filters, masks and markers draw other content at a cost of their own.
    if (is_any_of(name, {"filter", "mask", "marker", "marker-start", "marker-mid", "marker-end"})) {
        if (!equals_ci(v, "none")) return "property";
    }
    // Tiny dashes on a long path are millions of segments: 0.01 along a
    // 140,000 unit line takes librsvg 19 s and 790 MB. No sprite dashes.
    if (equals_ci(name, "stroke-dasharray") && !equals_ci(v, "none")) return "property";
    // A stroke that does not scale is as wide on the raster as it is
    // written, whatever the transforms around it bound.
    if (equals_ci(name, "vector-effect") && !equals_ci(v, "none")) return "property";
    // A clip path is drawn into a surface of its own whenever it is in
    // object units or clipped itself: every clip counts as such a layer.
    const bool layer = (equals_ci(name, "opacity") && v != "1") ||
                       (equals_ci(name, "mix-blend-mode") && !equals_ci(v, "normal")) ||
                       (equals_ci(name, "isolation") && !equals_ci(v, "auto")) ||
                       (equals_ci(name, "clip-path") && !equals_ci(v, "none"));
    const bool stroke = equals_ci(name, "stroke") && !css_wide_keyword(v) && !equals_ci(v, "none");
    const bool transform = equals_ci(name, "transform");
    const bool overflow = equals_ci(name, "overflow");
    const bool fill = equals_ci(name, "fill");
    // What a paint or opacity given here says of the blending of what it
    // paints; unset for every other property.
    const bool paint = fill || equals_ci(name, "stroke");
    const bool alpha = is_any_of(name, {"fill-opacity", "stroke-opacity"});
    uint8_t blend = kBlendUnset;
    if (paint && !equals_ci(v, "none")) blend = paint_blend(v);
    if (alpha) blend = opacity_blend(v);
    if (equals_ci(name, "color") && paint_blend(v) != kBlendOpaque) scan->translucent_color = true;
    // librsvg draws optimizeSpeed and crispEdges without antialiasing; any
    // value but those that keep it (or take a parent's) counts as those.
    if (equals_ci(name, "shape-rendering") && !css_wide_keyword(v) && !is_any_of(v, {"auto", "geometricPrecision"})) {
        scan->crisp = true;
    }
    if (equals_ci(name, "stroke-miterlimit")) {
        SvgLength l{};
        // librsvg reads no other value, and keeps the initial one.
        if (svg_parse_length(v, &l) && l.kind == SVG_LENGTH_USER && !(l.value <= scan->miter_limit)) {
            scan->miter_limit = l.value;
        }
    }
    // Any cap or join but the plain ones is drawn as round, or dearer.
    const bool round = is_any_of(name, {"stroke-linecap", "stroke-linejoin"}) && !css_wide_keyword(v) &&
                       !is_any_of(v, {"butt", "square", "miter", "bevel"});
    if (node < 0) {
        if (layer) scan->sheet_layers = true;
        if (stroke) scan->sheet_stroked = true;
        if (round) scan->sheet_round = true;
        // A transform that any number of nested elements may match has no
        // bound short of its power of the nesting depth.
        if (transform && !equals_ci(v, "none")) return "css";
        // Geometry a sheet gives any element it matches: a size or a
        // place that every bound of scale and reach would not see.
        if (is_any_of(name, {"width", "height", "x", "y", "r", "rx", "ry", "cx", "cy"})) return "css";
        if (overflow) scan->sheet_overflow = true;
        if (fill && !equals_ci(v, "none")) scan->sheet_filled = true;
        if (is_any_of(name, {"fill", "fill-opacity"})) scan->sheet_fill_blend = dearer(scan->sheet_fill_blend, blend);
        if (is_any_of(name, {"stroke", "stroke-opacity"})) {
            scan->sheet_stroke_blend = dearer(scan->sheet_stroke_blend, blend);
        }
        if (equals_ci(name, "stroke-width")) {
            const char* const bad = stroke_width(v, &scan->sheet_width_user, &scan->sheet_width_percent);
            if (bad != nullptr) return bad;
        }
        for (size_t i = 0; i + 4 <= v.size(); ++i) {
            if (equals_ci(v.substr(i, 4), "url(")) return "css";
        }
        return nullptr;
    }
    Node& n = scan->nodes[static_cast<size_t>(node)];
    SvgCost& own = n.own;
    if (layer) own.layers = 1;
    if (overflow) {
        const bool visible = is_any_of(v, {"visible", "auto"});
        if (!visible) {
            n.overflow = kOverflowClipped;
        } else if (n.overflow == kOverflowUnset) {
            n.overflow = kOverflowVisible;
        }
    }
    if (stroke) n.stroked = true;
    if (fill) n.fill = equals_ci(v, "none") && n.fill != kFillPainted ? kFillNone : kFillPainted;
    if (fill) n.fill_paint = dearer(n.fill_paint, blend);
    if (equals_ci(name, "fill-opacity")) n.fill_alpha = dearer(n.fill_alpha, blend);
    if (stroke) n.stroke_paint = dearer(n.stroke_paint, blend);
    if (equals_ci(name, "stroke-opacity")) n.stroke_alpha = dearer(n.stroke_alpha, blend);
    if (round) n.round = true;
    if (is_any_of(name, {"r", "rx", "ry"}) && !equals_ci(v, "auto")) viewport_length(v, &n.radius);
    if (is_any_of(name, {"x", "y", "width", "height", "cx", "cy", "r", "rx", "ry", "x1", "y1", "x2", "y2"})) {
        SvgLength l{SVG_LENGTH_PERCENT, 100.0};
        if (!svg_parse_length(v, &l)) l = SvgLength{SVG_LENGTH_OTHER, kInfinity};
        double& into = l.kind == SVG_LENGTH_PERCENT ? n.coord_percent : n.coord_user;
        if (!(l.value <= into)) into = l.value;
    }
    if (equals_ci(name, "stroke-width")) {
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
    if (declared && equals_ci(name, "width")) viewport_length(v, &n.viewport_width);
    if (declared && equals_ci(name, "height")) viewport_length(v, &n.viewport_height);
    if (equals_ci(name, "d") || equals_ci(name, "points")) {
        own.path_commands = sat_add(own.path_commands, path_items(v));
        // What librsvg would draw of data it cannot read whole is not
        // guessed at.
        if (!svg_path_shape(v, equals_ci(name, "points") ? 1 : 0, &n.path)) return "path";
    }
    return check_urls(scan, node, v);
}

// The declarations of a block, counted into *count when not null.
const char* check_declarations(Scan* scan, int32_t node, std::string_view block, uint64_t* count = nullptr) {
    size_t i = 0;
    while (i <= block.size()) {
        const size_t semi = block.find(';', i);
        const size_t end = semi == std::string_view::npos ? block.size() : semi;
        const std::string_view decl = trim(block.substr(i, end - i));
        if (!decl.empty()) {
            const size_t colon = decl.find(':');
            if (colon == std::string_view::npos) return "css";
            const char* const bad =
                check_property(scan, node, trim(decl.substr(0, colon)), decl.substr(colon + 1), true);
            if (bad != nullptr) return bad;
            if (count != nullptr) ++*count;
        }
        i = end + 1;
    }
    return nullptr;
}

const char* check_style_attribute(Scan* scan, int32_t node, std::string_view value) {
    std::string plain;
    const char* const bad = svg_css_plain(value, &plain);
    if (bad != nullptr) return bad;
    if (plain.find_first_of("{}") != std::string::npos) return "css";
    return check_declarations(scan, node, plain);
}

// A style sheet: rules of a selector and a block of declarations.
const char* check_style_sheet(Scan* scan, std::string_view sheet) {
    std::string plain;
    const char* bad = svg_css_plain(sheet, &plain);
    if (bad != nullptr) return bad;
    scan->css_bytes = sat_add(scan->css_bytes, plain.size());
    if (scan->css_bytes > kSvgMaxCssBytes) return "too-much-css";
    size_t i = 0;
    while (i < plain.size()) {
        const size_t open = plain.find_first_of("{}", i);
        if (open == std::string::npos) {
            // What follows the last rule may only be space or the markup
            // delimiters CSS allows in a style element.
            for (const char c : std::string_view(plain).substr(i)) {
                if (!is_space(c) && c != '<' && c != '!' && c != '-' && c != '>') return "css";
            }
            break;
        }
        if (plain[open] == '}') return "css";
        bad = svg_css_selectors(std::string_view(plain).substr(i, open - i), &scan->css_selectors);
        if (bad != nullptr) return bad;
        const size_t close = plain.find_first_of("{}", open + 1);
        if (close == std::string::npos || plain[close] == '{') return "css";
        scan->css_rules = sat_add(scan->css_rules, 1);
        if (scan->css_rules > kSvgMaxCssRules) return "too-many-css-rules";
        uint64_t declarations = 0;
        bad = check_declarations(scan, -1, std::string_view(plain).substr(open + 1, close - open - 1), &declarations);
        if (bad != nullptr) return bad;
        // Each selector of the list is a rule of its own to the cascade (a
        // comma inside an attribute test counts too, which only overcounts).
        uint64_t selectors = 1;
        for (const char ch : std::string_view(plain).substr(i, open - i)) selectors += ch == ',' ? 1 : 0;
        scan->css_cascade = sat_add(scan->css_cascade, selectors * declarations);
        i = close + 1;
    }
    return nullptr;
}

const char* check_attribute(Scan* scan, int32_t node, std::string_view name, std::string_view raw) {
    scan->value.clear();
    const char* bad = decode(raw, &scan->value);
    if (bad != nullptr) return bad;
    const std::string_view v = scan->value;
    // A prefixed attribute is read by its local name: the prefix may be
    // bound to any namespace, xlink's or SVG's own included.
    const size_t colon = name.rfind(':');
    const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
    SvgCssElement& read = scan->css_elements[static_cast<size_t>(node)];
    ++read.attributes;
    if (v.size() > read.largest_value) read.largest_value = v.size();
    if (local == "class") read.class_bytes = sat_add(read.class_bytes, v.size());
    if (name == "xmlns" || name.substr(0, 6) == "xmlns:") return nullptr;
    if (local == "id") return add_ref(scan, node, v, &scan->ids);
    if (local == "href") {
        if (v.size() < 2 || v[0] != '#') return "reference";
        const char* const bad = add_ref(scan, node, v.substr(1), &scan->refs);
        if (bad == nullptr) scan->refs.back().href = true;
        return bad;
    }
    if (local == "style") return check_style_attribute(scan, node, v);
    // Attribute names are compared as written, as librsvg reads them.
    Node& n = scan->nodes[static_cast<size_t>(node)];
    if (local == "width") viewport_length(trim(v), &n.viewport_width);
    if (local == "height") viewport_length(trim(v), &n.viewport_height);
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

// The scanner's position in the document.
struct Cursor {
    const char* s;
    size_t n;
    size_t i;
    bool at(const char* lit) const {
        const size_t k = strlen(lit);
        return n - i >= k && memcmp(s + i, lit, k) == 0;
    }
    size_t find(const char* lit) const {
        const std::string_view rest(s + i, n - i);
        const size_t at = rest.find(lit);
        return at == std::string_view::npos ? std::string_view::npos : i + at;
    }
    void skip_space() {
        while (i < n && is_space(s[i])) ++i;
    }
    std::string_view name() {
        const size_t start = i;
        while (i < n && !is_space(s[i]) && s[i] != '/' && s[i] != '>' && s[i] != '=' && s[i] != '<' && s[i] != '"' &&
               s[i] != '\'') {
            ++i;
        }
        return std::string_view(s + start, i - start);
    }
};

// The XML declaration; only UTF-8, the encoding the bytes were checked in.
const char* skip_declaration(Cursor* c) {
    const size_t end = c->find("?>");
    if (end == std::string_view::npos) return "malformed";
    const std::string_view decl(c->s + c->i, end - c->i);
    const size_t enc = decl.find("encoding");
    if (enc != std::string_view::npos) {
        const size_t q = decl.find_first_of("\"'", enc);
        if (q == std::string_view::npos) return "malformed";
        const size_t q2 = decl.find(decl[q], q + 1);
        if (q2 == std::string_view::npos) return "malformed";
        if (!equals_ci(decl.substr(q + 1, q2 - q - 1), "utf-8")) return "not-text";
    }
    c->i = end + 2;
    return nullptr;
}

const char* skip_doctype(Cursor* c) {
    char quote = 0;
    for (; c->i < c->n; ++c->i) {
        const char ch = c->s[c->i];
        if (quote != 0) {
            if (ch == quote) quote = 0;
        } else if (ch == '"' || ch == '\'') {
            quote = ch;
        } else if (ch == '[') {
            return "doctype";
        } else if (ch == '>') {
            ++c->i;
            return nullptr;
        }
    }
    return "malformed";
}

NodeKind node_kind(std::string_view name) {
    if (is_any_of(name, {"path", "rect", "circle", "ellipse", "line", "polyline", "polygon"})) return kShape;
    if (name == "clipPath") return kClip;
    if (name == "linearGradient" || name == "radialGradient") return kPaint;
    if (name == "use") return kUse;
    if (name == "svg") return kViewport;
    if (name == "symbol") return kSymbol;
    if (name == "g" || name == "defs") return kGroup;
    return kUndrawn;
}

const char* start_tag(Scan* scan, Cursor* c, bool* root_seen) {
    ++c->i;
    const std::string_view name = c->name();
    if (name.empty()) return "malformed";
    if (scan->open.empty() && *root_seen) return "malformed";
    if (name.find(':') != std::string_view::npos || !admitted_element(name)) return "element";
    if (scan->open.empty() && name != "svg") return "element";
    if (!scan->open_style.empty() && scan->open_style.back()) return "css";
    if (scan->open.size() >= kSvgMaxDepth) return "too-deep";
    // The document's own counts bound what the scan keeps; stops first, so
    // that a gradient of thousands of stops is named for what it is.
    if (name == "stop" && ++scan->raw_stops > kSvgMaxStops) return "too-many-stops";
    if (scan->nodes.size() >= kSvgMaxElements) return "too-many-elements";
    *root_seen = true;
    const int32_t node = static_cast<int32_t>(scan->nodes.size());
    Node fresh{};
    fresh.parent = scan->open.empty() ? -1 : scan->open.back();
    fresh.own.elements = 1;
    fresh.own.stops = name == "stop" ? 1 : 0;
    fresh.kind = node_kind(name);
    fresh.basic = name == "rect" ? kRect : name == "circle" || name == "ellipse" ? kRound : name == "line" ? kLine
                                                                                                            : kPathData;
    fresh.radius.kind = -1;
    fresh.radial = name == "radialGradient";
    fresh.scale = 1.0;
    fresh.viewport_width.kind = -1;
    fresh.viewport_height.kind = -1;
    scan->nodes.push_back(fresh);
    scan->css_elements.push_back(SvgCssElement{fresh.parent, 0, 0, 0});
    for (uint64_t attributes = 0;; ++attributes) {
        const size_t before = c->i;
        c->skip_space();
        if (c->i >= c->n) return "malformed";
        if (c->at("/>")) {
            c->i += 2;
            return nullptr;
        }
        if (c->s[c->i] == '>') {
            ++c->i;
            scan->open.push_back(node);
            scan->open_style.push_back(name == "style");
            scan->open_names.push_back(name);
            if (name == "style") scan->css.clear();
            return nullptr;
        }
        if (c->i == before) return "malformed";
        if (attributes == kSvgMaxAttributes) return "too-many-attributes";
        const std::string_view attr = c->name();
        if (attr.empty()) return "malformed";
        c->skip_space();
        if (c->i >= c->n || c->s[c->i] != '=') return "malformed";
        ++c->i;
        c->skip_space();
        if (c->i >= c->n || (c->s[c->i] != '"' && c->s[c->i] != '\'')) return "malformed";
        const char quote = c->s[c->i++];
        const char* const end = static_cast<const char*>(memchr(c->s + c->i, quote, c->n - c->i));
        if (end == nullptr) return "malformed";
        const std::string_view value(c->s + c->i, static_cast<size_t>(end - (c->s + c->i)));
        if (value.find('<') != std::string_view::npos) return "malformed";
        c->i = static_cast<size_t>(end - c->s) + 1;
        const char* const bad = check_attribute(scan, node, attr, value);
        if (bad != nullptr) return bad;
    }
}

const char* end_tag(Scan* scan, Cursor* c) {
    c->i += 2;
    const std::string_view name = c->name();
    c->skip_space();
    if (scan->open.empty() || c->i >= c->n || c->s[c->i] != '>' || name != scan->open_names.back()) {
        return "malformed";
    }
    ++c->i;
    const bool style = scan->open_style.back();
    scan->open.pop_back();
    scan->open_style.pop_back();
    scan->open_names.pop_back();
    if (style) return check_style_sheet(scan, scan->css);
    return nullptr;
}

// The document read into the scan: elements, their own costs and the
// references between them; null when it is all well formed and admitted.
const char* tokenize(Scan* scan, const uint8_t* bytes, uint64_t size) {
    Cursor c{reinterpret_cast<const char*>(bytes), static_cast<size_t>(size), 0};
    if (c.at("\xEF\xBB\xBF")) c.i = 3;
    if (c.at("<?xml") && c.n - c.i > 5 && is_space(c.s[c.i + 5])) {
        const char* const bad = skip_declaration(&c);
        if (bad != nullptr) return bad;
    }
    bool root_seen = false;
    bool doctype_seen = false;
    while (c.i < c.n) {
        const char ch = c.s[c.i];
        const char* bad = nullptr;
        if (ch != '<') {
            const char* const lt = static_cast<const char*>(memchr(c.s + c.i, '<', c.n - c.i));
            const size_t end = lt == nullptr ? c.n : static_cast<size_t>(lt - c.s);
            const std::string_view text(c.s + c.i, end - c.i);
            c.i = end;
            if (scan->open.empty()) {
                if (!trim(text).empty()) return "malformed";
                continue;
            }
            const bool style = scan->open_style.back();
            bad = decode(text, style ? &scan->css : nullptr);
        } else if (c.at("<!--")) {
            const size_t end = c.find("-->");
            if (end == std::string_view::npos) return "malformed";
            c.i = end + 3;
        } else if (c.at("<![CDATA[")) {
            const size_t end = c.find("]]>");
            if (scan->open.empty() || end == std::string_view::npos) return "malformed";
            if (scan->open_style.back()) scan->css.append(c.s + c.i + 9, end - c.i - 9);
            c.i = end + 3;
        } else if (c.at("<!DOCTYPE")) {
            if (root_seen || doctype_seen) return "malformed";
            doctype_seen = true;
            bad = skip_doctype(&c);
        } else if (c.at("<!")) {
            return "malformed";
        } else if (c.at("<?")) {
            // An xml-stylesheet instruction would bring in a style sheet
            // this check never reads.
            return "processing-instruction";
        } else if (c.at("</")) {
            bad = end_tag(scan, &c);
        } else {
            bad = start_tag(scan, &c, &root_seen);
        }
        if (bad != nullptr) return bad;
    }
    if (!root_seen || !scan->open.empty()) return "malformed";
    return nullptr;
}

bool over_budget(const SvgCost& c) {
    return c.elements > kSvgMaxElements || c.stops > kSvgMaxStops || c.path_commands > kSvgMaxPathCommands ||
           c.layers > kSvgMaxLayers || c.depth > kSvgMaxDepth;
}

const char* budget_word(const SvgCost& c) {
    if (c.elements > kSvgMaxElements) return "too-many-elements";
    if (c.stops > kSvgMaxStops) return "too-many-stops";
    if (c.path_commands > kSvgMaxPathCommands) return "too-many-path-commands";
    if (c.layers > kSvgMaxLayers) return "too-many-layers";
    return "too-deep";
}

// The id graph: each element's children, then what it references.
struct Graph {
    const std::vector<uint32_t>* start;  // element u's edges are [start[u], start[u + 1])
    std::vector<int32_t> edges;
    std::vector<uint8_t> href;  // 1 where the edge is an href
    std::vector<uint32_t> child_end;  // where element u's references start
};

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
    // Blend: the paints and opacities it inherits for its fill and stroke.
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

// What the drawn check knows of the raster: pixels per root user unit and
// its size; scale 0 for the document alone.
struct Raster {
    double scale;
    double width;
    double height;
};

// The lines one shape hands cairo to fill, at most.
double shape_lines(const Node& n, const Context& c, const Raster& raster, SvgPathShape* shape) {
    *shape = n.path;
    // Radii in percent are of the viewport's larger side, or less.
    const double radius = n.radius.kind < 0 ? 0.0 : resolve(n.radius, larger(c.viewport_width, c.viewport_height));
    if (n.basic == kRect) shape->lines += 4;
    if (n.basic == kLine) shape->lines += 1;
    if (n.basic == kRound || (n.basic == kRect && radius > 0.0)) {
        for (int32_t k = 0; k < 4; ++k) svg_path_add_curve(shape, radius);
    }
    if (n.basic != kPathData) shape->subpaths += 1;
    return svg_path_lines(*shape, times(c.scale, raster.scale));
}

// The lines one shape hands cairo (shape and lines from shape_lines),
// filled and stroked, each times the rows it may cross: what cairo's scan
// of the shape costs, a shape's lines all crossing every row they span.
double shape_work(const Node& n, const Context& c, const Raster& raster, const SvgPathShape& shape, double lines,
                  double stroke_width, bool stroked, bool round) {
    const double s = times(c.scale, raster.scale);
    // A basic shape's box is not followed: it may span every row.
    const double extent = n.basic == kPathData ? times(svg_path_extent(shape), s) : raster.height;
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
double shape_reach(const Node& n, const Context& c, double stroke_width, double miter_limit) {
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

// The drawing as librsvg walks it, every reference as often as it is
// reached: the widest stroke in the root's user units (every shape's
// stroke width, the widest of all given on the way, a bound of whichever
// wins, times the bound of every transform, viewport and use above it),
// the gradients painted and, on a raster, the work of cairo's scans and
// clips and the reach of every coordinate. Clip paths are filled, never
// stroked, where they clip; gradients draw nothing of their own. The walk
// visits what the element count counted, so it is within that budget.
const char* walk_drawing(const Scan& scan, const Graph& g, const std::vector<SvgCost>& expanded,
                         const Raster& raster, SvgCost* cost) {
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
    const Node& root = scan.nodes[0];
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
        const Node& n = scan.nodes[u];
        if (n.kind == kUndrawn || n.kind == kPaint || (n.kind == kClip && !c.entering)) continue;
        c.entering = false;
        c.shift += n.shift == 0.0 ? 0.0 : times(c.scale, n.shift);
        c.scale = times(c.scale, n.scale);
        // Content in object units is scaled by the box of what it clips,
        // which is not followed here.
        if (n.kind == kClip && n.object_units) c.scale = kInfinity;
        c.width_user = larger(c.width_user, n.width_user);
        c.width_percent = larger(c.width_percent, n.width_percent);
        c.stroked = c.stroked || n.stroked;
        if (n.fill != kFillUnset) c.unfilled = n.fill == kFillNone;
        if (n.fill_paint != kBlendUnset) c.fill_paint = n.fill_paint;
        if (n.fill_alpha != kBlendUnset) c.fill_alpha = n.fill_alpha;
        if (n.stroke_paint != kBlendUnset) c.stroke_paint = n.stroke_paint;
        if (n.stroke_alpha != kBlendUnset) c.stroke_alpha = n.stroke_alpha;
        c.round = c.round || n.round;
        if (u != 0 && (n.kind == kViewport || (n.kind == kSymbol && c.placed))) {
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
            if (scan.sheet_overflow || n.overflow != kOverflowVisible) ++c.viewport_clips;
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
            if (g.href[e] != 0 || scan.nodes[to].kind != kPaint) continue;
            const uint64_t one = sat_add(kGradientShape, expanded[to].stops);
            c.paint_stops = sat_add(c.paint_stops, scan.nodes[to].radial ? sat_add(one, one) : one);
        }
        // The clips named here: their content drawn where this element is,
        // and this element and all it draws drawn through them.
        const Context before = c;
        for (uint32_t e = g.child_end[u]; e < start[u + 1]; ++e) {
            const int32_t to = g.edges[e];
            if (g.href[e] != 0 || scan.nodes[static_cast<size_t>(to)].kind != kClip) continue;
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
        if (n.kind == kShape) {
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
            if (!c.clipping) paints = sat_add(paints, c.paint_stops);
            // A shape filled and stroked is drawn twice, each paint over
            // whatever it may cover, and a paint blended over it costs
            // cairo about twice one laid on it (at 6100 x 2745, 276
            // rectangles over the raster filled opaque take 0.84 s, at half
            // opacity 1.7 s; at 1600 x 720, 4,000 of them 0.25 s and 1.4 s):
            // its element counts the first covering, the rest count more.
            if (!c.clipping) {
                const auto blended = [&](uint8_t b) {
                    return b == kBlendTranslucent || (b == kBlendCurrent && scan.translucent_color);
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
                if (fill + line > 1) strokes = sat_add(strokes, fill + line - 1);
            }
            // Nothing says which antialiasing a viewport's clip is drawn
            // with but the state librsvg leaves, so any shape drawn without
            // it anywhere puts every shape inside a viewport through masks.
            if (scan.crisp) masked = sat_add(masked, c.viewport_clips);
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
            const bool placed_here = n.kind == kUse && g.href[e] != 0;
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
    cost->layers = sat_add(cost->layers, masked);
    cost->coverings = sat_add(cost->elements, strokes);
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

// The expanded cost of every element, children and references included,
// each computed once (depth first, on a stack of our own, so that a long
// chain of references cannot exhaust the thread's), into *root.
const char* expand(const Scan& scan, const Raster& raster, SvgCost* root) {
    const size_t n = scan.nodes.size();
    std::unordered_map<std::string_view, int32_t> by_id;
    by_id.reserve(scan.ids.size());
    for (const Ref& r : scan.ids) {
        const std::string_view id(scan.id_text.data() + r.offset, r.length);
        // librsvg keeps one element per id: a second would make the cost of
        // a reference depend on which one it picks.
        if (!by_id.emplace(id, r.from).second) return "reference";
    }
    // Edges: each element's children, then what it references; a
    // reference to no element draws nothing.
    std::vector<uint32_t> start(n + 1, 0);
    for (size_t i = 1; i < n; ++i) ++start[static_cast<size_t>(scan.nodes[i].parent) + 1];
    for (const Ref& r : scan.refs) {
        const auto it = by_id.find(std::string_view(scan.id_text.data() + r.offset, r.length));
        if (it != by_id.end()) ++start[static_cast<size_t>(r.from) + 1];
    }
    for (size_t i = 0; i < n; ++i) start[i + 1] += start[i];
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    Graph g{};
    g.start = &start;
    g.edges.resize(start[n]);
    g.href.resize(start[n], 0);
    for (size_t i = 1; i < n; ++i) g.edges[fill[static_cast<size_t>(scan.nodes[i].parent)]++] = static_cast<int32_t>(i);
    g.child_end = fill;
    for (const Ref& r : scan.refs) {
        const auto it = by_id.find(std::string_view(scan.id_text.data() + r.offset, r.length));
        if (it == by_id.end()) continue;
        g.href[fill[static_cast<size_t>(r.from)]] = r.href ? 1 : 0;
        g.edges[fill[static_cast<size_t>(r.from)]++] = it->second;
    }
    const std::vector<int32_t>& edges = g.edges;
    enum : uint8_t { kNew = 0, kOpen = 1, kDone = 2 };
    std::vector<uint8_t> state(n, kNew);
    std::vector<SvgCost> cost(n);
    struct Frame {
        int32_t node;
        uint32_t next;  // the next edge to visit
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{0, start[0]});
    state[0] = kOpen;
    while (!stack.empty()) {
        Frame& f = stack.back();
        const size_t u = static_cast<size_t>(f.node);
        if (f.next < start[u + 1]) {
            const int32_t v = edges[f.next++];
            if (state[static_cast<size_t>(v)] == kOpen) return "cycle";
            if (state[static_cast<size_t>(v)] == kNew) {
                state[static_cast<size_t>(v)] = kOpen;
                stack.push_back(Frame{v, start[static_cast<size_t>(v)]});
            }
            continue;
        }
        SvgCost c = scan.nodes[u].own;
        uint64_t deepest = 0;
        for (uint32_t e = start[u]; e < start[u + 1]; ++e) {
            const SvgCost& d = cost[static_cast<size_t>(edges[e])];
            c.elements = sat_add(c.elements, d.elements);
            c.stops = sat_add(c.stops, d.stops);
            c.path_commands = sat_add(c.path_commands, d.path_commands);
            c.layers = sat_add(c.layers, d.layers);
            deepest = d.depth > deepest ? d.depth : deepest;
        }
        c.depth = sat_add(deepest, 1);
        if (scan.sheet_layers) c.layers = c.elements;
        cost[u] = c;
        state[u] = kDone;
        stack.pop_back();
        // A part over budget puts the whole over it: it is drawn at least once.
        if (over_budget(c)) {
            *root = c;
            return budget_word(c);
        }
    }
    *root = cost[0];
    return walk_drawing(scan, g, cost, raster, root);
}

}  // namespace

namespace {

SvgCheck check_document(const uint8_t* bytes, uint64_t size, const Raster& raster) {
    SvgCheck result{};
    result.admitted = 0;
    if (bytes == nullptr || size == 0) {
        result.reason = "malformed";
        return result;
    }
    if (size >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B) {
        result.reason = "compressed";
        return result;
    }
    if (!is_xml_text(bytes, size)) {
        result.reason = "not-text";
        return result;
    }
    Scan scan{};
    scan.miter_limit = 4.0;
    result.reason = tokenize(&scan, bytes, size);
    if (result.reason == nullptr) result.reason = expand(scan, raster, &result.cost);
    result.admitted = result.reason == nullptr ? 1 : 0;
    return result;
}

}  // namespace

SvgCheck gfx_svg_check(const uint8_t* bytes, uint64_t size) { return check_document(bytes, size, Raster{0.0, 0.0, 0.0}); }

SvgCheck gfx_svg_check_drawn(const uint8_t* bytes, uint64_t size, double root_scale, int32_t width, int32_t height) {
    // A scale that is no number is no bound.
    const double scale = root_scale > 0.0 ? root_scale : kInfinity;
    return check_document(bytes, size, Raster{scale, static_cast<double>(width), static_cast<double>(height)});
}
