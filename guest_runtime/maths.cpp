// Every float routine below is written one rounded operation per statement,
// in the order the results depend on. Keep it that way: reassociating,
// fusing or "simplifying" any line changes bits, and changed bits break
// replays recorded by every earlier build. Compilers may fuse a multiply
// and a later add even across statements when allowed to, hence
// -ffp-contract=off for this file; the unit tests hold inputs on which a
// fused result differs, so a build that loses the flag fails them.
#include "guest_runtime/maths.h"

#include <bit>

#include "guest_runtime/lane_root.h"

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

// Lane vectors of W floats and their masks; the same code serves 4 lanes
// (SSE2, NEON or plain code) and 8 (AVX2).
template <int W>
struct LaneTypes {
    typedef float Lanes __attribute__((vector_size(4 * W)));
    typedef int32_t Mask __attribute__((vector_size(4 * W)));
};

// W sqrt_newton chains in one set of registers, in place.
template <int W>
[[gnu::always_inline]] inline void sqrt_newton_lanes(typename LaneTypes<W>::Lanes& x) {
    sqrt_newton_in_lanes(x);
}

// Two chains of W lanes side by side keep the divider busy; then one, then
// the scalar root for the tail.
template <int W>
[[gnu::always_inline]] inline void sqrt_newton_run(float* values, int32_t n) {
    typedef typename LaneTypes<W>::Lanes Lanes;
    int32_t k = 0;
    for (; k + 2 * W <= n; k += 2 * W) {
        Lanes a;
        Lanes b;
        __builtin_memcpy(&a, values + k, sizeof a);
        __builtin_memcpy(&b, values + k + W, sizeof b);
        sqrt_newton_lanes<W>(a);
        sqrt_newton_lanes<W>(b);
        __builtin_memcpy(values + k, &a, sizeof a);
        __builtin_memcpy(values + k + W, &b, sizeof b);
    }
    for (; k + W <= n; k += W) {
        Lanes a;
        __builtin_memcpy(&a, values + k, sizeof a);
        sqrt_newton_lanes<W>(a);
        __builtin_memcpy(values + k, &a, sizeof a);
    }
    for (; k < n; ++k) values[k] = sqrt_newton(values[k]);
}

void sqrt_newton_portable(float* values, int32_t n) {
    sqrt_newton_run<4>(values, n);
}

#if defined(__x86_64__) || defined(__i386__)
// No fma here: -ffp-contract=off keeps every operation rounded on its own
// anyway, and AVX2 alone adds no instruction that rounds differently.
__attribute__((target("avx2"))) void sqrt_newton_wide(float* values, int32_t n) {
    sqrt_newton_run<8>(values, n);
}

bool processor_has_wide_lanes() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#else
void sqrt_newton_wide(float* values, int32_t n) {
    sqrt_newton_portable(values, n);
}

bool processor_has_wide_lanes() {
    return false;
}
#endif

const bool kWideLanes = processor_has_wide_lanes();
MathsLanes lanes_in_use = kWideLanes ? MathsLanes::wide : MathsLanes::portable;

}  // namespace

void sqrt_newton_n(float* values, int32_t n) {
    if (lanes_in_use == MathsLanes::wide) {
        sqrt_newton_wide(values, n);
    } else {
        sqrt_newton_portable(values, n);
    }
}

bool maths_lanes_available(MathsLanes lanes) {
    return lanes == MathsLanes::portable || kWideLanes;
}

MathsLanes maths_lanes() {
    return lanes_in_use;
}

MathsLanes maths_select_lanes(MathsLanes lanes) {
    if (maths_lanes_available(lanes)) lanes_in_use = lanes;
    return lanes_in_use;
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

