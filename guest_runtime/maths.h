// The game module's numeric primitives. Besides plain f32 arithmetic these
// are the only maths the simulation uses, and the replay verifier compares
// state hashes tick by tick, so every routine here is a fixed sequence of
// individually rounded f32 (or wrapping i32) operations. No platform maths
// library may stand in for any of them: a libm that is one ulp "better" on
// one machine is a desync on the next.
//
// Build requirements: -ffp-contract=off (a fused multiply-add rounds once
// where we round twice) and never -ffast-math. The multi-operation float
// routines live in maths.cpp so that only that file's flags decide their
// results, whatever the flags of the file that calls them; sqrt_newton is
// the exception, inline below, as no step of it can be contracted.
#pragma once

#include <cfloat>
#include <cstdint>

// f32 expressions must be evaluated in f32 itself, not in a wider format
// (x87 extended precision would round differently from SSE or NEON).
static_assert(FLT_EVAL_METHOD == 0, "f32 arithmetic must not be carried out in wider precision");

// --- Wrapping i32 arithmetic -------------------------------------------
// Two's-complement wrap-around, done in uint32_t where it is defined.

constexpr int32_t wrap_add_i32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

constexpr int32_t wrap_sub_i32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

constexpr int32_t wrap_mul_i32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// --- f32 to i32 ----------------------------------------------------------

// Truncates toward zero exactly like a C cast wherever the cast is defined;
// elsewhere saturates instead of invoking undefined behaviour: NaN gives 0,
// values at or above 2^31 give INT32_MAX, values below -2^31 (the next f32
// down is -2147483904) give INT32_MIN.
constexpr int32_t f32_to_i32_sat(float x) {
    if (x != x) return 0;
    if (x >= 2147483648.0f) return INT32_MAX;
    if (x < -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(x);
}

// --- Comparisons ----------------------------------------------------------
// Each is a single comparison, so the operand order below is the whole
// contract: it fixes which argument wins a tie (including -0 against +0) and
// what a NaN does, and both show up in state hashes.

// lo when lo > x, else hi when x > hi, else x; a NaN x comes back unchanged.
constexpr float clamp_f32(float x, float lo, float hi) {
    if (lo > x) return lo;
    if (x > hi) return hi;
    return x;
}

constexpr int32_t clamp_i32(int32_t x, int32_t lo, int32_t hi) {
    if (x < lo) return lo;
    if (x > hi) return hi;
    return x;
}

// a when b > a, else b: b wins ties and NaN comparisons.
constexpr float min_f32(float a, float b) {
    return b > a ? a : b;
}

// a when a > b, else b: b wins ties and NaN comparisons.
constexpr float max_f32(float a, float b) {
    return a > b ? a : b;
}

constexpr int32_t min_i32(int32_t a, int32_t b) {
    return a < b ? a : b;
}

constexpr int32_t max_i32(int32_t a, int32_t b) {
    return a > b ? a : b;
}

// 0 - x for negative x, else x: -0 and NaN pass through unchanged.
constexpr float abs_f32(float x) {
    return x < 0.0f ? 0.0f - x : x;
}

// --- Geometry and noise (maths.cpp) ---------------------------------------

// dx*dx + dy*dy with dx = x1 - x2, dy = y1 - y2; both products rounded
// before the sum.
float distance_squared(float x1, float y1, float x2, float y2);

// Square root by exactly seven Newton steps; 0 for x <= 0 and for NaN.
// A fixed seven steps, no convergence test and no early exit: the iteration
// count is part of the result. Starting from x itself (or 1 below 1) means
// values far from 1 have not converged after seven steps (19600 gives about
// 193.6, not 140). Simulation tuning was done against these values, so this
// must never be swapped for a library or hardware sqrt, which would be both
// "more correct" and a different game. Inline because the simulation calls
// it in its innermost loops; each step is one division, one addition and one
// multiplication by a half, none of which can fuse or round differently
// wherever it is compiled.
inline float sqrt_newton(float x) {
    if (!(x > 0.0f)) return 0.0f;  // also catches NaN
    float s = x < 1.0f ? 1.0f : x;
    for (int step = 0; step < 7; ++step) {
        const float q = x / s;
        const float sum = s + q;
        s = sum * 0.5f;
    }
    return s;
}

// Below this squared speed (a speed of 0.05) a velocity is too slow to have
// a meaningful direction: headings and facings keep their previous value.
constexpr float kHeadingMinSpeedSquared = 0.0025f;

// sqrt_newton of n independent values at once, in place: each values[k]
// becomes sqrt_newton(values[k]), bit for bit. The seven dependent divisions of one root leave the divider
// idle most of the time; eight roots side by side keep it busy. Each lane is
// divided, added and halved exactly as the single root is (IEEE division is
// correctly rounded lane by lane).
void sqrt_newton_n(float* values, int32_t n);

// The lanes that sqrt_newton_n and the world's lane-parallel searches run
// on: `portable`, the 4-lane vectors every target has (plain code where it
// has none), or `wide`, 8 lanes where the processor has AVX2. Each lane does
// exactly the operations of the scalar code, so both give the same bits; the
// choice is a matter of speed only, made once at start-up for the widest the
// processor has. Not game state: nothing the game stores depends on it.
enum class MathsLanes { portable, wide };

// True when this processor can run `lanes` (portable always).
bool maths_lanes_available(MathsLanes lanes);

// The lanes in use.
MathsLanes maths_lanes();

// Uses `lanes` from now on when the processor can run them (tests compare the
// two; the benchmarks time them); returns the lanes in use afterwards.
MathsLanes maths_select_lanes(MathsLanes lanes);

// Compass heading in degrees of the velocity (vx, vy): 0 up (-y), 90 right
// (+x), 180 down, 270 left, in [0, 360). Velocities too slow to have a
// direction keep the previous heading.
float heading_degrees(float vx, float vy, float previous);

// Arctangent in degrees of a ratio a >= 0, by a rational fit. A NaN ratio
// gives NaN.
float atan_ratio_degrees(float a);

// Maps any i32 to a pseudo-random f32 in [-1, 1].
float hash_noise(int32_t n);

// --- Integer helpers -----------------------------------------------------

// Digits of a score-sized number: 5 above 9999, 4 from 1000, 3 from 100,
// 2 above 9, else 1 (also for every negative n).
constexpr int32_t decimal_digit_count(int32_t n) {
    if (n > 9999) return 5;
    if (n >= 1000) return 4;
    if (n >= 100) return 3;
    if (n > 9) return 2;
    return 1;
}

// 10^(d-1) for the digit counts decimal_digit_count gives, 1 for any other d.
constexpr int32_t power_of_ten(int32_t d) {
    switch (d) {
    case 2: return 10;
    case 3: return 100;
    case 4: return 1000;
    case 5: return 10000;
    default: return 1;
    }
}

// The low 8 bits of n.
constexpr uint8_t to_u8(int32_t n) {
    return static_cast<uint8_t>(static_cast<uint32_t>(n) & 0xFFu);
}
