/*
 * Runs SVG documents built as strings through the check that stands before librsvg and compares
 * what it returns: whether the document is admitted, the word it is refused with, and the costs
 * counted on the way. A document goes either to gfx_svg_check, which judges it alone, or to
 * gfx_svg_check_drawn, which also takes a scale and a raster size; two tests go through the
 * rasteriser instead. The tests share nothing but the four helpers at the top, so each may run
 * alone. Budget tests pair a document within a limit with one past it, and both halves matter: the
 * first shows the limit is not too tight, the second that the intended budget is the one that
 * refuses.
 */
#include "gfx/svg/svg_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "gfx/svg/svg_css.h"
#include "gfx/decoder/svg_raster.h"

namespace {

// The length travels with the pointer, so a document holding a NUL byte reaches the check whole
// instead of ending at that byte. The NUL and gzip cases depend on this.
SvgCheck check(const std::string& doc) {
    return gfx_svg_check(reinterpret_cast<const uint8_t*>(doc.data()), doc.size());
}

// The root counts in every figure below: it is one element and one level of depth, it declares two
// namespaces, and its 8 by 8 size is the viewport that nested viewports and symbols without a size
// fall back on. It also has four attributes, the longest value being the 28 bytes of the xlink
// namespace, and the selector pricing test has those two numbers written into its arithmetic.
// Changing this tag means reworking those expectations.
std::string svg(const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"8\" "
           "height=\"8\">" +
           body + "</svg>";
}

// A count of zero or less gives the empty string. The count is signed 32-bit, which is why callers
// cast the unsigned budget constants before passing them.
std::string repeat(const std::string& s, int32_t n) {
    std::string out;
    for (int32_t i = 0; i < n; ++i) out += s;
    return out;
}

// A file that cannot be opened gives an empty string and no error, so callers assert that the
// result is not empty before they check it. Without that, a missing asset would show up as a
// malformed document.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Documents a drawing of shapes may be, each admitted with the elements it
// draws: references expanded as often as they are reached.
TEST(SvgCheckTest, DrawingsOfShapesAreAdmittedWithTheirExpandedCost) {
    struct Case {
        const char* name;
        std::string doc;
        uint64_t elements;
    };
    // Counts are the document's own elements plus a fresh copy for every reference. For three uses
    // of a rectangle: root, defs and rect make 3, and each use adds itself and the rectangle, 3 +
    // 3 * 2 = 9. A use of a use compounds: root 1, rect 1, the first use 2, the second 1 + 2,
    // which is 7. A clip path of two shapes is 3 elements, and each shape it clips is 1 + 3, so 1
    // + 3 + 2 * 4 = 12. A reference to a missing id adds nothing.
    const Case cases[] = {
        {"root alone", svg(""), 1},
        {"declaration, doctype, comments, BOM",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
         "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n<!-- a [bracket] in a comment -->" +
             svg("<rect width=\"1\" height=\"1\"/>") + "<!-- after -->\n",
         2},
        {"every admitted element",
         svg("<title>t &amp; &#233; &#x263A;</title><desc>d</desc><metadata>m</metadata><defs><symbol id=\"s\"/>"
             "<linearGradient id=\"l\"><stop offset=\"0\"/></linearGradient><radialGradient id=\"r\"/>"
             "<clipPath id=\"c\"><circle r=\"1\"/></clipPath></defs><g><path d=\"M0 0\"/><rect/><ellipse/><line/>"
             "<polyline points=\"0 0\"/><polygon points=\"0 0\"/><svg/></g><style></style>"),
         20},
        // Each <use> draws itself and what it names.
        {"a use of a rectangle, three times",
         svg("<defs><rect id=\"r\"/></defs><use href=\"#r\"/><use xlink:href=\"#r\"/><use href=\"#r\"/>"), 9},
        {"a use of a group of three", svg("<g id=\"g\"><rect/><rect/><rect/></g><use href=\"#g\"/>"), 10},
        {"a use of a use", svg("<rect id=\"a\"/><use id=\"b\" href=\"#a\"/><use href=\"#b\"/>"), 7},
        // A clip path is drawn for every element it clips.
        {"a clip path on two shapes",
         svg("<clipPath id=\"c\"><rect/><rect/></clipPath><rect clip-path=\"url(#c)\"/>"
             "<rect style=\"clip-path: url( #c )\"/>"),
         12},
        {"a reference to nothing", svg("<rect fill=\"url(#missing) red\"/><use href=\"#gone\"/>"), 3},
        {"presentation values that draw nothing more",
         svg("<rect filter=\"none\" mask=\"NONE\" marker-end=\"none\" stroke-dasharray=\"none\" opacity=\"1\" "
             "style=\"filter:none; /* a comment */ marker : none;\"/>"),
         2},
        {"a style sheet",
         svg("<style type=\"text/css\"><![CDATA[ rect { fill: #804020; stroke-width: 2 } .a > g {opacity: 1} "
             "]]></style><rect class=\"a\"/>"),
         3},
        {"selectors matched in linear time",
         svg("<style><!-- g > rect.a#b[x=y], * svg [c~=d] path, g{fill:red} --></style><rect/>"), 3},
        {"transforms and strokes",
         svg("<g transform=\"translate(1,2) rotate(30 4 4) skewX(10) matrix(1 0 0 1 3 4)\" stroke=\"red\" "
             "style=\"transform: rotate(1turn) scaleY(2) skew(10deg, 2grad); stroke-width: 2mm\"/>"),
         2},
        {"as many declarations as one element may be given",
         svg("<style>" + repeat("*,", 2047) + "*{" + repeat("fill:red;", 512) + "}</style><rect/>"), 3},
        // A viewport clips what it holds, at no cost to speak of while
        // both are drawn alike; or holds nothing when it does not clip.
        {"shapes in a viewport", svg("<svg>" + repeat("<rect/>", 40) + "</svg>"), 42},
        {"shapes without antialiasing in a viewport that does not clip",
         svg("<g shape-rendering=\"crispEdges\"><svg style=\"overflow: visible\">" + repeat("<rect/>", 40) +
             "</svg></g>"),
         43},
        {"attributes of other namespaces",
         svg("<g xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" inkscape:label=\"x\" "
             "xml:space=\"preserve\"/>"),
         2},
    };
    // The trace names the row in a failure message; without it, a failure in a loop would give
    // only the line of the expectation.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SvgCheck r = check(c.doc);
        EXPECT_EQ(r.admitted, 1);
        // The message is streamed only when the comparison has failed, and at that point reason is
        // not null.
        EXPECT_EQ(r.reason, nullptr) << r.reason;
        EXPECT_EQ(r.cost.elements, c.elements);
    }
}

// Each way in to other pictures, unbounded work or content the scan would
// not see, refused with the word the log gives.
TEST(SvgCheckTest, EverythingElseIsRefusedWithItsReason) {
    struct Case {
        const char* name;
        std::string doc;
        const char* reason;
    };
    // Drawn at the bottom of the fan-out case, where each group uses the one before ten times.
    // Group a0 is 2 elements, a1 is 1 + 10 * 3 = 31, a2 is 321, a3 is 3,221 and a4 is 32,221, so a
    // document of under fifty elements expands far past the budget of 4,096.
    const std::string rect = "<rect width=\"1\" height=\"1\"/>";
    // Several rows would break more than one rule, so their words also pin which rule answers
    // first: the gzip row holds a NUL yet must say compressed, and the image row carries a data
    // URL yet must say element. Rows spelled through references or comments show that text is
    // judged after decoding: &#64; is an at sign, &#x75; is the letter u, and an XML comment
    // inside "filter" leaves the word joined.
    const Case cases[] = {
        {"gzip", std::string("\x1F\x8B\x08\x00", 4) + svg(""), "compressed"},
        {"a NUL byte", svg("") + std::string(1, '\0'), "not-text"},
        {"a control character", svg("\x01"), "not-text"},
        {"Latin-1 bytes", svg("<title>caf\xE9</title>"), "not-text"},
        {"an overlong encoding", svg("<title>\xC0\xBC</title>"), "not-text"},
        {"a PNG", std::string("\x89PNG\r\n\x1A\n", 8), "not-text"},
        {"another declared encoding", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + svg(""), "not-text"},
        {"empty", "", "malformed"},
        {"unclosed", "<svg xmlns=\"http://www.w3.org/2000/svg\"><g>", "malformed"},
        {"mismatched end tag", svg("<g></rect>"), "malformed"},
        {"two roots", svg("") + svg(""), "malformed"},
        {"text outside the root", svg("") + "x", "malformed"},
        {"an unquoted attribute", svg("<rect width=1/>"), "malformed"},
        {"an unterminated comment", svg("<!-- ") , "malformed"},
        {"a reference without its semicolon", svg("<title>&amp</title>"), "malformed"},
        {"a character reference to NUL", svg("<title>&#0;</title>"), "malformed"},
        {"a stylesheet instruction", "<?xml-stylesheet href=\"a.css\"?>" + svg(""), "processing-instruction"},
        {"an instruction inside", svg("<?php x ?>"), "processing-instruction"},
        {"an internal subset", "<!DOCTYPE svg [<!ENTITY a \"b\">]>" + svg(""), "doctype"},
        {"a named entity", svg("<title>&a;</title>"), "entity"},
        {"a named entity in a value", svg("<rect fill=\"&red;\"/>"), "entity"},
        {"image", svg("<image href=\"data:image/png;base64,AAAA\"/>"), "element"},
        {"filter", svg("<filter id=\"f\"><feGaussianBlur/></filter>"), "element"},
        {"feImage in a group", svg("<g><feImage/></g>"), "element"},
        {"text", svg("<text>x</text>"), "element"},
        {"tspan", svg("<tspan/>"), "element"},
        {"foreignObject", svg("<foreignObject/>"), "element"},
        {"mask", svg("<mask id=\"m\"/>"), "element"},
        {"pattern", svg("<pattern id=\"p\"/>"), "element"},
        {"marker", svg("<marker id=\"m\"/>"), "element"},
        {"switch", svg("<switch/>"), "element"},
        {"a", svg("<a href=\"#x\"/>"), "element"},
        {"XInclude", svg("<xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" href=\"/etc/passwd\"/>"),
         "element"},
        {"an SVG element under a prefix", svg("<s:rect xmlns:s=\"http://www.w3.org/2000/svg\"/>"), "element"},
        {"a root other than svg", "<g xmlns=\"http://www.w3.org/2000/svg\"/>", "element"},
        {"an element inside style", svg("<style><g/></style>"), "css"},
        {"an external use", svg("<use href=\"other.svg#a\"/>"), "reference"},
        {"a data URL use", svg("<use xlink:href=\"data:image/svg+xml,x\"/>"), "reference"},
        {"an href under another prefix", svg("<use xmlns:q=\"http://www.w3.org/1999/xlink\" q:href=\"a.svg\"/>"),
         "reference"},
        {"an external fill", svg("<rect fill=\"url(a.svg#g)\"/>"), "reference"},
        {"a quoted url", svg("<rect fill=\"url('#g')\"/>"), "reference"},
        {"a url spelled by references", svg("<rect fill=\"&#x75;rl(data:x)\"/>"), "reference"},
        {"a url in upper case", svg("<rect fill=\"URL(x.svg)\"/>"), "reference"},
        {"an unclosed url", svg("<rect fill=\"url(#g\"/>"), "reference"},
        {"two elements of one id", svg("<rect id=\"a\"/><rect id=\"a\"/>"), "reference"},
        {"a filter attribute", svg("<rect filter=\"url(#f)\"/>"), "property"},
        {"a mask attribute", svg("<g mask=\"url(#m)\"/>"), "property"},
        {"a marker", svg("<path marker-mid=\"url(#m)\"/>"), "property"},
        {"a filter in a style attribute", svg("<rect style=\"fill:red;FILTER:url(#f)\"/>"), "property"},
        {"a filter behind a comment", svg("<rect style=\"/**/filter:blur(2px)\"/>"), "property"},
        {"a filter in a style sheet", svg("<style>rect{filter:url(#f)}</style>"), "property"},
        {"a filter in a style sheet split by a comment",
         svg("<style>rect{fil<!-- -->ter:url(#f)}</style>"), "property"},
        {"a dash pattern", svg("<path stroke-dasharray=\"0.01\"/>"), "property"},
        {"an at-rule", svg("<style>@import url(a.css);</style>"), "css"},
        {"an at-rule spelled by a reference", svg("<style>&#64;font-face{}</style>"), "css"},
        {"an escape", svg("<style>rect{\\66ilter:url(#f)}</style>"), "css"},
        {"an escape in a style attribute", svg("<rect style=\"\\66ilter:url(#f)\"/>"), "css"},
        {"a url in a style sheet", svg("<style>rect{fill:url(#g)}</style>"), "css"},
        {"a brace in a style attribute", svg("<rect style=\"fill:red}\"/>"), "css"},
        {"an unclosed rule", svg("<style>rect{fill:red</style>"), "css"},
        {"a declaration without a value", svg("<rect style=\"fill\"/>"), "css"},
        {"a use of its own group", svg("<g id=\"g\"><use href=\"#g\"/></g>"), "cycle"},
        {"two uses of each other", svg("<use id=\"a\" href=\"#b\"/><use id=\"b\" href=\"#a\"/>"), "cycle"},
        {"a gradient of itself", svg("<linearGradient id=\"l\" href=\"#l\"/>"), "cycle"},
        {"use fan-out",
         svg("<g id=\"a0\">" + rect + "</g><g id=\"a1\">" + repeat("<use href=\"#a0\"/>", 10) +
             "</g><g id=\"a2\">" + repeat("<use href=\"#a1\"/>", 10) + "</g><g id=\"a3\">" +
             repeat("<use href=\"#a2\"/>", 10) + "</g><g id=\"a4\">" + repeat("<use href=\"#a3\"/>", 10) + "</g>"),
         "too-many-elements"},
        {"a gradient of many stops used twice",
         svg("<linearGradient id=\"l\">" + repeat("<stop/>", 400) + "</linearGradient><rect fill=\"url(#l)\"/>"
             "<rect stroke=\"url(#l)\"/>"),
         "too-many-stops"},
        {"stops through a gradient chain",
         svg("<linearGradient id=\"a\">" + repeat("<stop/>", 300) + "</linearGradient>" +
             "<linearGradient id=\"b\" href=\"#a\"/><rect fill=\"url(#b)\"/><rect fill=\"url(#b)\"/>"),
         "too-many-stops"},
        {"a path used many times",
         svg("<path id=\"p\" d=\"M0 0" + repeat(" L1 1", 2000) + "\"/>" + repeat("<use href=\"#p\"/>", 20)),
         "too-many-path-commands"},
        {"layers", svg(repeat("<rect opacity=\"0.5\"/>", 17)), "too-many-layers"},
        {"layers by blending", svg(repeat("<g style=\"mix-blend-mode:multiply\"/>", 17)), "too-many-layers"},
        {"a style sheet's opacity, which may fall on any element",
         svg("<style>g{opacity:0.5}</style>" + repeat("<rect/>", 16)), "too-many-layers"},
        {"attributes past the budget", svg("<rect" + repeat(" a=\"1\"", 200) + "/>"), "too-many-attributes"},
        {"nesting", svg(repeat("<g>", 100) + repeat("</g>", 100)), "too-deep"},
        {"clip layers through a use",
         svg("<clipPath id=\"c\"><rect/></clipPath><g id=\"g\">" + repeat("<rect clip-path=\"url(#c)\"/>", 6) +
             "</g><use href=\"#g\"/><use href=\"#g\"/>"),
         "too-many-layers"},
        {"a style sheet's clip, which may fall on any element",
         svg("<style>rect{clip-path:inset(1px)}</style>" + repeat("<rect/>", 16)), "too-many-layers"},
        {"a pseudo-class", svg("<style>rect:nth-last-child(n+1){fill:red}</style>"), "selector"},
        {"a sibling combinator", svg("<style>rect + rect{fill:red}</style>"), "selector"},
        {"a general sibling combinator", svg("<style>rect ~ rect{fill:red}</style>"), "selector"},
        {"a pseudo-class after a list", svg("<style>g, rect, :root{fill:red}</style>"), "selector"},
        {"a stroke width relative to the font", svg("<rect stroke-width=\"1em\"/>"), "stroke"},
        {"a stroke width of a function", svg("<rect style=\"stroke-width:calc(1px)\"/>"), "stroke"},
        {"a stroke width that is no length", svg("<style>rect{stroke-width:wide}</style>"), "stroke"},
        {"a non-scaling stroke", svg("<path vector-effect=\"non-scaling-stroke\"/>"), "property"},
        {"an unclosed transform", svg("<g transform=\"scale(2\"/>"), "transform"},
        {"an unknown transform", svg("<g transform=\"perspective(2)\"/>"), "transform"},
        {"a matrix short of numbers", svg("<g transform=\"matrix(1 0 0 1 0)\"/>"), "transform"},
        {"a transform in a style attribute", svg("<g style=\"transform: scale(2, 3\"/>"), "transform"},
        {"a transform in a style sheet", svg("<style>g{transform:scale(2)}</style>"), "css"},
        {"a viewport's size in a style sheet", svg("<style>svg svg{width:6000000px;height:6000000px}</style><svg/>"),
         "css"},
        {"a place in a style sheet", svg("<style>rect{X:5}</style>"), "css"},
        {"a radius in a style sheet", svg("<style>circle{r:1e9}</style>"), "css"},
        {"a centre in a style sheet", svg("<style>* > circle{cy:1e9}</style>"), "css"},
        {"a long selector list over many declarations",
         svg("<style>" + repeat("*,", 199) + "*{" + repeat("fill:red;", 200) + "}</style>" + repeat("<rect/>", 1000)),
         "too-much-css"},
        {"one element given too many declarations",
         svg("<style>" + repeat("*,", 2047) + "*{" + repeat("fill:red;", 513) + "}</style><rect/>"), "too-much-css"},
        {"drawn without antialiasing through a viewport's clip",
         svg("<g shape-rendering=\"crispEdges\"><svg>" + repeat("<rect/>", 17) + "</svg></g>"), "too-many-layers"},
        {"a symbol's clip, any shape drawn without antialiasing",
         svg("<style>g{shape-rendering:optimizeSpeed}</style><symbol id=\"s\">" + repeat("<rect/>", 9) +
             "</symbol><use href=\"#s\"/><use href=\"#s\"/>"),
         "too-many-layers"},
        {"drawn without antialiasing, importantly",
         svg("<svg style=\"shape-rendering: crispEdges !important\">" + repeat("<rect/>", 17) + "</svg>"),
         "too-many-layers"},
        {"a viewport visible in its attribute and clipped by a sheet",
         svg("<style>svg{overflow:hidden}</style><svg overflow=\"visible\" shape-rendering=\"crispEdges\">" +
             repeat("<rect/>", 17) + "</svg>"),
         "too-many-layers"},
        {"a viewBox short of numbers", svg("<svg viewBox=\"0 0 10\"/>"), "view-box"},
    };
    // A failed ASSERT leaves the whole test, not just this row, so the rows after it are not
    // tried. It has to be an ASSERT here because the string comparison that follows needs a reason
    // to compare.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SvgCheck r = check(c.doc);
        EXPECT_EQ(r.admitted, 0);
        ASSERT_NE(r.reason, nullptr);
        // Compares the characters. Comparing the pointers would depend on whether equal literals
        // share one address.
        EXPECT_STREQ(r.reason, c.reason);
    }
}

// The packaged sprites pass, with the figures their budgets were taken
// from (the header's table).
TEST(SvgCheckTest, PackagedSpritesAreAdmitted) {
    struct Case {
        const char* file;
        SvgCost cost;
    };
    // Four of the arguments before the stroke are plain counts of one type, as is the depth, so
    // two swapped figures compile without complaint; coverings comes second, right after elements.
    auto cost = [](uint64_t elements, uint64_t coverings, uint64_t stops, uint64_t path, uint64_t depth,
                   double stroke) {
        // Zeroes the fields that are not set below. The layers comparison in the loop relies on
        // it: neither sprite is expected to need any layer.
        SvgCost c{};
        c.elements = elements;
        c.coverings = coverings;
        c.stops = stops;
        c.path_commands = path;
        c.depth = depth;
        c.stroke_width = stroke;
        return c;
    };
    // These figures are exact, the stroke width to the last bit of the double. Editing a sprite,
    // or changing the order in which scales are multiplied into a width, shows up here even when
    // the drawing stays well within its budgets.
    const Case cases[] = {
        {"hud-chrome.svg", cost(80, 125, 16, 391, 4, 2.1749999999999998)},
        {"hud-digits.svg", cost(196, 228, 0, 2377, 6, 5.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string doc = read_file(std::string(WOLDRUN_SOURCE_DIR) + "/assets/" + c.file);
        ASSERT_FALSE(doc.empty());
        const SvgCheck r = check(doc);
        EXPECT_EQ(r.admitted, 1) << r.reason;
        EXPECT_EQ(r.cost.elements, c.cost.elements);
        EXPECT_EQ(r.cost.stops, c.cost.stops);
        EXPECT_EQ(r.cost.path_commands, c.cost.path_commands);
        EXPECT_EQ(r.cost.layers, c.cost.layers);
        EXPECT_EQ(r.cost.depth, c.cost.depth);
        EXPECT_EQ(r.cost.stroke_width, c.cost.stroke_width);
        EXPECT_EQ(r.cost.coverings, c.cost.coverings);
        // No style sheet in the sprites, so nothing may be charged for matching selectors.
        EXPECT_EQ(r.cost.css_work, 0.0);
    }
}

// Every budget admits a document at it and refuses one just past it.
TEST(SvgCheckTest, BudgetsHoldAtTheirEdge) {
    // A group of 64 elements drawn n times: 1 + 1 + 64 + 65 n elements.
    auto fan = [](int32_t n) {
        // The group is 1 + 63 = 64 elements, and each use adds itself and a copy of the group, 65
        // in all. Going from n to n + 1 therefore steps over the limit by 65 elements, not by one.
        return svg("<defs><g id=\"g\">" + repeat("<rect/>", 63) + "</g></defs>" + repeat("<use href=\"#g\"/>", n));
    };
    // n stops, counted once in the document and once for the one fill.
    auto stops = [](int32_t n) {
        // Each stop counts twice, so half the budget is the largest n admitted and one more goes
        // two stops past it.
        return svg("<linearGradient id=\"l\">" + repeat("<stop/>", n) + "</linearGradient><rect fill=\"url(#l)\"/>");
    };
    // A moveto, linetos and a closepath: n letters and numbers in all.
    auto path = [](int32_t n) {
        // "M0 0" is three tokens and each "h0" two, so a closing "z" is added when n - 3 is odd.
        // For n = 8 that is 3 + 2 * 2 + 1. Needs n of at least 3.
        return svg("<path d=\"M0 0" + repeat("h0", (n - 3) / 2) + ((n - 3) % 2 == 1 ? "z" : "") + "\"/>");
    };
    auto layers = [](int32_t n) { return svg(repeat("<rect opacity=\"0.5\"/>", n)); };
    // The root and n - 1 groups inside one another.
    auto depth = [](int32_t n) { return svg(repeat("<g>", n - 1) + repeat("</g>", n - 1)); };
    // As deep through a chain of uses: each use and its group are two levels.
    auto chain = [](int32_t n) {
        // The first group is empty and every later one holds a single use, so depth grows without
        // the element count running away: with 31 groups the expanded groups sum to 1 + 3 + ... +
        // 61 = 961 elements. Were the groups to branch, the element budget could refuse the
        // document before its depth did.
        std::string body = "<defs><g id=\"u0\"/>";
        for (int32_t i = 1; i < n; ++i) {
            body += "<g id=\"u" + std::to_string(i) + "\"><use href=\"#u" + std::to_string(i - 1) + "\"/></g>";
        }
        return svg(body + "</defs><use href=\"#u" + std::to_string(n - 1) + "\"/>");
    };
    auto rules = [](int32_t n) { return svg("<style>" + repeat("rect{fill:red}", n) + "</style>"); };
    auto attributes = [](int32_t n) {
        std::string tag = "<rect";
        // Names are numbered because XML allows an attribute name only once in a tag, and the
        // document at the limit has to be admitted.
        for (int32_t i = 0; i < n; ++i) tag += " a" + std::to_string(i) + "=\"1\"";
        return svg(tag + "/>");
    };
    struct Case {
        const char* name;
        std::string at;
        std::string past;
        const char* reason;
    };
    // For the depth through uses, 31 groups give 2 * 31 + 1 = 63 levels and 32 give 65. For the
    // style bytes, "r{}" is three and the comment counts as one more, so the padding is the budget
    // less 4; the second document has no comment and its three bytes plus the budget less 2 make
    // one byte too many.
    const Case cases[] = {
        {"elements", fan(62), fan(63), "too-many-elements"},
        {"stops", stops(static_cast<int32_t>(kSvgMaxStops / 2)), stops(static_cast<int32_t>(kSvgMaxStops / 2 + 1)),
         "too-many-stops"},
        {"path", path(static_cast<int32_t>(kSvgMaxPathCommands)), path(static_cast<int32_t>(kSvgMaxPathCommands) + 1),
         "too-many-path-commands"},
        {"layers", layers(static_cast<int32_t>(kSvgMaxLayers)), layers(static_cast<int32_t>(kSvgMaxLayers) + 1),
         "too-many-layers"},
        {"depth", depth(static_cast<int32_t>(kSvgMaxDepth)), depth(static_cast<int32_t>(kSvgMaxDepth) + 1), "too-deep"},
        // n groups each using the one before: 2 n + 1 levels drawn.
        {"depth through uses", chain(31), chain(32), "too-deep"},
        {"style rules", rules(static_cast<int32_t>(kSvgMaxCssRules)), rules(static_cast<int32_t>(kSvgMaxCssRules) + 1),
         "too-many-css-rules"},
        // A comment is read as the one space it stands for.
        {"style bytes", svg("<style>r{}/**/" + std::string(kSvgMaxCssBytes - 4, ' ') + "</style>"),
         svg("<style>r{}" + std::string(kSvgMaxCssBytes - 2, ' ') + "</style>"), "too-much-css"},
        {"attributes", attributes(static_cast<int32_t>(kSvgMaxAttributes)),
         attributes(static_cast<int32_t>(kSvgMaxAttributes) + 1), "too-many-attributes"},
    };
    // Ties the numbers written into fan to the budget: 66 + 65 * 62 = 4,096. If the budget is
    // changed, this stops the test with the sum in view, and the use counts in the elements row
    // must be worked out again.
    ASSERT_EQ(1 + 1 + 64 + 65 * 62, static_cast<int32_t>(kSvgMaxElements));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SvgCheck at = check(c.at);
        EXPECT_EQ(at.admitted, 1) << at.reason;
        const SvgCheck past = check(c.past);
        EXPECT_EQ(past.admitted, 0);
        ASSERT_NE(past.reason, nullptr);
        EXPECT_STREQ(past.reason, c.reason);
    }
}

// Matching is counted before librsvg parses, as it pays for it: every
// selector of a list on every element, each walk up the ancestors, and the
// bytes of every class list and attribute value a test reads. Each case is
// admitted at the budget and refused one selector (or rectangle, or rule)
// past it, by the document check alone.
TEST(SvgCheckTest, SelectorMatchingIsPricedBeforeTheParse) {
    // The prices are doubles, so the budget is converted once and everything below is computed in
    // the same type.
    const double budget = static_cast<double>(kSvgMaxCssMatchWork);
    // The rule has an empty block, so that the cost is that of matching alone and no declarations
    // add to it.
    auto list = [](const std::string& selector, uint64_t n) {
        std::string out;
        for (uint64_t i = 0; i < n; ++i) out += (i > 0 ? "," : "") + selector;
        return "<style>" + out + "{}</style>";
    };
    // 62 groups nested, each with group_attr, around rects rectangles: with
    // the root and the style element, the elements' paths (each element
    // and its ancestors) sum to 3 + (2 + ... + 63) + 64 rects.
    auto nested = [](uint64_t rects, const std::string& group_attr) {
        // The rectangles stand at level 64: the root, 62 groups, then the rectangle. That is as
        // deep as the nesting may go, which makes each walk up the ancestors as long as possible.
        return repeat("<g" + group_attr + ">", 62) + repeat("<rect/>", static_cast<int32_t>(rects)) + repeat("</g>", 62);
    };
    // The groups stand at levels 2 to 63, which sum to 2,015; with 1 for the root and 2 for the
    // style element that is 2,018. Each of the 224 rectangles then has a path of 64.
    const double paths = 2018.0 + 64.0 * 224.0;
    // The most selectors within the budget, each costing per.
    auto most = [&](double per) { return static_cast<uint64_t>(budget / per); };
    // The root's four attributes, its longest value the xlink namespace.
    const double root_value = 4.0 * kSvgCssAttributeLook + 28.0;
    // Class lists of 100 bytes on every group, read by a test on each: the
    // groups stand on the paths of the deeper groups and of every rect.
    const std::string classes = " class=\"" + repeat("a ", 50) + "\"";
    // 1,953 is 1 + 2 + ... + 62, the groups on the path of each group counting itself, and every
    // one of the 136 rectangles has all 62 above it. Each of those places costs the 100 bytes of a
    // class list.
    const double class_reads = 100.0 * (1953.0 + 62.0 * 136.0);
    const double class_paths = 2018.0 + 64.0 * 136.0;
    // Rules of one attribute test over four paths, each of path data of
    // 65,532 bytes (the one value without a length of its own); the rules
    // are at most the rule budget.
    auto values = [](int32_t rules) {
        return svg("<style>" + repeat("[d~=b]{}", rules) + "</style>" +
                   repeat("<path d=\"M0 0" + std::string(65528, ' ') + "\"/>", 4));
    };
    // The six tests are for the root, the style element and the four paths. The root is charged
    // for its own attributes although it has none named d, and the style element has no attributes
    // to read. Each path is charged for one look and the 65,532 bytes of its value.
    const double per_rule = kSvgCssTest * 6.0 + root_value + 4.0 * (kSvgCssAttributeLook + 65532.0);
    // Rectangles of the most attributes an element may have, which an
    // attribute test looks through for a name none has.
    std::string crowded = "<rect";
    for (uint64_t i = 0; i < kSvgMaxAttributes; ++i) crowded += " a" + std::to_string(i) + "=\"1\"";
    crowded += "/>";
    // 514 elements are tested: root, style and 512 rectangles. On a rectangle the charge is a look
    // at every attribute it has, plus the one byte of its longest value, although the name sought
    // is never found.
    const double per_lookup =
        kSvgCssTest * 514.0 + root_value + 512.0 * (kSvgCssAttributeLook * static_cast<double>(kSvgMaxAttributes) + 1.0);
    struct Case {
        const char* name;
        std::string at;
        std::string past;
    };
    // 2,048 is the root, the style element and 2,046 rectangles. A single compound selector has no
    // combinator, so each element costs one test and no walk.
    const uint64_t flat = most(kSvgCssTest * 2048.0);
    const uint64_t walks = most(kSvgCssTest * paths);
    // Three tests for each place on a path: the ancestor tried, and the two child steps that start
    // over from it.
    const uint64_t runs = most(3.0 * kSvgCssTest * paths);
    const uint64_t class_walks = most(kSvgCssTest * class_paths + class_reads);
    const uint64_t rules = most(per_rule);
    const uint64_t lookups = most(per_lookup);
    // A case-insensitive substring test reads the value it tests over as
    // many times as the value it looks for is long: 20 of the longest over
    // rectangles of values as long as they may be.
    const std::string needle = "[k*=" + std::string(kSvgMaxNeedleBytes - 1, 'a') + "b i]";
    const std::string long_k = "<rect k=\"" + std::string(kSvgMaxValueBytes, 'a') + "\"/>";
    const double per_needle = static_cast<double>(kSvgMaxNeedleBytes);
    const double per_substring_rect = 20.0 * (kSvgCssTest + per_needle * (kSvgCssAttributeLook + kSvgMaxValueBytes));
    // The root and the style element are paid for first, by each of the 20 selectors: two tests
    // and the root's value read once for each byte of the text looked for. What remains is divided
    // among the rectangles and rounded down, so one rectangle more goes past the budget.
    const uint64_t substring_rects = static_cast<uint64_t>(
        (budget - 20.0 * (2.0 * kSvgCssTest + per_needle * root_value)) / per_substring_rect);
    const Case cases[] = {
        // Each of the list tried on the root, the style and 2,046 rectangles.
        {"a list tried on every element", svg(list("x", flat) + repeat("<rect/>", 2046)),
         svg(list("x", flat + 1) + repeat("<rect/>", 2046))},
        {"the same list over one rectangle more", svg(list("x", flat) + repeat("<rect/>", 2046)),
         svg(list("x", flat) + repeat("<rect/>", 2047))},
        {"a descendant walk up every ancestor", svg(list("x *", walks) + nested(224, "")),
         svg(list("x *", walks + 1) + nested(224, ""))},
        // Two child combinators walked again from every ancestor tried.
        {"a run of child combinators", svg(list("x > * > * *", runs) + nested(224, "")),
         svg(list("x > * > * *", runs + 1) + nested(224, ""))},
        {"class lists read up the walk", svg(list(".b *", class_walks) + nested(136, classes)),
         svg(list(".b *", class_walks + 1) + nested(136, classes))},
        {"long attribute values", values(static_cast<int32_t>(rules)), values(static_cast<int32_t>(rules) + 1)},
        {"attributes looked through",
         svg(list("[zz]", lookups) + repeat(crowded, 512)), svg(list("[zz]", lookups + 1) + repeat(crowded, 512))},
        {"case-insensitive substrings",
         svg(list(needle, 20) + repeat(long_k, static_cast<int32_t>(substring_rects))),
         svg(list(needle, 20) + repeat(long_k, static_cast<int32_t>(substring_rects) + 1))},
    };
    // Checks the derivation against known numbers. If a price or the budget changes, it fails
    // here, where the cause is plain, before the table runs.
    ASSERT_EQ(flat, 4096u);
    // One rule more is 256, and that document must be refused for its matching cost. Were the
    // count to grow past the rule budget, it would be refused with another word.
    ASSERT_EQ(rules, 255u);
    // With no rectangle at all the substring case would still run but would price almost nothing.
    ASSERT_GT(substring_rects, 0u);
    // The same tests without the flag, or of another operator, read each
    // value once.
    for (const char* const plain : {"[k*=ab]", "[k^=ab i]", "[k~=ab I]"}) {
        // These run over one rectangle more than the case-insensitive form may have, so the same
        // document with that form is refused. Staying below an eighth of the budget shows that the
        // multiplied price belongs to the substring operator and its flag together, not to either
        // by itself.
        SCOPED_TRACE(plain);
        const SvgCheck r =
            check(svg(list(std::string(plain), 20) + repeat(long_k, static_cast<int32_t>(substring_rects) + 1)));
        EXPECT_EQ(r.admitted, 1) << (r.reason != nullptr ? r.reason : "");
        EXPECT_LT(r.cost.css_work, budget / 8.0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SvgCheck at = check(c.at);
        EXPECT_EQ(at.admitted, 1) << (at.reason != nullptr ? at.reason : "");
        EXPECT_LE(at.cost.css_work, budget);
        // The lower bound keeps the formulas above honest. A check that charged noticeably less
        // than they say would still admit the document, but its cost would fall under 98 percent
        // of the budget.
        EXPECT_GT(at.cost.css_work, budget * 0.98);
        const SvgCheck past = check(c.past);
        EXPECT_EQ(past.admitted, 0);
        ASSERT_NE(past.reason, nullptr);
        EXPECT_STREQ(past.reason, "too-much-css");
    }
}

// Every string librsvg keeps, copies into every element or compares on
// every test is held to its length, the longest admitted and one byte
// more refused with its word; path data and point lists are not.
TEST(SvgCheckTest, StringsAreHeldToTheirLengths) {
    const std::string rect = "<rect width=\"1\" height=\"1\"/>";
    const auto a = [](uint64_t n) { return std::string(n, 'a'); };
    // Namespaces besides the two the root declares.
    const auto namespaces = [](uint64_t n) {
        std::string out;
        for (uint64_t i = 0; i < n; ++i) out += " xmlns:n" + std::to_string(i) + "=\"urn:" + std::to_string(i) + '"';
        return out;
    };
    struct Case {
        const char* name;
        // A function rather than two ready strings, so that one expression gives both lengths and
        // they cannot drift apart. The lambdas hold references to the locals above, which outlive
        // the table.
        std::function<std::string(uint64_t)> doc;  // built at the cap and past it
        uint64_t cap;
        const char* word;
    };
    // Some rows show what the length is taken of. The decoded value is five bytes of source for
    // each letter, yet only the letter counts. Spaces around a declaration's value or around a
    // selector do not count, nor does the fallback colour after a paint's id. The whole style
    // attribute is built from ten-byte declarations and padded with spaces, so no single
    // declaration is long and only the total can be refused.
    const Case cases[] = {
        {"an attribute's value", [&](uint64_t n) { return svg("<rect a=\"" + a(n) + "\"/>"); }, kSvgMaxValueBytes,
         "long-value"},
        {"an inherited font family",
         [&](uint64_t n) { return svg("<g font-family=\"" + a(n) + "\">" + rect + "</g>"); }, kSvgMaxValueBytes,
         "long-value"},
        {"a value decoded", [&](uint64_t n) { return svg("<rect a=\"" + repeat("&#97;", static_cast<int32_t>(n)) + "\"/>"); },
         kSvgMaxValueBytes, "long-value"},
        {"a declaration in a style attribute",
         [&](uint64_t n) { return svg("<rect style=\"fill:#000; font-family: " + a(n) + " \"/>"); }, kSvgMaxValueBytes,
         "long-value"},
        {"a declaration in a style sheet",
         [&](uint64_t n) { return svg("<style>rect{font-family:" + a(n) + "}</style>" + rect); }, kSvgMaxValueBytes,
         "long-value"},
        {"a style attribute whole",
         [&](uint64_t n) { return svg("<rect style=\"" + repeat("fill:#000;", static_cast<int32_t>(n / 10)) + std::string(n % 10, ' ') + "\"/>"); },
         kSvgMaxStyleBytes, "long-style"},
        {"an id", [&](uint64_t n) { return svg("<rect id=\"" + a(n) + "\"/>"); }, kSvgMaxIdBytes, "long-id"},
        {"the id an href names", [&](uint64_t n) { return svg("<use href=\"#" + a(n) + "\"/>"); }, kSvgMaxIdBytes,
         "long-id"},
        {"the id a paint names, with its fallback",
         [&](uint64_t n) { return svg("<rect fill=\"url(#" + a(n) + ") #555\"/>"); }, kSvgMaxIdBytes, "long-id"},
        {"a class list", [&](uint64_t n) { return svg("<rect class=\"" + a(n) + "\"/>"); }, kSvgMaxClassBytes,
         "long-class"},
        {"a language tag", [&](uint64_t n) { return svg("<g xml:lang=\"" + a(n) + "\">" + rect + "</g>"); },
         kSvgMaxLanguageBytes, "long-language"},
        {"a namespace URI",
         [&](uint64_t n) { return svg("<g xmlns:p=\"" + a(n) + "\" p:a=\"1\">" + rect + "</g>"); },
         kSvgMaxNamespaceBytes, "long-namespace"},
        {"an attribute's name", [&](uint64_t n) { return svg("<rect " + a(n) + "=\"1\"/>"); },
         kSvgMaxNameBytes, "long-name"},
        {"the namespaces declared",
         [&](uint64_t n) { return svg("<g" + namespaces(n - 2) + ">" + rect + "</g>"); }, kSvgMaxNamespaces,
         "too-many-namespaces"},
        {"a selector",
         [&](uint64_t n) { return svg("<style>rect,  " + a(n) + " ,x{}</style>" + rect); },
         kSvgMaxSelectorBytes, "long-selector"},
        {"the value an attribute test compares",
         [&](uint64_t n) { return svg("<style>[k*=" + a(n) + " i]{}</style>" + rect); }, kSvgMaxNeedleBytes,
         "long-selector"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SvgCheck at = check(c.doc(c.cap));
        EXPECT_EQ(at.admitted, 1) << (at.reason != nullptr ? at.reason : "");
        const SvgCheck past = check(c.doc(c.cap + 1));
        EXPECT_EQ(past.admitted, 0);
        // An empty string stands in for a missing reason, so the row fails without ending the test
        // and the remaining rows still run.
        EXPECT_STREQ(past.reason != nullptr ? past.reason : "", c.word);
    }
    // Path data and point lists are as long as the drawing they are.
    const std::string spaces(16 * kSvgMaxValueBytes, ' ');
    const SvgCheck paths = check(svg("<path d=\"M0 0" + spaces + "h1\"/><polygon points=\"0 0" + spaces + "1 1\"/>"));
    EXPECT_EQ(paths.admitted, 1) << (paths.reason != nullptr ? paths.reason : "");
}

// Style sheets as drawing programs export them (rules of a class, a type
// or an id, with their declarations, and descendant and child
// combinators) cost a sprite little of the matching budget, and parse the
// same as before.
TEST(SvgCheckTest, OrdinaryStyleSheetsAreFarInsideTheMatchingBudget) {
    std::string sheet = "<style>";
    for (int32_t i = 0; i < 60; ++i) {
        // Adding 100,000 keeps every number at six digits, so each one reads as a full hexadecimal
        // colour.
        sheet += ".cls-" + std::to_string(i) + "{fill:#" + std::to_string(100000 + i) + ";stroke:#231f20;"
                 "stroke-width:0.5px;fill-opacity:0.8}";
    }
    sheet += "g > path.cls-1, #layer_1 .cls-2, svg g rect{stroke-linejoin:round}</style>";
    std::string body;
    for (int32_t g = 0; g < 10; ++g) {
        body += "<g id=\"layer_" + std::to_string(g) + "\" class=\"group\"><g>";
        for (int32_t p = 0; p < 40; ++p) {
            // Ten groups of 40 give 400 paths, and the remainder by 60 spreads them over all the
            // class rules, so every class in the sheet is in use. With the 20 groups, the root and
            // the style element, 422 elements are tried.
            body += "<path class=\"cls-" + std::to_string((g * 40 + p) % 60) + " shape\" d=\"M0 0h10v10h-10z\"/>";
        }
        body += "</g></g>";
    }
    const SvgCheck r = check(svg(sheet + body));
    EXPECT_EQ(r.admitted, 1) << (r.reason != nullptr ? r.reason : "");
    // Without this, a check that skipped the sheet and charged nothing would pass the upper bound
    // below.
    EXPECT_GT(r.cost.css_work, 0.0);
    EXPECT_LT(r.cost.css_work, static_cast<double>(kSvgMaxCssMatchWork) / 50.0);
}

// The widest stroke is bounded in the root's units through every scale
// above it, whichever way its width, stroke and scales are given.
TEST(SvgCheckTest, StrokesAreBoundedThroughEveryScale) {
    const std::string red = "stroke=\"red\" ";
    // sqrt((300^2 + 400^2) / 2), the diagonal percentages are of.
    const double diagonal = std::sqrt(300.0 * 300.0 / 2.0 + 400.0 * 400.0 / 2.0);
    struct Case {
        const char* name;
        std::string doc;
        double width;
    };
    // The figure is an upper bound, not the width drawn. Scales multiply by their larger side: 2 *
    // 3 * 5 = 30 for the nested transforms, and 20 by 30 doubled gives 60 for the placed symbol.
    // The matrix stretches by 4 at most but is expected to give 5, the root of 16 + 9. A width of
    // 7 set on the group counts although the rectangle sets its own of 1. Half an inch is 48
    // units, at 96 to the inch.
    const Case cases[] = {
        {"no stroke", svg("<rect stroke-width=\"1e9\" transform=\"scale(1e9)\"/>"), 0.0},
        {"the initial width", svg("<rect " + red + "/>"), 1.0},
        {"through transforms", svg("<g transform=\"scale(3)\"><rect " + red + "stroke-width=\"2\" "
                                   "transform=\"scale(0.5, 5)\"/></g>"), 30.0},
        {"a matrix", svg("<rect " + red + "transform=\"matrix(0 4 3 0 9 9)\"/>"), 5.0},
        {"a style's transform and width", svg("<path style=\"stroke:red;stroke-width:4px;transform:scale(2)\"/>"), 8.0},
        {"inherited from a group", svg("<g stroke=\"red\" stroke-width=\"5\"><line/></g>"), 5.0},
        {"the widest given on the way", svg("<g stroke-width=\"7\"><rect " + red + "stroke-width=\"1\"/></g>"), 7.0},
        {"in inches", svg("<rect " + red + "stroke-width=\"0.5in\"/>"), 48.0},
        {"from a style sheet", svg("<style>rect{stroke:red;stroke-width:9}</style><rect/>"), 9.0},
        {"a percentage of the root's viewBox",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 300 400\"><rect " + red +
             "stroke-width=\"10%\"/></svg>",
         0.1 * diagonal},
        {"a nested viewport",
         svg("<svg width=\"100\" height=\"50\" viewBox=\"0 0 1 1\"><rect " + red + "/></svg>"), 100.0},
        {"a nested viewport as wide as the root's",
         svg("<svg viewBox=\"0 0 2 2\"><rect " + red + "/></svg>"), 4.0},
        {"a symbol placed by a use",
         svg("<symbol id=\"s\" viewBox=\"0 0 1 1\"><rect " + red + "/></symbol>"
             "<use href=\"#s\" width=\"20\" height=\"30\" transform=\"scale(2)\"/>"),
         60.0},
        {"a symbol sized by a use without a size",
         svg("<symbol id=\"s\" viewBox=\"0 0 1 1\"><rect " + red + "/></symbol><use href=\"#s\"/>"), 8.0},
        {"a use's transform over what it draws",
         svg("<defs><rect id=\"r\" " + red + "/></defs><use href=\"#r\" transform=\"scale(6)\"/>"), 6.0},
        {"a clip path is never stroked",
         svg("<clipPath id=\"c\"><rect " + red + "stroke-width=\"1e9\"/></clipPath><rect clip-path=\"url(#c)\"/>"),
         0.0},
        {"past a double", svg("<rect " + red + "stroke-width=\"1e400\"/>"), HUGE_VAL},
        {"a skew of a right angle", svg("<rect " + red + "transform=\"skewX(90)\"/>"), HUGE_VAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SvgCheck r = check(c.doc);
        // Even an infinite width is admitted at this stage, because there is no raster yet to hold
        // it against; the figure is only reported.
        ASSERT_EQ(r.admitted, 1) << r.reason;
        // An exact comparison, which also works for infinity, where a tolerance would not.
        EXPECT_EQ(r.cost.stroke_width, c.width);
    }
}

// A stroke may be as wide as the raster's diagonal; the raster's scale
// over the picture and its viewBox count.
TEST(SvgCheckTest, TheRasteriserRefusesAStrokeWiderThanItsRaster) {
    // A path of no length with round caps draws a dot as wide as its stroke, so the stroke width
    // alone decides how much is covered.
    auto dot = [](const char* view_box, const char* width) {
        return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"") + view_box +
               "><path d=\"M4 4h0\" stroke=\"red\" stroke-linecap=\"round\" stroke-width=\"" + width +
               "\"/></svg>";
    };
    struct Case {
        const char* name;
        std::string doc;
        int32_t size;
        const char* refused;
    };
    // The diagonal of an 8 by 8 raster is about 11.31, which separates 11.3 from 11.4. At 16 by 16
    // the picture is scaled by 2, giving 22.8 against 22.63. With a viewBox of one unit the scale
    // is 8, so 1.4 becomes 11.2 and 1.5 becomes 12. The last row is refused before any raster is
    // considered and must bring back the check's own word.
    const Case cases[] = {
        {"within the diagonal", dot("", "11.3"), 8, nullptr},
        {"past it", dot("", "11.4"), 8, "wide-stroke"},
        {"drawn twice the size", dot("", "11.4"), 16, "wide-stroke"},
        {"a viewBox of one unit", dot(" viewBox=\"0 0 1 1\"", "1.4"), 8, nullptr},
        {"past it in a viewBox", dot(" viewBox=\"0 0 1 1\"", "1.5"), 8, "wide-stroke"},
        {"refused by the check", dot("", "1em"), 8, "stroke"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t* pixels = nullptr;
        // Starts as a word that no case expects, so the null expected after a success proves that
        // the call cleared it.
        const char* refused = "unset";
        const int32_t ok = svg_rasterize_checked(reinterpret_cast<const uint8_t*>(c.doc.data()), c.doc.size(),
                                                 c.size, c.size, &pixels, &refused);
        EXPECT_EQ(ok, c.refused == nullptr ? 1 : 0);
        if (c.refused == nullptr) {
            EXPECT_EQ(refused, nullptr);
        } else {
            ASSERT_NE(refused, nullptr);
            EXPECT_STREQ(refused, c.refused);
        }
        // The caller owns the pixels. After a refusal the pointer is expected to be still null,
        // and free does nothing with that.
        free(pixels);
    }
}

// Drawn on 1600 x 720, the check counts what cairo pays: each pair a
// document just within a budget and one just past it.
TEST(SvgCheckTest, TheDrawnCheckCountsWhatCairoPays) {
    // The viewBox is the same as the size, so at scale 1 a user unit is one pixel and the numbers
    // in the shapes below can be read as pixels.
    auto raster = [](const std::string& body) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1600\" height=\"720\" viewBox=\"0 0 1600 720\">" +
               body + "</svg>";
    };
    // A star of n points: every line crosses the raster and most others.
    auto star = [&](int32_t n) {
        std::string points;
        for (int32_t i = 0; i < n; ++i) {
            // The points alternate between the left and right edges, so every side spans the full
            // width. 7 has no factor in common with 720, so the heights run through all 720 values
            // before one comes again.
            points += std::to_string(i % 2 == 0 ? 0 : 1600) + " " + std::to_string((i * 7) % 720) + " ";
        }
        return raster("<polygon points=\"" + points + "\"/>");
    };
    // n curves whose control points stray far from their chords.
    auto curves = [&](int32_t n) {
        // Each curve ends only 10 units from where it began while its control points lie 2,000
        // away, so it takes many short lines to follow. That is how as few as seven curves can
        // pass a budget of lines.
        return raster("<path d=\"M0 0" + repeat(" c 2000 2000 -2000 2000 10 0", n) + "\"/>");
    };
    auto painted = [&](int32_t n) {
        return raster("<linearGradient id=\"l\"><stop/><stop offset=\"1\"/></linearGradient><g fill=\"url(#l)\">" +
                      repeat("<rect width=\"1600\" height=\"720\"/>", n) + "</g>");
    };
    auto clipped = [&](int32_t n) {
        return raster("<clipPath id=\"c\"><rect width=\"800\" height=\"720\"/></clipPath><g clip-path=\"url(#c)\">" +
                      repeat("<rect width=\"1600\" height=\"720\"/>", n) + "</g>");
    };
    auto matched = [&](int32_t rules) {
        // There is no group in the document, so the rule applies to nothing and only the matching
        // is paid for. With the root and the style element, 131 rules meet 2,002 elements, 262,262
        // pairs, against 128,128 for 64 rules.
        return raster("<style>" + repeat("g rect{fill:red}", rules) + "</style>" + repeat("<rect/>", 2000));
    };
    auto dot = [&](const char* width, const char* scale) {
        return raster(std::string("<g transform=\"scale(") + scale + ")\"><path d=\"M1 1h0\" stroke=\"red\" " +
                      "stroke-linecap=\"round\" stroke-width=\"" + width + "\"/></g>");
    };
    struct Case {
        const char* name;
        std::string at;
        std::string past;
        const char* reason;
    };
    // The diagonal here is about 1,754.5, so a width of 17 at scale 100 passes with 1,700 and 18
    // fails with 1,800. The far rectangle lands at 600,000 + 2 * 300,000 = 1,200,000. The
    // polylines stay far nearer than the 300,000 that a single shape is allowed, and are refused
    // for many lines from a distance. A miter may be as long as the width times its limit: 1,000
    // units in the first document, 10,000,000 in the second.
    const Case cases[] = {
        {"crossing lines", star(1500), star(2500), "too-many-lines"},
        {"curves cut into lines", curves(5), curves(7), "too-many-lines"},
        {"a stroke through a scale", dot("17", "100"), dot("18", "100"), "wide-stroke"},
        {"coordinates", raster("<rect x=\"300000\" width=\"1\" height=\"1\"/>"),
         raster("<g transform=\"translate(600000) scale(2)\"><rect x=\"300000\" width=\"1\" height=\"1\"/></g>"),
         "far-coordinates"},
        {"many lines from far off", raster("<polyline points=\"0 0" + repeat(" 5000 5000 0 0", 40) + "\"/>"),
         raster("<polyline points=\"0 0" + repeat(" 8000 8000 0 0", 40) + "\"/>"), "far-coordinates"},
        {"a miter's reach", raster("<path d=\"M0 0L800 360\" stroke=\"red\" stroke-width=\"10\" "
                                   "stroke-miterlimit=\"100\"/>"),
         raster("<path d=\"M0 0L800 360\" stroke=\"red\" stroke-width=\"10\" stroke-miterlimit=\"1e6\"/>"),
         "far-coordinates"},
        // Within one budget alone, and within their sum with what the
        // shapes cost besides.
        {"a gradient on a group", painted(55), painted(57), "too-many-stops"},
        {"a clip over a group", clipped(700), clipped(1100), "too-much-clipping"},
        {"rules matched against elements", matched(64), matched(131), "too-much-css"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The arguments after the document are the scale of the raster over the picture and then
        // the raster's own width and height; at scale 1 they agree with the size the document
        // declares.
        const SvgCheck at = gfx_svg_check_drawn(reinterpret_cast<const uint8_t*>(c.at.data()), c.at.size(), 1.0, 1600, 720);
        EXPECT_EQ(at.admitted, 1) << at.reason;
        const SvgCheck past =
            gfx_svg_check_drawn(reinterpret_cast<const uint8_t*>(c.past.data()), c.past.size(), 1.0, 1600, 720);
        EXPECT_EQ(past.admitted, 0);
        ASSERT_NE(past.reason, nullptr);
        EXPECT_STREQ(past.reason, c.reason);
    }
}

// A shape filled and stroked is drawn twice, and a paint blended over the
// raster costs about twice one laid on it: each element drawn covers the
// raster once, and a fill or a stroke past its element's one covering
// counts once more, twice when its paint or opacity may be translucent.
TEST(SvgCheckTest, EachPaintCoversTheRasterAsDrawn) {
    auto raster = [](const std::string& body) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1600\" height=\"720\" viewBox=\"0 0 1600 720\">" +
               body + "</svg>";
    };
    const std::string full = "<rect width=\"1600\" height=\"720\"/>";
    // n rectangles in a group that paints them; with the root and the
    // group, n + 2 elements.
    auto painted = [&](const std::string& paint, int32_t n) {
        return raster("<g " + paint + ">" + repeat(full, n) + "</g>");
    };
    struct Case {
        const char* name;
        std::string doc;
        uint64_t coverings;
    };
    // A rectangle costs 1 for itself, 1 more when it is both filled and stroked, and 1 more again
    // for each of the two that may be translucent. Both at half opacity is 4 each, 500 * 4 + 2 =
    // 2,002. The style sheet's stroke opacity gives an opaque fill and a translucent stroke, 3
    // each, and with three other elements 1,503. A transparent fill is priced as a translucent
    // one, though it leaves no mark.
    const Case cases[] = {
        {"filled", painted("fill=\"#804020\"", 500), 502},
        {"filled and stroked", painted("stroke=\"#204080\"", 500), 1002},
        {"stroked alone", painted("fill=\"none\" stroke=\"#204080\"", 500), 502},
        {"filled at half opacity", painted("fill-opacity=\"0.5\"", 500), 1002},
        {"filled at a whole opacity", painted("fill-opacity=\"100%\"", 500), 502},
        {"stroked alone at half opacity", painted("fill=\"none\" stroke=\"#000\" stroke-opacity=\".5\"", 500), 1002},
        {"both at half opacity", painted("fill-opacity=\"0.5\" stroke=\"#000\" stroke-opacity=\"0.5\"", 500), 2002},
        {"a named colour", painted("fill=\"Red\"", 500), 502},
        {"rgb of three", painted("fill=\"rgb(1, 2, 3)\"", 500), 502},
        {"rgba", painted("fill=\"rgba(0,0,0,0.5)\"", 500), 1002},
        {"rgb with an alpha", painted("fill=\"rgb(1 2 3 / 50%)\"", 500), 1002},
        {"hex with an alpha", painted("fill=\"#0008\"", 500), 1002},
        {"transparent", painted("style=\"fill: transparent\"", 500), 1002},
        {"currentColor of an opaque colour", painted("color=\"#123456\" fill=\"currentColor\"", 500), 502},
        {"currentColor of a translucent colour", painted("color=\"#12345678\" fill=\"currentColor\"", 500), 1002},
        {"an opacity taken back", raster("<g fill-opacity=\"0.5\"><g fill-opacity=\"1\">" + repeat(full, 500) +
                                         "</g></g>"),
         503},
        // The root, the style element, the group and the rectangles.
        {"a style sheet's stroke opacity",
         raster("<style>rect{stroke-opacity:0.5}</style><g stroke=\"#000\">" + repeat(full, 500) + "</g>"), 1503},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SvgCheck r = gfx_svg_check_drawn(reinterpret_cast<const uint8_t*>(c.doc.data()), c.doc.size(), 1.0, 1600, 720);
        EXPECT_EQ(r.admitted, 1) << (r.reason != nullptr ? r.reason : "");
        EXPECT_EQ(r.cost.coverings, c.coverings);
    }
    // 1,024 rectangles at half opacity filled and stroked: 4,098 coverings,
    // where 1,023 with the root and the group are 4,094.
    const std::string at = painted("fill-opacity=\"0.5\" stroke=\"#000\" stroke-opacity=\"0.5\"", 1023);
    const std::string past = painted("fill-opacity=\"0.5\" stroke=\"#000\" stroke-opacity=\"0.5\"", 1024);
    // Asked of the document alone, with no raster size, so this holds whatever size the picture is
    // later drawn at.
    EXPECT_EQ(check(at).admitted, 1);
    const SvgCheck refused = check(past);
    EXPECT_EQ(refused.admitted, 0);
    ASSERT_NE(refused.reason, nullptr);
    // The document has only 1,026 elements. Coverings are refused with the same word as elements,
    // so the word does not tell which of the two counts was exceeded.
    EXPECT_STREQ(refused.reason, "too-many-elements");
}

// The rasteriser asks the check itself, so no caller reaches librsvg with
// what it refuses.
TEST(SvgCheckTest, TheRasteriserRefusesWhatTheCheckRefuses) {
    const std::string good = svg("<rect width=\"8\" height=\"8\" fill=\"#ff0000\"/>");
    // The same rectangle with a text element added. There is still something to draw, so a failure
    // can come only from the refusal and not from an empty picture.
    const std::string bad = svg("<rect width=\"8\" height=\"8\" fill=\"#ff0000\"/><text>x</text>");
    for (const std::string* doc : {&good, &bad}) {
        uint8_t* pixels = nullptr;
        int32_t w = 0;
        int32_t h = 0;
        const int32_t ok = svg_rasterize_data(reinterpret_cast<const uint8_t*>(doc->data()), doc->size(), 8, 8,
                                              &pixels, &w, &h);
        // Comparing addresses tells which of the two documents this is; svg_rasterize_data is
        // given no place to put a reason, so only its result is tested.
        EXPECT_EQ(ok, doc == &good ? 1 : 0);
        free(pixels);
    }
}

// What costs the raster's area is budgeted at 1600 x 720: on a larger
// raster fewer layers, gradient paints, clips and elements are admitted,
// and the same document is refused there with the word of its budget.
TEST(SvgCheckTest, BudgetsOfTheRastersAreaShrinkOnALargerRaster) {
    auto raster = [](const std::string& body) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1600\" height=\"720\" viewBox=\"0 0 1600 720\">" +
               body + "</svg>";
    };
    const std::string full = "<rect width=\"1600\" height=\"720\"/>";
    // The groups are nested, not side by side, so n layers are open at once around a single
    // rectangle.
    auto layers = [&](int32_t n) { return raster(repeat("<g opacity=\"0.9\">", n) + full + repeat("</g>", n)); };
    auto painted = [&](int32_t n) {
        return raster("<linearGradient id=\"l\"><stop/><stop offset=\"1\"/></linearGradient><g fill=\"url(#l)\">" +
                      repeat(full, n) + "</g>");
    };
    auto clipped = [&](int32_t n) {
        return raster("<clipPath id=\"c\"><rect width=\"800\" height=\"720\"/></clipPath><g clip-path=\"url(#c)\">" +
                      repeat(full, n) + "</g>");
    };
    auto shapes = [&](int32_t n) { return raster(repeat(full, n)); };
    struct Case {
        const char* name;
        std::string doc;
        double scale;       // of the raster over 1600 x 720
        const char* reason;  // null: admitted
    };
    // 6100 x 2745 is the largest raster the game bakes a sprite at, about
    // 14.5 times 1600 x 720's area; 3200 x 1440 is four times it.
    const Case cases[] = {
        {"layers", layers(12), 1.0, nullptr},
        {"layers on the largest raster", layers(12), 6100.0 / 1600.0, "too-many-layers"},
        {"a layer on the largest raster", layers(1), 6100.0 / 1600.0, nullptr},
        {"gradient paints", painted(40), 1.0, nullptr},
        {"gradient paints on four times the area", painted(40), 2.0, "too-many-stops"},
        {"fewer gradient paints on four times the area", painted(10), 2.0, nullptr},
        {"a clip", clipped(600), 1.0, nullptr},
        {"a clip on four times the area", clipped(600), 2.0, "too-much-clipping"},
        {"shapes", shapes(2000), 1.0, nullptr},
        {"shapes on four times the area", shapes(2000), 2.0, "too-many-elements"},
        {"fewer shapes on four times the area", shapes(500), 2.0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SvgCheck r = gfx_svg_check_drawn(reinterpret_cast<const uint8_t*>(c.doc.data()), c.doc.size(), c.scale,
                                               static_cast<int32_t>(1600 * c.scale), static_cast<int32_t>(720 * c.scale));
        EXPECT_EQ(r.admitted, c.reason == nullptr ? 1 : 0) << (r.reason != nullptr ? r.reason : "");
        if (c.reason != nullptr) {
            ASSERT_NE(r.reason, nullptr);
            EXPECT_STREQ(r.reason, c.reason);
        }
    }
}

// Budgets each within their bound may still together spend more than one
// budget's worth: a document of two parts each admitted alone, at about
// two thirds of its budget, is refused whole; the packaged sprites spend
// under half of it at every raster the game bakes them at (up to the
// largest window's 3.8 times) and are admitted to 6 times.
TEST(SvgCheckTest, WhatTheBudgetsCostTogetherIsBounded) {
    auto raster = [](const std::string& body) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1600\" height=\"720\" viewBox=\"0 0 1600 720\">" +
               body + "</svg>";
    };
    const std::string full = "<rect width=\"1600\" height=\"720\"/>";
    // 36 gradient paints, where the drawn test above admits 55 and refuses 57. The 500 clipped
    // rectangles below stand likewise under the 700 it admits, so neither part is near a refusal
    // of its own.
    const std::string painted = "<linearGradient id=\"l\"><stop/><stop offset=\"1\"/></linearGradient>"
                                "<g fill=\"url(#l)\">" + repeat(full, 36) + "</g>";
    const std::string clipped = "<clipPath id=\"c\"><rect width=\"800\" height=\"720\"/></clipPath>"
                                "<g clip-path=\"url(#c)\">" + repeat(full, 500) + "</g>";
    auto drawn = [](const std::string& doc, double scale, int32_t w, int32_t h) {
        // The cast truncates, so a sprite's raster may be a fraction of a pixel short of its
        // scaled size: a height of 92 at 3.8125 is 350.75 and becomes 350.
        return gfx_svg_check_drawn(reinterpret_cast<const uint8_t*>(doc.data()), doc.size(), scale,
                                   static_cast<int32_t>(w * scale), static_cast<int32_t>(h * scale));
    };
    for (const std::string* part : {&painted, &clipped}) {
        const SvgCheck r = drawn(raster(*part), 1.0, 1600, 720);
        EXPECT_EQ(r.admitted, 1) << r.reason;
        // Both parts have to be past one half for their sum to pass the whole. If a price changes
        // and one of them drops below, the combined document would no longer be sure to be
        // refused.
        EXPECT_GT(r.cost.share, 0.5);
    }
    // The two parts use different ids, l and c, so they can be joined in one document; a repeated
    // id would be refused as a reference before any cost was weighed.
    const SvgCheck both = drawn(raster(painted + clipped), 1.0, 1600, 720);
    EXPECT_EQ(both.admitted, 0);
    ASSERT_NE(both.reason, nullptr);
    // The word for the total, distinct from those of the single budgets, shows that neither the
    // gradient nor the clip budget was what refused it.
    EXPECT_STREQ(both.reason, "too-costly");

    struct Sprite {
        const char* file;
        int32_t width;  // logical
        int32_t height;
    };
    for (const Sprite& s : {Sprite{"hud-chrome.svg", 1600, 92}, Sprite{"hud-digits.svg", 220, 72}}) {
        const std::string doc = read_file(std::string(WOLDRUN_SOURCE_DIR) + "/assets/" + s.file);
        ASSERT_FALSE(doc.empty());
        // 6100 / 1600 is the scale of the largest raster a sprite is baked at. 6.0 lies beyond it
        // and is there to show room to spare.
        for (const double scale : {1.0, 2.0, 6100.0 / 1600.0, 6.0}) {
            SCOPED_TRACE(std::string(s.file) + " at " + std::to_string(scale));
            const SvgCheck r = drawn(doc, scale, s.width, s.height);
            EXPECT_EQ(r.admitted, 1) << r.reason;
            // Separates the scales really used, the largest being 3.8125, from the last one, which
            // need only be admitted and may spend more than half.
            if (scale < 4.0) {
                EXPECT_LT(r.cost.share, 0.5);
            }
        }
    }
}

}  // namespace
