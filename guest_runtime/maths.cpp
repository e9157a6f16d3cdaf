// Every float routine below is written one rounded operation per statement,
// in the order the results depend on. Keep it that way: reassociating,
// fusing or "simplifying" any line changes bits, and changed bits break
// replays recorded by every earlier build. Compilers may fuse a multiply
// and a later add even across statements when allowed to, hence
// -ffp-contract=off for this file; the unit tests hold inputs on which a
// fused result differs, so a build that loses the flag fails them.
#include "guest_runtime/maths.h"

#include <bit>

namespace {

// The slope of the arctangent fit's correction term, 15.606 rounded to f32.
constexpr float kAtanFitSlope = 15.606f;
static_assert(std::bit_cast<uint32_t>(kAtanFitSlope) == 0x4179b22du);

// The fit itself, valid for 0 <= a <= 1: a * (45 + 15.606 * (1 - a)).
float atan_fit_degrees(float a) {
    const float u = 1.0f - a;
    const float v = kAtanFitSlope * u;
    const float w = 45.0f + v;
    return a * w;
}

}  // namespace

float distance_squared(float x1, float y1, float x2, float y2) {
    const float dx = x1 - x2;
    const float dy = y1 - y2;
    const float xx = dx * dx;
    const float yy = dy * dy;
    return xx + yy;
}

namespace {

typedef float Lanes __attribute__((vector_size(16)));
typedef int32_t LaneMask __attribute__((vector_size(16)));

// Four sqrt_newton chains in one set of registers.
inline Lanes sqrt_newton_lanes(Lanes x) {
    const Lanes zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const Lanes one = {1.0f, 1.0f, 1.0f, 1.0f};
    const Lanes half = {0.5f, 0.5f, 0.5f, 0.5f};
    const LaneMask positive = x > zero;  // false for NaN, as in the scalar test
    Lanes s = x < one ? one : x;
    // Lanes that answer 0 divide 1 by 1 meanwhile, so they raise nothing.
    const Lanes num = positive ? x : one;
    s = positive ? s : one;
    for (int step = 0; step < 7; ++step) {
        const Lanes q = num / s;
        const Lanes sum = s + q;
        s = sum * half;
    }
    return positive ? s : zero;
}

}  // namespace

void sqrt_newton_n(float* values, int32_t n) {
    int32_t k = 0;
    for (; k + 8 <= n; k += 8) {
        Lanes a;
        Lanes b;
        __builtin_memcpy(&a, values + k, sizeof a);
        __builtin_memcpy(&b, values + k + 4, sizeof b);
        a = sqrt_newton_lanes(a);
        b = sqrt_newton_lanes(b);
        __builtin_memcpy(values + k, &a, sizeof a);
        __builtin_memcpy(values + k + 4, &b, sizeof b);
    }
    for (; k + 4 <= n; k += 4) {
        Lanes a;
        __builtin_memcpy(&a, values + k, sizeof a);
        a = sqrt_newton_lanes(a);
        __builtin_memcpy(values + k, &a, sizeof a);
    }
    for (; k < n; ++k) values[k] = sqrt_newton(values[k]);
}

// For a > 1 the fit is used on the reciprocal: atan(a) = 90 - atan(1/a).
// For every non-NaN a > 1 the rounded reciprocal is <= 1, so one level of
// that identity always lands in the fit and this equals the recursive
// definition. A NaN a fails `a <= 1` forever; written recursively it would
// never return. Here it takes the same single step, 90 - fit(1/NaN), and
// NaN propagates through that arithmetic to the result.
float atan_ratio_degrees(float a) {
    if (a <= 1.0f) return atan_fit_degrees(a);
    const float r = 1.0f / a;
    return 90.0f - atan_fit_degrees(r);
}

float heading_degrees(float vx, float vy, float previous) {
    const float vxx = vx * vx;
    const float vyy = vy * vy;
    const float speed_squared = vxx + vyy;
    if (speed_squared < kHeadingMinSpeedSquared) return previous;

    const float ax = abs_f32(vx);
    const float ay = abs_f32(vy);
    // Axis-aligned velocities are answered exactly rather than through the
    // fit, and the zero component would otherwise divide by zero.
    if (ax == 0.0f) return vy < 0.0f ? 0.0f : 180.0f;
    if (ay == 0.0f) return vx < 0.0f ? 270.0f : 90.0f;

    const float a = atan_ratio_degrees(ay / ax);
    if (vx > 0.0f && vy < 0.0f) return 90.0f - a;
    if (vx > 0.0f && vy > 0.0f) return 90.0f + a;
    if (vx < 0.0f && vy > 0.0f) return 270.0f - a;
    // Up-left quadrant (and NaN components). A nearly vertical velocity has
    // a = 90 and would read 360; headings stay in [0, 360).
    const float h = 270.0f + a;
    if (h >= 360.0f) return h - 360.0f;
    return h;
}

// A linear congruential step, folded into 997 buckets. `%` truncates toward
// zero, so a wrapped negative r leaves a negative remainder; its magnitude
// (at most 996, so negating cannot overflow) picks the bucket, and
// 996 / 498 - 1 = 1 closes the range at both ends.
float hash_noise(int32_t n) {
    const int32_t mixed = wrap_add_i32(wrap_mul_i32(n, 1103515245), 12345);
    const int32_t remainder = mixed % 997;
    const int32_t bucket = remainder < 0 ? -remainder : remainder;
    const float scaled = static_cast<float>(bucket) / 498.0f;
    return scaled - 1.0f;
}
