// The lengths of the strings a sprite hands librsvg, each held to its cap
// (gfx/svg/svg_budgets.h): what librsvg copies into every element or
// compares on every test is then bounded by the counts the budgets bound.
#pragma once

#include <string_view>

// An attribute as written (name, its prefix included) with its value
// decoded: null when within the caps, else the word of its refusal
// (long-name, long-namespace, long-id, long-class, long-language,
// long-style, long-value).
const char* svg_attribute_lengths(std::string_view name, std::string_view value);

// One declaration's value, from a style attribute or a style sheet: null
// when within its cap, else long-value.
const char* svg_declaration_length(std::string_view value);

// Whether an attribute declares a namespace (xmlns or xmlns:prefix).
bool svg_declares_namespace(std::string_view name);
