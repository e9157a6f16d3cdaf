/*
 * Turns environment text into integers and switches. Both integer readers share one strict decimal
 * parser, but one clamps an out-of-range value and the other refuses it.
 */
#include "gfx/admission/env_integer.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/base/log.h"

int32_t gfx_decimal_text(const char* text, int64_t* out) {
    if (text == nullptr) return 0;
    const char* c = text;
    const bool negative = *c == '-';
    if (*c == '+' || *c == '-') ++c;
    // Rejects empty text and a lone sign, which would otherwise skip the loop and pass as 0.
    if (*c == '\0') return 0;
    // Accumulated towards the sign, so that the most negative value is
    // reached exactly; past the range it stays at the end it passed.
    int64_t v = 0;
    for (; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return 0;
        const int64_t digit = *c - '0';
        if (negative) {
            v = v < (INT64_MIN + digit) / 10 ? INT64_MIN : v * 10 - digit;
        } else {
            // At v = 922337203685477580, digit 7 still fits exactly, while digit 8 lowers the
            // limit to 922337203685477579 and saturates.
            v = v > (INT64_MAX - digit) / 10 ? INT64_MAX : v * 10 + digit;
        }
    }
    *out = v;
    return 1;
}

int64_t gfx_env_integer(const char* name, int64_t fallback, int64_t min, int64_t max) {
    const char* const value = getenv(name);
    if (value == nullptr || value[0] == '\0') return fallback;
    int64_t parsed = 0;
    if (!gfx_decimal_text(value, &parsed)) {
        log_info("%s: invalid integer '%s'; using %d", name, value, static_cast<int>(fallback));
        return fallback;
    }
    // Overlong digits arrive saturated, so they meet this check instead of counting as invalid;
    // fallback is returned without it.
    if (parsed < min || parsed > max) {
        const int64_t clamped = parsed < min ? min : max;
        log_info("%s: clamping %lld to %d", name, static_cast<long long>(parsed), static_cast<int>(clamped));
        return clamped;
    }
    return parsed;
}

int32_t gfx_env_positive_int(const char* value, int32_t* out) {
    int64_t v = 0;
    if (!gfx_decimal_text(value, &v) || v < 1 || v > INT32_MAX) return 0;
    *out = static_cast<int32_t>(v);
    return 1;
}

// Null gives 0, but empty text and "00" give 1, since the text is compared, not parsed.
int32_t gfx_env_not_zero(const char* value) { return value != nullptr && strcmp(value, "0") != 0; }
