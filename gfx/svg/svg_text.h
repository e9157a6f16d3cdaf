// Text as the SVG sprite check reads it: the bytes checked as the UTF-8
// XML takes, text and attribute values with their references decoded, and
// the small comparisons every part of the check makes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

inline bool svg_is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline char svg_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view svg_trim(std::string_view s);

// Whether name is one of names, ignoring ASCII case.
bool svg_is_any_of(std::string_view name, std::initializer_list<const char*> names);

// UTF-8 as XML 1.0 takes it: well-formed sequences, no overlong forms or
// surrogates, and of the C0 controls only tab, newline and return.
bool svg_is_xml_text(const uint8_t* s, uint64_t n);

// Text or an attribute value with its references replaced, appended to out
// (null: only checked). Only the five predefined entities and numeric
// character references exist here: any other name would come from a
// declaration, and declarations are refused with the internal subset.
const char* svg_decode(std::string_view s, std::string* out);
