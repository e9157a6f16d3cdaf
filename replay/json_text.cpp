/*
 * Scans the text once from left to right, sorting its bytes into strings, numbers, whitespace and
 * the rest, and returns at the first token it refuses. Strings are consumed whole, so digits and
 * colons inside them are not taken for tokens. Nesting, commas and literal names are not examined,
 * which is why the text must have been through the parser first. Nothing is allocated or changed.
 */
#include "replay/json_text.h"

#include <cstdint>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// The bytes cJSON takes into a number before strtod reads it.
bool is_number_byte(char c) { return is_digit(c) || c == '+' || c == '-' || c == 'e' || c == 'E' || c == '.'; }

// A real end is at most the text's length, so this value cannot be mistaken for one.
constexpr uint64_t kNotANumber = UINT64_MAX;

// The end of the number at i by JSON's grammar
// (-? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?), or kNotANumber
// when the bytes there do not follow it.
uint64_t json_number_end(const char* t, uint64_t i, uint64_t n) {
    if (i < n && t[i] == '-') ++i;
    // A leading zero is the whole integer part. For 03 the end returned lies before the 3, and the
    // caller refuses the number because a number byte follows.
    if (i < n && t[i] == '0') {
        ++i;
    } else if (i < n && t[i] >= '1' && t[i] <= '9') {
        while (i < n && is_digit(t[i])) ++i;
    } else {
        return kNotANumber;
    }
    if (i < n && t[i] == '.') {
        const uint64_t digits = ++i;
        while (i < n && is_digit(t[i])) ++i;
        if (i == digits) return kNotANumber;
    }
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        const uint64_t digits = i;
        while (i < n && is_digit(t[i])) ++i;
        if (i == digits) return kNotANumber;
    }
    return i;
}

}  // namespace

JsonTextCheck replay_json_check_text(const char* t, uint64_t n) {
    if (n >= 3 && static_cast<unsigned char>(t[0]) == 0xef && static_cast<unsigned char>(t[1]) == 0xbb &&
        static_cast<unsigned char>(t[2]) == 0xbf) {
        return {JsonTextFault::byte_order_mark, 0, 0};
    }
    uint64_t i = 0;
    while (i < n) {
        const char c = t[i];
        if (c == '"') {
            const uint64_t open = i++;
            bool nul = false;
            while (i < n && t[i] != '"') {
                if (static_cast<unsigned char>(t[i]) < 0x20) return {JsonTextFault::control, i, 0};
                if (t[i] != '\\') {
                    ++i;
                    continue;
                }
                // cJSON refuses an unknown escape letter, but reads a \u
                // without four hexadecimal digits as U+0000.
                if (i + 1 < n && t[i + 1] == 'u') {
                    // The fourth digit sits at i + 5, so that index must lie inside the text
                    // before the digits are read.
                    if (i + 5 >= n || !is_hex(t[i + 2]) || !is_hex(t[i + 3]) || !is_hex(t[i + 4]) ||
                        !is_hex(t[i + 5])) {
                        return {JsonTextFault::escape, i, 0};
                    }
                    // Only remembered here: whether the string is a key shows after its closing
                    // quote.
                    nul = nul || (t[i + 2] == '0' && t[i + 3] == '0' && t[i + 4] == '0' && t[i + 5] == '0');
                    i += 6;
                } else {
                    // Taking both bytes keeps an escaped quote from ending the string.
                    i += 2;
                }
            }
            // The two-byte step can pass the end by one; clamping keeps close within the text.
            if (i > n) i = n;
            const uint64_t close = i++;
            if (nul) {
                uint64_t k = i;
                while (k < n && is_whitespace(t[k])) ++k;
                const bool key = k < n && t[k] == ':';
                return {key ? JsonTextFault::key_nul : JsonTextFault::text_nul, open, close - open - 1};
            }
        } else if (c == '-' || is_digit(c)) {
            const uint64_t end = json_number_end(t, i, n);
            // cJSON read every number byte that follows; JSON's grammar must
            // have taken them all.
            if (end == kNotANumber || (end < n && is_number_byte(t[end]))) {
                return {JsonTextFault::number, i, 0};
            }
            i = end;
        } else if (is_whitespace(c)) {
            ++i;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            return {JsonTextFault::whitespace, i, 0};
        } else {
            ++i;
        }
    }
    return {JsonTextFault::none, 0, 0};
}
