// Which cap an attribute falls under is told by its local name, as the
// check reads every attribute: a prefix may be bound to any namespace,
// xlink's or SVG's own included. A reference (href, url(#id)) is held to
// the id's cap where the id is taken (svg_add_ref), after its value's.
#include "gfx/svg/svg_lengths.h"

#include "gfx/svg/svg_budgets.h"
#include "gfx/svg/svg_text.h"

bool svg_declares_namespace(std::string_view name) { return name == "xmlns" || name.substr(0, 6) == "xmlns:"; }

const char* svg_attribute_lengths(std::string_view name, std::string_view value) {
    if (name.size() > kSvgMaxNameBytes) return "long-name";
    if (svg_declares_namespace(name)) return value.size() > kSvgMaxNamespaceBytes ? "long-namespace" : nullptr;
    const size_t colon = name.rfind(':');
    const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
    // Path data and point lists are read once, as the path budget counts
    // them: their length is what a drawing is made of.
    if (local == "d" || local == "points") return nullptr;
    if (local == "id") return value.size() > kSvgMaxIdBytes ? "long-id" : nullptr;
    if (local == "class") return value.size() > kSvgMaxClassBytes ? "long-class" : nullptr;
    if (local == "lang") return value.size() > kSvgMaxLanguageBytes ? "long-language" : nullptr;
    if (local == "style") return value.size() > kSvgMaxStyleBytes ? "long-style" : nullptr;
    return value.size() > kSvgMaxValueBytes ? "long-value" : nullptr;
}

const char* svg_declaration_length(std::string_view value) {
    return svg_trim(value).size() > kSvgMaxValueBytes ? "long-value" : nullptr;
}
