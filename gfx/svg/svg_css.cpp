// The style sheet's matching work as librsvg 2.54 pays for it (its
// selectors crate, matching right to left without a bloom filter).
//
// A descendant combinator tries each ancestor in turn and, on the first
// whose compound matches, goes on up from there; if what is left of the
// selector fails everywhere above, the whole selector fails at once. So a
// selector of descendant combinators looks at each ancestor once. A run of
// child combinators to the left of a descendant one is walked again from
// every ancestor the descendant walk tries (it fails back to that walk),
// so such a selector looks at each ancestor once more for every child
// combinator in its longest run. A selector of child combinators alone
// looks at one element for each compound.
#include "gfx/svg/svg_css.h"

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_ident(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// One selector as it is read, left to right.
struct Selector {
    uint32_t compounds;
    bool descendant;          // some combinator is a descendant one
    uint32_t child_run;       // child combinators since the last descendant one
    uint32_t longest_run;
    char pending;             // the combinator before the next compound: ' ', '>' or none
    bool in_compound;
    bool naming;              // within a type, class or id name
    // The compound being read, and the most any compound holds.
    uint32_t simple;
    uint32_t classes;
    uint32_t attributes;
    uint32_t most_simple;
    uint32_t most_classes;
    uint32_t most_attributes;
};

uint32_t most(uint32_t a, uint32_t b) { return a > b ? a : b; }

void start_compound(Selector* s) {
    if (s->in_compound) return;
    if (s->compounds > 0) {
        if (s->pending == '>') {
            s->longest_run = most(s->longest_run, ++s->child_run);
        } else {
            s->descendant = true;
            s->child_run = 0;
        }
    }
    s->pending = 0;
    ++s->compounds;
    s->in_compound = true;
    s->simple = s->classes = s->attributes = 0;
}

void end_compound(Selector* s, char combinator) {
    s->naming = false;
    if (s->in_compound) {
        s->most_simple = most(s->most_simple, s->simple);
        s->most_classes = most(s->most_classes, s->classes);
        s->most_attributes = most(s->most_attributes, s->attributes);
        s->in_compound = false;
    }
    // A child combinator wins over the spaces around it.
    if (s->compounds > 0 && (combinator == '>' || s->pending == 0)) s->pending = combinator;
}

// Every element the selector may look at costs it its largest compound,
// once for each time the walk may look at it.
void end_selector(Selector* s, SvgCssSelectors* into) {
    end_compound(s, 0);
    if (s->compounds > 0) {
        const uint32_t reach = s->descendant ? kSvgCssMaxReach : s->compounds < kSvgCssMaxReach ? s->compounds
                                                                                                 : kSvgCssMaxReach;
        const double looks = s->descendant ? 1.0 + static_cast<double>(s->longest_run) : 1.0;
        const double extra = s->most_simple > 1 ? static_cast<double>(s->most_simple - 1) : 0.0;
        into->tests[reach] += looks * (kSvgCssTest + kSvgCssSimple * extra);
        into->class_reads[reach] += looks * static_cast<double>(s->most_classes);
        into->attribute_reads[reach] += looks * static_cast<double>(s->most_attributes);
        ++into->count;
    }
    *s = Selector{};
}

}  // namespace

const char* svg_css_plain(std::string_view css, std::string* out) {
    out->clear();
    size_t i = 0;
    while (i < css.size()) {
        const char c = css[i];
        if (c == '\\' || c == '"' || c == '\'' || c == '@') return "css";
        if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
            const size_t end = css.find("*/", i + 2);
            if (end == std::string_view::npos) return "css";
            out->push_back(' ');
            i = end + 2;
            continue;
        }
        out->push_back(c);
        ++i;
    }
    return nullptr;
}

// A pseudo-class such as :nth-last-child walks an element's siblings for
// every element, and sibling combinators walk them again: neither is
// admitted. The markup delimiters CSS allows around a style element's text
// may stand between rules; here they count as the spaces they stand in.
const char* svg_css_selectors(std::string_view text, SvgCssSelectors* into) {
    Selector s{};
    bool in_brackets = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_brackets) {
            if (c == ']') in_brackets = false;
            if (c == '[' || c == '(' || c == ')' || c == ':' || c == '{') return "selector";
            continue;
        }
        if (text.substr(i, 4) == "<!--") {
            end_compound(&s, ' ');
            i += 3;
            continue;
        }
        if (text.substr(i, 3) == "-->") {
            end_compound(&s, ' ');
            i += 2;
            continue;
        }
        if (c == '[') {
            in_brackets = true;
            start_compound(&s);
            s.naming = false;
            ++s.simple;
            ++s.attributes;
        } else if (c == '.' || c == '#') {
            start_compound(&s);
            s.naming = true;
            ++s.simple;
            s.classes += c == '.' ? 1 : 0;
        } else if (c == '*') {
            start_compound(&s);
            s.naming = false;
            ++s.simple;
        } else if (is_ident(c)) {
            start_compound(&s);
            if (!s.naming) ++s.simple;  // a type
            s.naming = true;
        } else if (is_space(c) || c == '>') {
            end_compound(&s, c == '>' ? '>' : ' ');
        } else if (c == ',') {
            end_selector(&s, into);
        } else {
            return "selector";
        }
    }
    if (in_brackets) return "selector";
    end_selector(&s, into);
    return nullptr;
}

double svg_css_match_work(const SvgCssSelectors& selectors, const std::vector<SvgCssElement>& elements) {
    if (selectors.count == 0) return 0.0;
    // What the elements at each distance above an element cost a test,
    // summed over every element: the walks of all elements at once.
    double looked[kSvgCssMaxReach] = {};
    double classes[kSvgCssMaxReach] = {};
    double values[kSvgCssMaxReach] = {};
    for (size_t e = 0; e < elements.size(); ++e) {
        int32_t a = static_cast<int32_t>(e);
        for (uint32_t up = 0; a >= 0 && up < kSvgCssMaxReach; ++up) {
            const SvgCssElement& el = elements[static_cast<size_t>(a)];
            looked[up] += 1.0;
            classes[up] += static_cast<double>(el.class_bytes);
            values[up] += kSvgCssAttributeLook * static_cast<double>(el.attributes) + static_cast<double>(el.largest_value);
            // Parents come first; anything else ends the walk.
            a = el.parent < a ? el.parent : -1;
        }
    }
    double work = 0.0;
    double reached = 0.0;
    double class_bytes = 0.0;
    double value_bytes = 0.0;
    for (uint32_t r = 1; r <= kSvgCssMaxReach; ++r) {
        reached += looked[r - 1];
        class_bytes += classes[r - 1];
        value_bytes += values[r - 1];
        work += selectors.tests[r] * reached + selectors.class_reads[r] * class_bytes +
                selectors.attribute_reads[r] * value_bytes;
    }
    return work;
}
