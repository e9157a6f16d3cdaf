// What an element's attributes and a style sheet's declarations say, each
// property checked and its part in the element's cost and drawing kept in
// the scan: presentation attributes, style attributes, <style> text.
#pragma once

#include <cstdint>
#include <string_view>

#include "gfx/svg/svg_scan.h"

// One attribute of element node as written in the document, its value raw
// (references not yet decoded). Every attribute of every element comes
// through here and is decoded into scan->value first: the one place that
// sees every attribute's name and decoded value (ids, classes, namespace
// declarations, styles, references and presentation attributes alike).
const char* svg_check_attribute(SvgScan* scan, int32_t node, std::string_view name, std::string_view raw);

// A style sheet: rules of a selector and a block of declarations.
const char* svg_check_style_sheet(SvgScan* scan, std::string_view sheet);
