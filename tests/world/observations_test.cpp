// The observation sample and its ring.
#include "game/world/observations.h"

#include <limits>

#include "game/world/neighbors.h"
#include "guest_runtime/maths.h"
#include "tests/support/world_fixture.h"
#include "tests/world/flock_references.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class ObservationTest : public WorldTest {};

TEST_F(ObservationTest, AllSettledLeavesOnlyIdTimeAndTotalButIsPushed) {
    place_sheep(0, 100.0f, 200.0f);
    place_sheep(1, 130.0f, 200.0f);
    app_world_sheep_settled[0] = 1;
    app_world_sheep_settled[1] = 1;
    app_world_sheep_stress[0] = 50.0f;
    app_world_tick = 90;
    app_world_observations_mean_speed = 3.0f;  // a stale value from before
    record_observation();
    EXPECT_EQ(app_world_observations_sample_id, 90);
    EXPECT_EQ(bits(app_world_observations_sample_time_seconds), bits(1.5f));
    EXPECT_EQ(app_world_observations_total_sheep_count, 2);
    EXPECT_EQ(app_world_observations_sheep_count, 0);
    EXPECT_EQ(bits(app_world_observations_mean_speed), 0u);
    EXPECT_EQ(bits(app_world_observations_max_stress), 0u);
    EXPECT_EQ(app_world_observation_history_count, 1);
    EXPECT_EQ(app_world_observation_history_head, 1);
    EXPECT_EQ(app_world_observation_history_sample_id[0], 90);
    EXPECT_EQ(app_world_observation_history_total_sheep_count[0], 2);
}

TEST_F(ObservationTest, FlockAtRestHasPositionsButNoMotion) {
    place_sheep(0, 100.0f, 200.0f);
    place_sheep(1, 130.0f, 200.0f);
    place_sheep(2, 100.0f, 240.0f);
    app_world_sheep_vx[1] = 0.01f;  // too slow to count as moving
    app_world_sheep_stress[2] = 12.5f;
    app_world_sheep_direct_pressure[1] = 0.045f;
    app_world_dog_x = 500.0f;
    app_world_dog_y = 200.0f;
    build_neighbor_lists();
    record_observation();
    EXPECT_EQ(app_world_observations_sheep_count, 3);
    EXPECT_EQ(app_world_observations_observed_sheep_count, 3);
    EXPECT_EQ(app_world_observations_moving_count, 0);
    EXPECT_EQ(app_world_observations_responding_count, 1);
    EXPECT_EQ(app_world_observations_polarization_valid, 0);
    EXPECT_EQ(app_world_observations_motion_axis_valid, 0);
    EXPECT_EQ(app_world_observations_elongation_valid, 0);
    EXPECT_EQ(app_world_observations_dog_geometry_valid, 0);
    EXPECT_EQ(bits(app_world_observations_barycenter_x), bits(110.0f));
    EXPECT_EQ(bits(app_world_observations_barycenter_y), 0x43555555u);
    EXPECT_EQ(bits(app_world_observations_max_stress), bits(12.5f));
    EXPECT_EQ(bits(app_world_observations_cohesion_radius), 0x41b88303u);
    EXPECT_EQ(bits(app_world_observations_min_spacing), 0x41f0181cu);  // seven-step root of 900
    EXPECT_EQ(bits(app_world_observations_mean_neighbor_distance), 0x4220fe79u);
    // The root's inexactness far from 1: 390 px away reads as about 1232.
    EXPECT_EQ(bits(app_world_observations_dog_distance_to_barycenter), 0x449a0101u);
}

TEST_F(ObservationTest, SingleMovingSheep) {
    place_sheep(0, 100.0f, 200.0f);
    app_world_sheep_vx[0] = 1.0f;
    record_observation();
    EXPECT_EQ(app_world_observations_moving_count, 1);
    EXPECT_EQ(app_world_observations_polarization_valid, 1);
    EXPECT_EQ(bits(app_world_observations_polarization), bits(1.0f));
    EXPECT_EQ(app_world_observations_motion_axis_valid, 1);
    EXPECT_EQ(bits(app_world_observations_travel_heading_degrees), bits(90.0f));
    EXPECT_EQ(bits(app_world_observations_min_spacing), 0u);  // no pair
    EXPECT_EQ(app_world_observations_elongation_valid, 0);  // the across extent is 0
    EXPECT_EQ(app_world_observations_dog_geometry_valid, 1);
}

TEST_F(ObservationTest, DogAlongAndAgainstTheTravelAxis) {
    struct Case {
        float dog_vx, dog_vy;
        bool valid;
        uint32_t alignment, difference;
    };
    const Case cases[] = {
        {2.0f, 0.0f, true, 0x3f800000u, 0x00000000u},   // with the flock: 1 and 0
        {-2.0f, 0.0f, true, 0xbf800000u, 0x43340000u},  // against it: -1 and 180
        {0.0f, -2.0f, true, 0x00000000u, 0xc2b40000u},  // up: 0 - 90
        {0.0f, 0.04f, false, 0u, 0u},                   // too slow for a heading
    };
    for (const Case& c : cases) {
        SetUp();
        // Four sheep in a row moving right; the dog 80 px behind their middle.
        for (int32_t s = 0; s < 4; ++s) {
            place_sheep(s, 100.0f + 20.0f * static_cast<float>(s), 300.0f);
            app_world_sheep_vx[s] = 1.0f;
        }
        app_world_sheep_y[3] = 310.0f;
        app_world_dog_x = 50.0f;
        app_world_dog_y = 302.5f;
        app_world_dog_vx = c.dog_vx;
        app_world_dog_vy = c.dog_vy;
        record_observation();
        ASSERT_EQ(app_world_observations_dog_geometry_valid, 1);
        // The rear is the lowest along-axis position: 30 px behind the mean,
        // which lies 80 px ahead of the dog.
        EXPECT_EQ(bits(app_world_observations_dog_rear_signed_distance), bits(50.0f));
        EXPECT_EQ(bits(app_world_observations_dog_lateral_offset), 0u);
        EXPECT_EQ(app_world_observations_elongation_valid, 1);
        EXPECT_EQ(bits(app_world_observations_elongation), bits(6.0f));  // 60 along, 10 across
        EXPECT_EQ(app_world_observations_dog_heading_valid, c.valid ? 1 : 0);
        EXPECT_EQ(bits(app_world_observations_dog_heading_alignment), c.alignment) << c.dog_vx;
        EXPECT_EQ(bits(app_world_observations_dog_heading_difference), c.difference) << c.dog_vx;
    }
}

TEST_F(ObservationTest, RingKeepsTheLastSixHundred) {
    place_sheep(0, 100.0f, 200.0f);
    for (int32_t t = 1; t <= 601; ++t) {
        app_world_tick = t;
        record_observation();
    }
    EXPECT_EQ(app_world_observation_history_count, 600);
    EXPECT_EQ(app_world_observation_history_head, 1);
    EXPECT_EQ(app_world_observation_history_sample_id[0], 601);
    EXPECT_EQ(app_world_observation_history_sample_id[1], 2);
    EXPECT_EQ(app_world_observation_history_sample_id[599], 600);
    // A restored head outside the ring starts again at slot 0.
    app_world_observation_history_head = 12345;
    app_world_tick = 700;
    record_observation();
    EXPECT_EQ(app_world_observation_history_sample_id[0], 700);
    EXPECT_EQ(app_world_observation_history_head, 1);
    EXPECT_EQ(app_world_observation_history_count, 600);
}

// The spacing scan compares squares and takes one root; the written rule
// takes every pair's root. Both must agree bit for bit on any positions,
// NaN, infinite and far apart ones included.
TEST_F(ObservationTest, MinimumSpacingMatchesThePairwiseRoots) {
    const float layouts[][6] = {
        {100.0f, 200.0f, 130.0f, 200.0f, 100.0f, 240.0f},
        {100.0f, 200.0f, 100.0f, 200.0f, 900.0f, 200.0f},          // a coincident pair
        {100.0f, 200.0f, kNaN, 200.0f, 900.0f, 200.0f},             // NaN: the root is 0
        {100.0f, 200.0f, kInf, 200.0f, 9000.0f, 200.0f},            // infinite square skipped
        {0.0f, 0.0f, 3.0e9f, 0.0f, -3.0e9f, 0.0f},                  // roots beyond 1e6
        {1.0e-30f, 0.0f, 0.0f, 0.0f, 5.0f, 5.0f},                   // a subnormal square
        {-kInf, 0.0f, kInf, 0.0f, 4.0e19f, 0.0f},
    };
    for (const auto& l : layouts) {
        SetUp();
        for (int32_t s = 0; s < 3; ++s) place_sheep(s, l[2 * s], l[2 * s + 1]);
        const float pairwise = observation_min_spacing_every_pair();
        record_observation();
        const float want = pairwise < 1000000.0f ? pairwise : 0.0f;
        EXPECT_EQ(bits(app_world_observations_min_spacing), bits(want)) << l[0] << " " << l[2] << " " << l[4];
    }
}

// The mean neighbour distance adds every listed pair's own root in list
// order: whole groups of lanes and the tail alike, on either set of lanes.
TEST_F(ObservationTest, MeanNeighborDistanceAddsEachListedRootInOrder) {
    const auto plain_mean = [](int32_t flock) {
        float sum = 0.0f;
        int32_t count = 0;
        for (int32_t l = 0; l < flock; ++l) {
            if (app_world_sheep_settled[l]) continue;
            for (int32_t p = 0; p < neighbor_list_length(l); ++p) {
                const int32_t o = app_world_neighbor_ids[l * kNeighborSlots + p];
                if (!sheep_slot_in_flock(o, flock) || app_world_sheep_settled[o]) continue;
                sum = sum + sqrt_newton(distance_squared(app_world_sheep_x[l], app_world_sheep_y[l],
                                                         app_world_sheep_x[o], app_world_sheep_y[o]));
                count = count + 1;
            }
        }
        return count > 0 ? sum / static_cast<float>(count) : sum;
    };
    const MathsLanes chosen = maths_lanes();
    for (const MathsLanes lanes : {MathsLanes::portable, MathsLanes::wide}) {
        if (!maths_lanes_available(lanes)) continue;
        maths_select_lanes(lanes);
        // 2 sheep list one entry each (no whole group); the larger flocks
        // leave tails of every length, with settled sheep among them.
        for (const int32_t flock : {2, 3, 7, 23, 61, 200}) {
            SetUp();
            for (int32_t s = 0; s < flock; ++s) {
                const float jitter = 0.37f * static_cast<float>((s * 7919) % 13);
                place_sheep(s, 300.0f + 23.0f * static_cast<float>(s % 17) + jitter,
                            250.0f + 19.0f * static_cast<float>(s / 17) - jitter);
                app_world_sheep_settled[s] = s % 11 == 5 ? 1 : 0;
            }
            build_neighbor_lists();
            record_observation();
            EXPECT_EQ(bits(app_world_observations_mean_neighbor_distance), bits(plain_mean(flock)))
                << flock << " sheep on " << (lanes == MathsLanes::wide ? "wide" : "portable") << " lanes";
        }
    }
    maths_select_lanes(chosen);
}

}  // namespace
