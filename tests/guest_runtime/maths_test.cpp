// Expected f32 results are bit patterns derived outside this code with exact
// rational arithmetic rounded to f32 after every operation; comparing bits
// (not tolerances) is the point, since replays diverge on a single ulp.
#include "guest_runtime/maths.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdint>
#include <limits>

namespace {

uint32_t bits(float x) {
    return std::bit_cast<uint32_t>(x);
}

float from_bits(uint32_t b) {
    return std::bit_cast<float>(b);
}

bool is_nan(float x) {
    return x != x;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(WrapI32, WrapsAroundInTwosComplement) {
    EXPECT_EQ(wrap_add_i32(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(wrap_add_i32(INT32_MIN, -1), INT32_MAX);
    EXPECT_EQ(wrap_add_i32(-5, 3), -2);
    EXPECT_EQ(wrap_sub_i32(INT32_MIN, 1), INT32_MAX);
    EXPECT_EQ(wrap_sub_i32(0, INT32_MIN), INT32_MIN);
    EXPECT_EQ(wrap_sub_i32(3, 5), -2);
    EXPECT_EQ(wrap_mul_i32(INT32_MIN, -1), INT32_MIN);
    EXPECT_EQ(wrap_mul_i32(65536, 65536), 0);
    EXPECT_EQ(wrap_mul_i32(65536, 32768), INT32_MIN);
    EXPECT_EQ(wrap_mul_i32(2, 1103515245), -2087936806);
    EXPECT_EQ(wrap_mul_i32(-7, 6), -42);
}

TEST(F32ToI32Sat, TruncatesLikeACastAndSaturatesOutsideI32) {
    struct Case {
        float in;
        int32_t out;
    };
    const Case cases[] = {
        {kNaN, 0},
        {-kNaN, 0},
        {kInf, INT32_MAX},
        {-kInf, INT32_MIN},
        {2147483520.0f, 2147483520},  // largest f32 below 2^31
        {2147483648.0f, INT32_MAX},   // 2^31
        {-2147483648.0f, INT32_MIN},  // -2^31 is itself representable
        {-2147483904.0f, INT32_MIN},  // next f32 below -2^31
        {-0.9f, 0},
        {1.9f, 1},
        {-1.9f, -1},
        {-0.0f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f32_to_i32_sat(c.in), c.out) << "input bits 0x" << std::hex << bits(c.in);
    }
}

TEST(ClampF32, LowBoundTestedFirstAndNaNPassesThrough) {
    EXPECT_EQ(bits(clamp_f32(-3.0f, -1.0f, 1.0f)), bits(-1.0f));
    EXPECT_EQ(bits(clamp_f32(3.0f, -1.0f, 1.0f)), bits(1.0f));
    EXPECT_EQ(bits(clamp_f32(0.5f, -1.0f, 1.0f)), bits(0.5f));
    // An inverted range answers lo, because lo > x is asked first.
    EXPECT_EQ(bits(clamp_f32(0.0f, 2.0f, 1.0f)), bits(2.0f));
    EXPECT_TRUE(is_nan(clamp_f32(kNaN, -1.0f, 1.0f)));
    // -0 is not below +0, so it comes back as -0.
    EXPECT_EQ(bits(clamp_f32(-0.0f, 0.0f, 1.0f)), bits(-0.0f));
}

TEST(ClampI32, Bounds) {
    EXPECT_EQ(clamp_i32(INT32_MIN, -5, 5), -5);
    EXPECT_EQ(clamp_i32(INT32_MAX, -5, 5), 5);
    EXPECT_EQ(clamp_i32(3, -5, 5), 3);
    EXPECT_EQ(clamp_i32(0, 7, 2), 7);
}

TEST(MinMaxF32, SecondArgumentWinsTiesAndNaN) {
    EXPECT_EQ(bits(min_f32(1.0f, 2.0f)), bits(1.0f));
    EXPECT_EQ(bits(min_f32(2.0f, 1.0f)), bits(1.0f));
    EXPECT_EQ(bits(min_f32(-0.0f, 0.0f)), bits(0.0f));
    EXPECT_EQ(bits(min_f32(0.0f, -0.0f)), bits(-0.0f));
    EXPECT_EQ(bits(min_f32(kNaN, 1.0f)), bits(1.0f));
    EXPECT_TRUE(is_nan(min_f32(1.0f, kNaN)));

    EXPECT_EQ(bits(max_f32(1.0f, 2.0f)), bits(2.0f));
    EXPECT_EQ(bits(max_f32(2.0f, 1.0f)), bits(2.0f));
    EXPECT_EQ(bits(max_f32(-0.0f, 0.0f)), bits(0.0f));
    EXPECT_EQ(bits(max_f32(0.0f, -0.0f)), bits(-0.0f));
    EXPECT_EQ(bits(max_f32(kNaN, 1.0f)), bits(1.0f));
    EXPECT_TRUE(is_nan(max_f32(1.0f, kNaN)));
}

TEST(MinMaxI32, Extremes) {
    EXPECT_EQ(min_i32(INT32_MIN, INT32_MAX), INT32_MIN);
    EXPECT_EQ(min_i32(INT32_MAX, INT32_MIN), INT32_MIN);
    EXPECT_EQ(max_i32(INT32_MIN, INT32_MAX), INT32_MAX);
    EXPECT_EQ(max_i32(INT32_MAX, INT32_MIN), INT32_MAX);
    EXPECT_EQ(min_i32(4, 4), 4);
}

TEST(AbsF32, NegatesOnlyValuesBelowZero) {
    EXPECT_EQ(bits(abs_f32(-2.5f)), bits(2.5f));
    EXPECT_EQ(bits(abs_f32(2.5f)), bits(2.5f));
    EXPECT_EQ(bits(abs_f32(-0.0f)), bits(-0.0f));
    EXPECT_EQ(bits(abs_f32(-kInf)), bits(kInf));
    EXPECT_TRUE(is_nan(abs_f32(kNaN)));
}

TEST(DistanceSquared, RoundsEachProductBeforeTheSum) {
    EXPECT_EQ(bits(distance_squared(4.0f, 6.0f, 1.0f, 2.0f)), bits(25.0f));
    // Chosen so that contracting either product into a fused multiply-add
    // gives 0x406da6bd; the separately rounded sum is one ulp higher.
    const float dx = from_bits(0x3f886340u);
    const float dy = from_bits(0x3fcd844au);
    EXPECT_EQ(bits(distance_squared(dx, dy, 0.0f, 0.0f)), 0x406da6beu);
    EXPECT_EQ(bits(distance_squared(0.0f, 0.0f, dx, dy)), 0x406da6beu);
}

TEST(SqrtNewton, SevenStepsFromXOrOne) {
    struct Case {
        float in;
        uint32_t out;
    };
    const Case cases[] = {
        {4.0f, 0x40000000u},       // exactly 2
        {1.0f, 0x3f800000u},       // the start value is already the root
        {0.25f, 0x3f000000u},      // starts from 1, reaches 0.5 exactly
        {2.0f, 0x3fb504f3u},
        {19600.0f, 0x43419630u},   // 193.58667, not yet near 140
        {0.000001f, 0x3c00b2c0u},  // 0.0078551, not yet near 0.001
        {0.0f, 0x00000000u},
        {-0.0f, 0x00000000u},
        {-1.0f, 0x00000000u},
        {-kInf, 0x00000000u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bits(sqrt_newton(c.in)), c.out) << "input bits 0x" << std::hex << bits(c.in);
    }
    EXPECT_EQ(bits(sqrt_newton(kNaN)), 0u);
}

// The side-by-side roots must be the single root lane for lane, for every
// kind of input: a stride through all 2^32 bit patterns (both signs, zeros,
// subnormals, infinities, NaNs) and batch lengths that leave every tail size,
// on the portable lanes and on the wide ones where the processor has them.
TEST(SqrtNewton, SideBySideRootsMatchTheSingleRootBitForBit) {
    const MathsLanes chosen = maths_lanes();
    for (const MathsLanes lanes : {MathsLanes::portable, MathsLanes::wide}) {
        if (!maths_lanes_available(lanes)) {
            std::printf("no wide lanes on this processor\n");
            continue;
        }
        ASSERT_EQ(maths_select_lanes(lanes), lanes);
        constexpr int32_t kBatch = 35;  // two chains of eight twice and a tail of three
        float in[kBatch];
        float out[kBatch];
        uint32_t pattern = 0;
        for (int64_t round = 0; round < (int64_t{1} << 32) / (kBatch * 4099); ++round) {
            for (int32_t k = 0; k < kBatch; ++k) {
                in[k] = std::bit_cast<float>(pattern);
                pattern += 4099;  // odd, so the stride reaches every low bit
            }
            const int32_t n = 1 + static_cast<int32_t>(round % kBatch);
            for (int32_t k = 0; k < kBatch; ++k) out[k] = in[k];
            sqrt_newton_n(out, n);
            for (int32_t k = 0; k < n; ++k) {
                ASSERT_EQ(bits(out[k]), bits(sqrt_newton(in[k])))
                    << "input bits 0x" << std::hex << bits(in[k]) << " lanes " << static_cast<int>(lanes);
            }
        }
        const float specials[16] = {0.0f, -0.0f, 1.0f, kNaN, -kNaN, std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(), 19600.0f, 1.0e-45f, -1.0e-45f,
                                    std::numeric_limits<float>::max(), std::numeric_limits<float>::min(), 0.5f,
                                    576.0f, 784.0f, 3.0e38f};
        for (int32_t k = 0; k < 16; ++k) out[k] = specials[k];
        sqrt_newton_n(out, 16);
        for (int32_t k = 0; k < 16; ++k) {
            EXPECT_EQ(bits(out[k]), bits(sqrt_newton(specials[k]))) << k << " lanes " << static_cast<int>(lanes);
        }
    }
    maths_select_lanes(chosen);
}

TEST(AtanRatioDegrees, RationalFitAndReciprocalAboveOne) {
    struct Case {
        float in;
        uint32_t out;
    };
    const Case cases[] = {
        {0.0f, 0x00000000u},
        {0.25f, 0x4162d168u},  // 14.176125
        {0.5f, 0x41d33646u},   // 26.4015
        {1.0f, 0x42340000u},   // exactly 45
        {2.0f, 0x427e64ddu},   // 90 - fit(0.5) = 63.5985
        {3.0f, 0x428f1062u},   // 71.532
        {kInf, 0x42b40000u},   // 1/inf = 0, so exactly 90
        // 15.606 * u then + 45 rounded twice; a fused multiply-add would
        // give 0x3f9e4029.
        {21.0f / 1024.0f, 0x3f9e402au},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bits(atan_ratio_degrees(c.in)), c.out) << "input bits 0x" << std::hex << bits(c.in);
    }
}

TEST(AtanRatioDegrees, NaNReturnsNaN) {
    EXPECT_TRUE(is_nan(atan_ratio_degrees(kNaN)));
    EXPECT_TRUE(is_nan(atan_ratio_degrees(-kNaN)));
}

TEST(HeadingDegrees, CompassDirections) {
    struct Case {
        float vx;
        float vy;
        uint32_t out;
    };
    const Case cases[] = {
        {0.0f, -1.0f, 0x00000000u},     // up
        {1.0f, 0.0f, 0x42b40000u},      // right, 90
        {0.0f, 1.0f, 0x43340000u},      // down, 180
        {-1.0f, 0.0f, 0x43870000u},     // left, 270
        {1.0f, -1.0f, 0x42340000u},     // 90 - 45
        {1.0f, 1.0f, 0x43070000u},      // 90 + 45
        {-1.0f, 1.0f, 0x43610000u},     // 270 - 45
        {-1.0f, -1.0f, 0x439d8000u},    // 270 + 45
        {1.0f, -2.0f, 0x41d33646u},     // 90 - (90 - fit(0.5)) = 26.4015
        {2.0f, -1.0f, 0x427e64ddu},     // 90 - fit(0.5) = 63.5985
        {-3.0f, -1.0f, 0x43903be7u},    // 270 + fit(1/3) = 288.468
        {-1e-30f, -1.0f, 0x00000000u},  // a rounds to 90: 360 wraps to 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bits(heading_degrees(c.vx, c.vy, 7.0f)), c.out) << "v = (" << c.vx << ", " << c.vy << ")";
    }
}

TEST(HeadingDegrees, SlowVelocityKeepsPreviousHeading) {
    // 0.03^2 + 0.03^2 = 0.0018 is below the 0.0025 threshold.
    EXPECT_EQ(bits(heading_degrees(0.03f, 0.03f, 123.25f)), bits(123.25f));
    EXPECT_EQ(bits(heading_degrees(0.0f, 0.0f, 7.0f)), bits(7.0f));
    // 0.05^2 rounds to just above 0.0025, so it is fast enough to steer.
    EXPECT_EQ(bits(heading_degrees(0.05f, 0.0f, 7.0f)), bits(90.0f));
}

TEST(HashNoise, KnownValues) {
    struct Case {
        int32_t in;
        uint32_t out;
    };
    const Case cases[] = {
        {0, 0xbe70940cu},          // 12345 % 997 = 381; 381 / 498 - 1
        {1, 0xbf3b1dd0u},          // bucket 134
        {2, 0xbf55d8eeu},          // wraps negative: remainder -82, bucket 82
        {-1, 0xbe84a062u},         // bucket 369
        {INT32_MAX, 0xbf4565c8u},  // bucket 114
        {INT32_MIN, 0xbf4b90f7u},  // bucket 102
        {744, 0xbf800000u},        // bucket 0 gives exactly -1
        {1378, 0x3f800000u},       // bucket 996 gives exactly 1
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bits(hash_noise(c.in)), c.out) << "n = " << c.in;
    }
}

TEST(HashNoise, StaysWithinMinusOneToOne) {
    // A sweep across the whole i32 range with an odd stride, plus both ends.
    int64_t n = INT32_MIN;
    while (n <= INT32_MAX) {
        const float h = hash_noise(static_cast<int32_t>(n));
        ASSERT_TRUE(h >= -1.0f && h <= 1.0f) << "n = " << n;
        n += 104729;
    }
    for (const int32_t edge : {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX - 1, INT32_MAX}) {
        const float h = hash_noise(edge);
        EXPECT_TRUE(h >= -1.0f && h <= 1.0f) << "n = " << edge;
    }
}

TEST(DecimalDigitCount, Thresholds) {
    const int32_t cases[][2] = {
        {0, 1},     {9, 1},     {10, 2},     {99, 2},     {100, 3},
        {999, 3},   {1000, 4},  {9999, 4},   {10000, 5},  {100000, 5},
        {INT32_MAX, 5},         {-5, 1},     {INT32_MIN, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decimal_digit_count(c[0]), c[1]) << "n = " << c[0];
    }
}

TEST(PowerOfTen, DigitCountsAndEverythingElse) {
    const int32_t cases[][2] = {
        {2, 10}, {3, 100}, {4, 1000}, {5, 10000},
        {1, 1},  {0, 1},   {6, 1},    {-1, 1},    {INT32_MIN, 1}, {INT32_MAX, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(power_of_ten(c[0]), c[1]) << "d = " << c[0];
    }
}

TEST(ToU8, LowEightBits) {
    const int32_t cases[][2] = {
        {0, 0},   {255, 255}, {256, 0},         {-1, 255},
        {-256, 0}, {INT32_MIN, 0}, {INT32_MAX, 255}, {0x12345678, 0x78},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_u8(c[0]), c[1]) << "n = " << c[0];
    }
}

}  // namespace
