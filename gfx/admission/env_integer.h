// Whole numbers and switches read from the environment, by one rule: the
// whole text a base-10 integer, with an optional sign and nothing around
// it. A leaf: it reads the environment and the log, nothing of graphics.
#pragma once

#include <cstdint>

// 1 when the whole of text is a base-10 integer with an optional sign, its
// value in *out (saturated to the 64-bit range); 0 for null, empty or any
// other text.
int32_t gfx_decimal_text(const char* text, int64_t* out);

// A decimal integer over the whole of environment variable `name`, clamped
// to min..max, with the invalid and clamping log lines; `fallback` when
// unset, empty or invalid.
int64_t gfx_env_integer(const char* name, int64_t fallback, int64_t min, int64_t max);

// The whole text a base-10 integer of at least 1 (and at most INT32_MAX):
// 1 and the value in *out, else 0.
int32_t gfx_env_positive_int(const char* value, int32_t* out);

// Set and any value other than the one-character text "0".
int32_t gfx_env_not_zero(const char* value);
