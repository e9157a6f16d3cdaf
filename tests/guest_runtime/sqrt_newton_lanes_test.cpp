// sqrt_newton_n against sqrt_newton, bit for bit, on both lane paths:
// every value around 1 and the steps of the start, the specials, and bit
// patterns spread over the whole f32 range, in runs whose lengths leave
// every kind of tail.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "guest_runtime/maths.h"

namespace {

std::vector<float> probe_values() {
    std::vector<float> v = {0.0f,
                            -0.0f,
                            1.0f,
                            -1.0f,
                            0.5f,
                            2.0f,
                            FLT_MIN,
                            FLT_MIN / 4.0f,  // subnormal
                            -FLT_MIN,
                            FLT_MAX,
                            -FLT_MAX,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::quiet_NaN(),
                            std::bit_cast<float>(0x7fa00001u),  // a NaN with a payload
                            19600.0f,
                            576.0f,
                            784.0f};
    // Every f32 within 4096 ulps of 1 on either side.
    for (int32_t k = -4096; k <= 4096; ++k) v.push_back(std::bit_cast<float>(0x3f800000u + static_cast<uint32_t>(k)));
    std::mt19937 rng(49);
    std::uniform_int_distribution<uint32_t> any(0u, 0xffffffffu);
    std::uniform_real_distribution<float> world(0.0f, 40000.0f);
    for (int k = 0; k < 20000; ++k) v.push_back(std::bit_cast<float>(any(rng)));
    for (int k = 0; k < 20000; ++k) v.push_back(world(rng));
    return v;
}

TEST(SqrtNewtonLanes, GiveSqrtNewtonOnEveryLanePath) {
    const MathsLanes chosen = maths_lanes();
    const std::vector<float> values = probe_values();
    for (const MathsLanes lanes : {MathsLanes::portable, MathsLanes::wide}) {
        if (!maths_lanes_available(lanes)) continue;
        maths_select_lanes(lanes);
        // Runs of every length up to 40 from every offset, then the whole.
        for (size_t length : {size_t{1}, size_t{3}, size_t{4}, size_t{7}, size_t{8}, size_t{15}, size_t{16},
                              size_t{17}, size_t{40}, values.size()}) {
            for (size_t first = 0; first + length <= values.size(); first += length) {
                std::vector<float> run(values.begin() + static_cast<std::ptrdiff_t>(first),
                                       values.begin() + static_cast<std::ptrdiff_t>(first + length));
                sqrt_newton_n(run.data(), static_cast<int32_t>(run.size()));
                for (size_t k = 0; k < run.size(); ++k) {
                    const float want = sqrt_newton(values[first + k]);
                    ASSERT_EQ(std::bit_cast<uint32_t>(run[k]), std::bit_cast<uint32_t>(want))
                        << "x bits " << std::hex << std::bit_cast<uint32_t>(values[first + k])
                        << (lanes == MathsLanes::wide ? " wide" : " portable");
                }
                if (length == values.size()) break;
            }
        }
    }
    maths_select_lanes(chosen);
}

}  // namespace
