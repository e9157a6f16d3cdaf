// The UTF-8 rules of the host, in one place: what is a well-formed sequence
// (no overlong forms, surrogates or code points above U+10FFFF), used to
// refuse label texts and to count the characters of a text.
#pragma once

#include <cstdint>

// Length (1 to 4) of the well-formed sequence at bytes[0] within available
// bytes, or 0 when none starts there.
int32_t utf8_sequence_length(const uint8_t* bytes, int64_t available);
// 1 when the span is well-formed UTF-8 (NUL passes), else 0.
int32_t utf8_is_valid(const uint8_t* bytes, int32_t length);
// Characters of a NUL-terminated text: every well-formed UTF-8 sequence is one
// character, every other byte one by itself; saturates at INT32_MAX.
int32_t utf8_char_count(const char* text);
