#include "host/base/utf8.h"

namespace {

bool in_range(uint8_t b, uint8_t lo, uint8_t hi) { return b >= lo && b <= hi; }

}  // namespace

int32_t utf8_sequence_length(const uint8_t* bytes, int64_t available) {
    if (available < 1) return 0;
    const uint8_t b0 = bytes[0];
    if (b0 < 0x80) return 1;
    int32_t extra = 0;
    uint8_t lo = 0x80;  // bounds of the second byte; they exclude the
    uint8_t hi = 0xBF;  // overlong forms, surrogates and > U+10FFFF
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (extra > available - 1) return 0;
    // Checked in order, so on a NUL-terminated text the NUL stops the
    // reading: it is never a continuation byte.
    if (!in_range(bytes[1], lo, hi)) return 0;
    for (int32_t k = 2; k <= extra; ++k) {
        if (!in_range(bytes[k], 0x80, 0xBF)) return 0;
    }
    return 1 + extra;
}

int32_t utf8_is_valid(const uint8_t* bytes, int32_t length) {
    if (length < 0 || (length > 0 && bytes == nullptr)) return 0;
    int32_t i = 0;
    while (i < length) {
        const int32_t n = utf8_sequence_length(bytes + i, length - i);
        if (n == 0) return 0;
        i += n;
    }
    return 1;
}

int32_t utf8_char_count(const char* text) {
    if (text == nullptr) return 0;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    int32_t count = 0;
    while (*p != 0) {
        // The text's end is its NUL, which no sequence reads past.
        const int32_t n = utf8_sequence_length(p, INT64_MAX);
        p += n == 0 ? 1 : n;
        if (count < INT32_MAX) ++count;
    }
    return count;
}
