// The lexical rules of JSON text (RFC 8259) that cJSON does not hold a
// replay file to: cJSON skips a byte-order mark, takes every byte up to
// 0x20 for whitespace, reads any run of number characters through strtod
// (03, 1., -01), takes raw control bytes into strings, reads a \u without
// four hexadecimal digits as U+0000 and cuts a string at that NUL, so
// "tick\u0000junk" would compare equal to the key "tick". One pass over the bytes that cJSON
// parsed, after it, finds the first such token; the tree is still cJSON's.
#pragma once

#include <cstdint>

enum class JsonTextFault : int32_t {
    none = 0,
    byte_order_mark,  // EF BB BF before the value
    whitespace,       // a byte outside strings that cJSON skipped but JSON does not allow
    number,           // a number outside JSON's grammar
    control,          // a raw control byte (below 0x20) inside a string
    escape,           // a \u escape without four hexadecimal digits
    key_nul,          // an object key holding \u0000
    text_nul,         // another string holding \u0000
};

struct JsonTextCheck {
    JsonTextFault fault;
    uint64_t offset;  // of the offending byte, or of the string's opening quote
    uint64_t length;  // of the string between its quotes (key_nul and text_nul)
};

// Checks the text (length bytes) that cJSON has parsed as one value; the
// first fault in byte order, or JsonTextFault::none.
JsonTextCheck replay_json_check_text(const char* text, uint64_t length);
