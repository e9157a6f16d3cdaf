// What a sprite's style sheets cost librsvg to match, counted before it
// parses them. librsvg 2.54 matches every selector of every rule against
// every element of the document while it parses, whatever the rule's
// block holds, right to left: the rightmost compound on the element, then
// each combinator's walk up its ancestors. Each compound tried on an
// element is a test; a class test splits the whole class list it reads and
// an attribute test looks through the element's attributes and reads the
// value it finds. The check counts each selector's tests on every element
// up the longest walk it may take, weighted as librsvg pays for them, from
// two passes: the sheets' selectors (what each may cost an element and its
// ancestors) and the document's elements (how much each walk reaches).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/svg/svg_budgets.h"

// The units of matching work, as measured on librsvg 2.54 over documents
// of up to 4,000 elements 63 deep: one is a byte of a class list or
// attribute value read, 3 to 12.5 ns (a list of one-letter classes, split
// and compared a class at a time; the dearer on a loaded machine).
// A compound tried on an element: 20-45 ns for a type on an ancestor,
// 53 ns for one the element fails, 87 ns for each step of a chain of
// universal selectors.
constexpr double kSvgCssTest = 8.0;
// Each simple selector of a compound past its first, tried in turn.
constexpr double kSvgCssSimple = 2.0;
// Each attribute an attribute test looks through for its name: 17-47 ns
// (1,000 tests over 1,000 elements of 120 attributes take 5.7 s).
constexpr double kSvgCssAttributeLook = 4.0;

// The elements a selector's walk may look at: an element and its
// ancestors, at most the nesting the check admits.
constexpr uint32_t kSvgCssMaxReach = static_cast<uint32_t>(kSvgMaxDepth) + 1;

// What every selector of the sheets costs, gathered by how far up an
// element's ancestors its walk may reach: a selector of compounds and
// child combinators alone looks at one element a compound, one with a
// descendant combinator at every ancestor. At each reach, in units of
// matching work: the tests each element it looks at costs, and how many
// class lists and attribute values each of those tests may read.
struct SvgCssSelectors {
    double tests[kSvgCssMaxReach + 1];
    double class_reads[kSvgCssMaxReach + 1];
    double attribute_reads[kSvgCssMaxReach + 1];
    uint64_t count;  // selectors, as the cascade counts them
};

// One element as a selector's tests read it.
struct SvgCssElement {
    int32_t parent;          // -1 for the root; before the element in document order
    uint32_t attributes;     // that an attribute test looks through
    uint64_t class_bytes;    // of its class list, decoded
    uint64_t largest_value;  // bytes of its longest attribute value, decoded
};

// CSS with its comments replaced by a space, as the tokenizer reads them,
// into *out; null when it may be read so, else the word of its refusal.
// Escapes, quotes and at-rules are refused before anything is read: each
// can make a name or a value other than what its bytes spell.
const char* svg_css_plain(std::string_view css, std::string* out);

// The selector list of one rule checked and its cost added to *into; null
// when admitted. Only selectors matched in time linear in the document
// are: types, classes, ids, the universal selector, attribute tests, and
// descendant and child combinators.
const char* svg_css_selectors(std::string_view text, SvgCssSelectors* into);

// The matching work of the selectors over the document's elements (in
// document order, each after its parent), in the units of
// kSvgMaxCssMatchWork.
double svg_css_match_work(const SvgCssSelectors& selectors, const std::vector<SvgCssElement>& elements);
