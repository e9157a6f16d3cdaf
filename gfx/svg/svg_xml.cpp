// One pass over the bytes: each start tag an element of the scan and its
// attributes checked as they are read, <style> text gathered and checked
// when its element ends.
#include "gfx/svg/svg_xml.h"

#include <cstring>
#include <string_view>

#include "gfx/svg/svg_budgets.h"
#include "gfx/svg/svg_properties.h"
#include "gfx/svg/svg_text.h"

namespace {

// The elements of a drawing of shapes. Everything else librsvg knows
// brings in other pictures (image, feImage, pattern), unbounded work
// (filters, text, masks, markers) or content chosen at draw time (switch).
constexpr const char* kAdmittedElements[] = {
    "svg",  "g",        "defs",    "symbol",         "use",            "path", "rect",     "circle",
    "ellipse", "line",  "polyline", "polygon",       "linearGradient", "radialGradient", "stop", "clipPath",
    "title", "desc",    "metadata", "style",
};

// The match is exact and case sensitive, as XML names are: "lineargradient" or "Rect" is refused.
bool admitted_element(std::string_view name) {
    for (const char* const e : kAdmittedElements) {
        if (name == e) return true;
    }
    return false;
}

// The scanner's position in the document.
struct Cursor {
    const char* s;
    size_t n;
    size_t i;
    // The length is compared before the bytes, so a literal longer than what is left never reads
    // past the end. It relies on i never exceeding n.
    bool at(const char* lit) const {
        const size_t k = strlen(lit);
        return n - i >= k && memcmp(s + i, lit, k) == 0;
    }
    // The result is an offset from the start of the document, not from the cursor, so callers can
    // assign it to i directly.
    size_t find(const char* lit) const {
        const std::string_view rest(s + i, n - i);
        const size_t at = rest.find(lit);
        return at == std::string_view::npos ? std::string_view::npos : i + at;
    }
    void skip_space() {
        while (i < n && svg_is_space(s[i])) ++i;
    }
    // Takes everything up to a delimiter without judging the characters. On a delimiter or at the
    // end it returns an empty view and does not move, which start_tag turns into "malformed".
    std::string_view name() {
        const size_t start = i;
        while (i < n && !svg_is_space(s[i]) && s[i] != '/' && s[i] != '>' && s[i] != '=' && s[i] != '<' &&
               s[i] != '"' && s[i] != '\'') {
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
    // A declaration without an encoding passes, since XML then defaults to UTF-8.
    if (enc != std::string_view::npos) {
        const size_t q = decl.find_first_of("\"'", enc);
        if (q == std::string_view::npos) return "malformed";
        // The value must close with the quote that opened it: encoding='UTF-8' yields UTF-8, which
        // is compared without regard to case.
        const size_t q2 = decl.find(decl[q], q + 1);
        if (q2 == std::string_view::npos) return "malformed";
        if (!svg_equals_ci(decl.substr(q + 1, q2 - q - 1), "utf-8")) return "not-text";
    }
    c->i = end + 2;
    return nullptr;
}

// Starts with the cursor still on "<!DOCTYPE", whose letters simply pass through the loop.
// Brackets and '>' inside a quoted identifier are skipped. A '[' outside quotes opens an internal
// subset, where entities could be declared, and is refused.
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

// Called only for admitted names, so what falls through to kSvgUndrawn is stop, title, desc,
// metadata and style.
SvgNodeKind node_kind(std::string_view name) {
    if (svg_is_any_of(name, {"path", "rect", "circle", "ellipse", "line", "polyline", "polygon"})) return kSvgShape;
    if (name == "clipPath") return kSvgClip;
    if (name == "linearGradient" || name == "radialGradient") return kSvgPaint;
    if (name == "use") return kSvgUse;
    if (name == "svg") return kSvgViewport;
    if (name == "symbol") return kSvgSymbol;
    if (name == "g" || name == "defs") return kSvgGroup;
    return kSvgUndrawn;
}

const char* start_tag(SvgScan* scan, Cursor* c, bool* root_seen) {
    ++c->i;
    const std::string_view name = c->name();
    if (name.empty()) return "malformed";
    // With nothing open and a root already seen, the root has closed, and XML allows only one.
    if (scan->open.empty() && *root_seen) return "malformed";
    if (name.find(':') != std::string_view::npos || !admitted_element(name)) return "element";
    if (scan->open.empty() && name != "svg") return "element";
    // A <style> element may hold text only, so any element inside it is refused.
    if (!scan->open_style.empty() && scan->open_style.back()) return "css";
    // The open elements are the new one's ancestors: with 63 open it becomes level 64 and passes,
    // with 64 open it is refused, even when self-closed.
    if (scan->open.size() >= kSvgMaxDepth) return "too-deep";
    // The document's own counts bound what the scan keeps; stops first, so
    // that a gradient of thousands of stops is named for what it is.
    if (name == "stop" && ++scan->raw_stops > kSvgMaxStops) return "too-many-stops";
    // Tested before the push, so the scan never holds more than kSvgMaxElements nodes and the
    // index below fits an int32_t.
    if (scan->nodes.size() >= kSvgMaxElements) return "too-many-elements";
    *root_seen = true;
    const int32_t node = static_cast<int32_t>(scan->nodes.size());
    SvgNode fresh{};
    fresh.parent = scan->open.empty() ? -1 : scan->open.back();
    fresh.own.elements = 1;
    fresh.own.stops = name == "stop" ? 1 : 0;
    fresh.kind = node_kind(name);
    // Elements that are not shapes also end up as kSvgPathData, so basic means something only
    // together with kind.
    fresh.basic = name == "rect"                          ? kSvgRect
                  : name == "circle" || name == "ellipse" ? kSvgRound
                  : name == "line"                        ? kSvgLine
                                                          : kSvgPathData;
    fresh.radius.kind = -1;
    fresh.radial = name == "radialGradient";
    fresh.scale = 1.0;
    fresh.viewport_width.kind = -1;
    fresh.viewport_height.kind = -1;
    // The node goes in before its attributes are read, because svg_check_attribute finds it by
    // index. The CSS entry is pushed alongside it to keep the two lists in step.
    scan->nodes.push_back(fresh);
    scan->css_elements.push_back(SvgCssElement{fresh.parent, 0, 0, 0});
    for (uint64_t attributes = 0;; ++attributes) {
        const size_t before = c->i;
        c->skip_space();
        if (c->i >= c->n) return "malformed";
        // A self-closed element is never pushed on the open stacks, so no end tag is expected and
        // the next element gets the same parent.
        if (c->at("/>")) {
            c->i += 2;
            return nullptr;
        }
        if (c->s[c->i] == '>') {
            ++c->i;
            // The three stacks grow together here and shrink together in end_tag; each back()
            // describes the same innermost element.
            scan->open.push_back(node);
            scan->open_style.push_back(name == "style");
            scan->open_names.push_back(name);
            // Each <style> element starts with empty text, so its sheet is checked on its own.
            if (name == "style") scan->css.clear();
            return nullptr;
        }
        // No white space was skipped and the tag did not end, as at the b in a="1"b="2"; XML
        // requires a space between attributes.
        if (c->i == before) return "malformed";
        // The count is of attributes already read, so 128 pass and the 129th is refused before it
        // is parsed.
        if (attributes == kSvgMaxAttributes) return "too-many-attributes";
        const std::string_view attr = c->name();
        if (attr.empty()) return "malformed";
        c->skip_space();
        if (c->i >= c->n || c->s[c->i] != '=') return "malformed";
        ++c->i;
        c->skip_space();
        if (c->i >= c->n || (c->s[c->i] != '"' && c->s[c->i] != '\'')) return "malformed";
        const char quote = c->s[c->i++];
        // Only the opening kind of quote ends the value, so the other kind may appear inside it.
        const char* const end = static_cast<const char*>(memchr(c->s + c->i, quote, c->n - c->i));
        if (end == nullptr) return "malformed";
        const std::string_view value(c->s + c->i, static_cast<size_t>(end - (c->s + c->i)));
        if (value.find('<') != std::string_view::npos) return "malformed";
        c->i = static_cast<size_t>(end - c->s) + 1;
        const char* const bad = svg_check_attribute(scan, node, attr, value);
        if (bad != nullptr) return bad;
    }
}

const char* end_tag(SvgScan* scan, Cursor* c) {
    c->i += 2;
    const std::string_view name = c->name();
    c->skip_space();
    // The empty test must come first, since back() on an empty stack is undefined.
    if (scan->open.empty() || c->i >= c->n || c->s[c->i] != '>' || name != scan->open_names.back()) {
        return "malformed";
    }
    ++c->i;
    const bool style = scan->open_style.back();
    scan->open.pop_back();
    scan->open_style.pop_back();
    scan->open_names.pop_back();
    // The sheet is checked only now because its text can arrive in several pieces, split by
    // comments and CDATA sections.
    if (style) return svg_check_style_sheet(scan, scan->css);
    return nullptr;
}

}  // namespace

// Each turn of the loop consumes one piece of text or markup or returns a reason, so the cursor
// always advances. The order of the tests matters: the longer openings come before "<!", and a
// start tag is what remains.
const char* svg_tokenize(SvgScan* scan, const uint8_t* bytes, uint64_t size) {
    Cursor c{reinterpret_cast<const char*>(bytes), static_cast<size_t>(size), 0};
    if (c.at("\xEF\xBB\xBF")) c.i = 3;
    // The space after "<?xml" tells a declaration from "<?xml-stylesheet". It is accepted only
    // here at the start; a later one is refused as a processing instruction.
    if (c.at("<?xml") && c.n - c.i > 5 && svg_is_space(c.s[c.i + 5])) {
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
            // Outside the root only white space may stand between markup.
            if (scan->open.empty()) {
                if (!svg_trim(text).empty()) return "malformed";
                continue;
            }
            const bool style = scan->open_style.back();
            // Text outside <style> is still passed through the decoder for its verdict, but its
            // result is not kept.
            bad = svg_decode(text, style ? &scan->css : nullptr);
        } else if (c.at("<!--")) {
            const size_t end = c.find("-->");
            if (end == std::string_view::npos) return "malformed";
            c.i = end + 3;
        } else if (c.at("<![CDATA[")) {
            const size_t end = c.find("]]>");
            if (scan->open.empty() || end == std::string_view::npos) return "malformed";
            // The 9 is the length of "<![CDATA[". The content is appended as it stands, because
            // references are not expanded inside CDATA.
            if (scan->open_style.back()) scan->css.append(c.s + c.i + 9, end - c.i - 9);
            c.i = end + 3;
        } else if (c.at("<!DOCTYPE")) {
            // A DOCTYPE is allowed once, and only before the root.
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
    // Input that ends without a root, such as an empty document, or with an element still open is
    // refused.
    if (!root_seen || !scan->open.empty()) return "malformed";
    return nullptr;
}
