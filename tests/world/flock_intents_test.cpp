// Neighbour lists, facings, the wander rhythm and the intent pass.
#include "game/world/flock_intents.h"

#include <cmath>
#include <limits>

#include "game/world/neighbors.h"
#include "tests/support/world_fixture.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(FacingFromVelocity, SixteenDirectionsAndSlowVelocities) {
    struct Case {
        float vx, vy;
        int32_t previous, want;
    };
    const Case cases[] = {
        {1.0f, 0.0f, 7, 4},     {0.0f, -1.0f, 7, 0},  {0.0f, 1.0f, 7, 8},    {-1.0f, 0.0f, 7, 12},
        {-1.0f, -1.0f, 7, 14},  // r = 1 falls in band 2
        {1.0f, -1.0f, 7, 2},    {1.0f, 1.0f, 7, 6},   {-1.0f, 1.0f, 7, 10},
        {1.0f, -0.1f, 7, 4},    // r below tan 11.25
        {1.0f, 0.3f, 7, 5},     {1.0f, 5.1f, 7, 8},   // r beyond tan 78.75
        {-0.1f, -1.0f, 7, 0},   // left and up, nearly vertical: 16 is 0
        {-1.0f, -0.1f, 7, 12},
        {0.03f, 0.03f, 7, 7},   // 0.0018 is below 0.0025: keeps the previous facing
        {0.03f, 0.03f, 20, 15}, // a previous facing out of range is clamped
        {0.0f, 0.0f, -3, 0},
        {kNaN, 1.0f, 7, 0},     // no comparison holds: lands on the left-and-up rule
    };
    for (const Case& c : cases) {
        EXPECT_EQ(facing_from_velocity(c.vx, c.vy, c.previous), c.want) << c.vx << ", " << c.vy;
    }
    // The band edges are strict: r exactly at tan 11.25 is band 1.
    EXPECT_EQ(facing_from_velocity(1.0f, 0.198912f, 0), 5);
    EXPECT_EQ(facing_from_velocity(1.0f, 0.198911f, 0), 4);
}

TEST(WanderRhythm, WindowsCyclesAndDirections) {
    // Identity 0: offset 0, direction 0. Identity 1: offset 37, direction 1.
    EXPECT_TRUE(wander_window_open(0, 0));
    EXPECT_TRUE(wander_window_open(0, 53));
    EXPECT_FALSE(wander_window_open(0, 54));
    EXPECT_TRUE(wander_window_open(0, 240));
    EXPECT_EQ(wander_phase(1, 0), 37);
    EXPECT_EQ(wander_phase(1, 203), 0);
    EXPECT_EQ(wander_cycle(1, 202), 0);
    EXPECT_EQ(wander_cycle(1, 203), 1);
    EXPECT_EQ(wander_phase(0, -1), 239);  // a negative remainder is brought into 0..239
    EXPECT_EQ(wander_phase(-1, 0), 37);   // |(-37) mod 240|

    struct Case {
        int32_t identity, cycle;
        uint32_t cos_bits, sin_bits;
    };
    constexpr uint32_t kDiag = 0x3f3504e6u;  // 0.707106, deliberately not sqrt(0.5)
    constexpr uint32_t kMinusDiag = 0xbf3504e6u;
    const Case cases[] = {
        {0, 0, 0x3f800000u, 0x00000000u},  // d 0
        {0, 1, 0xbf800000u, 0x00000000u},  // d 4: odd cycles turn round
        {1, 0, kDiag, kDiag},              // d 1
        {1, 3, kMinusDiag, kMinusDiag},    // d 5
        {2, 0, 0x00000000u, 0x3f800000u},  // 34 mod 8 = 2
        {2, 1, 0x00000000u, 0xbf800000u},  // d 6
        {3, 0, kMinusDiag, kDiag},         // 51 mod 8 = 3
        {-1, 0, kDiag, kDiag},             // |(-17) mod 8| = 1
        {-1, -1, kDiag, kDiag},            // cycle -1 mod 2 is -1: no turn
    };
    for (const Case& c : cases) {
        const float cs = wander_cos(c.identity, c.cycle);
        const float sn = wander_sin(c.identity, c.cycle);
        EXPECT_EQ(bits(cs), c.cos_bits) << c.identity << " " << c.cycle;
        EXPECT_EQ(bits(sn), c.sin_bits) << c.identity << " " << c.cycle;
    }
}

class NeighborTest : public WorldTest {};

TEST_F(NeighborTest, ListsKeepTheTenNearestByDistanceThenIdentity) {
    // Sheep 0 at (400, 400); twelve sheep all on one spot 100 px to its right
    // with identities falling as slots rise, and one nearer at 50 px.
    place_sheep(0, 400.0f, 400.0f, 1000);
    for (int32_t s = 1; s <= 12; ++s) place_sheep(s, 500.0f, 400.0f, 100 - s);
    place_sheep(13, 450.0f, 400.0f, 500);
    build_neighbor_lists();
    ASSERT_EQ(app_world_neighbor_count[0], 10);
    EXPECT_EQ(app_world_neighbor_ids[0], 13);  // nearest first, whatever its identity
    // Then the lowest identities among the equidistant: slots 12, 11, ..., 4.
    for (int32_t p = 1; p < 10; ++p) EXPECT_EQ(app_world_neighbor_ids[p], 13 - p) << p;

    // Equal distance and equal identity: the earlier slot stays first.
    SetUp();
    place_sheep(0, 400.0f, 400.0f, 1);
    place_sheep(1, 430.0f, 400.0f, 7);
    place_sheep(2, 370.0f, 400.0f, 7);
    build_neighbor_lists();
    ASSERT_EQ(app_world_neighbor_count[0], 2);
    EXPECT_EQ(app_world_neighbor_ids[0], 1);
    EXPECT_EQ(app_world_neighbor_ids[1], 2);
}

TEST_F(NeighborTest, RadiusIsStrictAndSettledSheepAreNobodysNeighbour) {
    place_sheep(0, 400.0f, 400.0f);
    place_sheep(1, 540.0f, 400.0f);   // exactly 140 px: out
    place_sheep(2, 400.0f, 539.9f);   // in
    place_sheep(3, 420.0f, 400.0f);   // settled: out of every list, but has one of its own
    app_world_sheep_settled[3] = 1;
    app_world_neighbor_ids[9] = 77;   // beyond the new count: left as it was
    build_neighbor_lists();
    ASSERT_EQ(app_world_neighbor_count[0], 1);
    EXPECT_EQ(app_world_neighbor_ids[0], 2);
    EXPECT_EQ(app_world_neighbor_ids[9], 77);
    EXPECT_EQ(app_world_neighbor_count[3], 2);
    EXPECT_EQ(app_world_neighbor_ids[30], 0);
    EXPECT_EQ(app_world_neighbor_ids[31], 1);
}

TEST_F(NeighborTest, GridCellsClampToTheTwentyByEight) {
    struct Case {
        float x, y;
        int32_t cell;
    };
    const Case cases[] = {
        {85.0f, 247.0f, 1 + 2 * 20},  // (85 / 80, (247 - 96) / 75) = (1, 2)
        {-50.0f, 50.0f, 0},           // negative quotients truncate to 0 or clamp
        {5000.0f, 5000.0f, 19 + 7 * 20},
        {kNaN, 400.0f, 0 + 4 * 20},   // a NaN coordinate lands in column 0
        {1599.0f, 95.0f, 19},
    };
    for (const Case& c : cases) {
        SetUp();
        place_sheep(0, c.x, c.y);
        build_neighbor_lists();
        EXPECT_EQ(app_world_grid_head[c.cell], 0) << c.x << ", " << c.y;
        EXPECT_EQ(app_world_grid_next[0], -1);
    }
    // Two sheep in one cell chain from the later slot.
    SetUp();
    place_sheep(0, 10.0f, 130.0f);
    place_sheep(1, 20.0f, 140.0f);
    build_neighbor_lists();
    EXPECT_EQ(app_world_grid_head[0], 1);
    EXPECT_EQ(app_world_grid_next[1], 0);
    EXPECT_EQ(app_world_grid_next[0], -1);
    EXPECT_EQ(app_world_grid_head[1], -1);
}

class IntentTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Far from everything unless a test brings it closer.
        app_world_dog_x = 1500.0f;
        app_world_dog_y = 650.0f;
    }
    void run() {
        build_neighbor_lists();
        compute_sheep_intents();
    }
};

TEST_F(IntentTest, DirectPressureByTemperAndBark) {
    struct Case {
        const char* what;
        int32_t temper, bark;
        float distance;
        uint32_t want;
    };
    const Case cases[] = {
        {"normal at 70", Temper::normal, 0, 70.0f, 0x3f400000u},     // 1 - 4900 / 19600 = 0.75
        {"normal at 140", Temper::normal, 0, 140.0f, 0x00000000u},
        {"stubborn at 90", Temper::stubborn, 0, 90.0f, 0x00000000u},  // 90 x 1.7 is beyond 140
        {"skittish at 200", Temper::skittish, 0, 200.0f, 0x3e87d633u},  // 1 - 120^2 / 19600
        {"skittish right at the dog", Temper::skittish, 0, 0.0f, 0x3f800000u},
    };
    for (const Case& c : cases) {
        SetUp();
        place_sheep(0, 400.0f, 400.0f);
        app_world_sheep_temper[0] = c.temper;
        app_world_dog_bark_ticks = c.bark;
        app_world_dog_x = 400.0f + c.distance;
        app_world_dog_y = 400.0f;
        run();
        EXPECT_EQ(bits(app_world_intents_direct_pressure[0]), c.want) << c.what;
    }
}

TEST_F(IntentTest, RelayedAlarmCountsFromExactlyTheThreshold) {
    // 0.0625 x 0.72 rounds to exactly the f32 0.045.
    const float at = 0.0625f;
    const float below = std::nextafter(0.0625f, 0.0f);
    for (const float pressure : {at, below}) {
        SetUp();
        place_sheep(0, 400.0f, 400.0f, 10);
        place_sheep(1, 450.0f, 400.0f, 11);
        app_world_sheep_direct_pressure[1] = pressure;
        run();
        if (pressure == at) {
            EXPECT_EQ(bits(app_world_intents_social_response[0]), 0x3d3851ecu);
            EXPECT_EQ(app_world_intents_strongest_threat_source_identity[0], 11);
        } else {
            EXPECT_EQ(bits(app_world_intents_social_response[0]), 0u);
            EXPECT_EQ(app_world_intents_strongest_threat_source_identity[0], -1);
        }
        // At G = 0.045 exactly the sheep is not alarmed: no attraction.
        EXPECT_EQ(app_world_attraction_intent_count[0], 0);
        EXPECT_EQ(app_world_intents_alignment_source_identity[0], -1);
    }
}

TEST_F(IntentTest, CohesionAndAlignmentOnlyWhileAlarmed) {
    // Seven sheep in a row 20 px apart; the dog is close to sheep 0 only in
    // the second round.
    for (int32_t round = 0; round < 2; ++round) {
        SetUp();
        for (int32_t s = 0; s < 7; ++s) place_sheep(s, 400.0f + 20.0f * static_cast<float>(s), 400.0f, 50 + s);
        if (round == 1) {
            app_world_dog_x = 330.0f;
            app_world_dog_y = 400.0f;
        }
        run();
        if (round == 0) {
            EXPECT_EQ(app_world_attraction_intent_count[0], 0);
            EXPECT_EQ(app_world_intents_alignment_source_identity[0], -1);
        } else {
            // The first five neighbours, nearest first, by identity.
            ASSERT_EQ(app_world_attraction_intent_count[0], 5);
            for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(app_world_attraction_intent_ids[k], 51 + k);
            EXPECT_EQ(app_world_intents_alignment_source_identity[0], 51);
            EXPECT_GT(app_world_intents_direct_pressure[0], 0.0f);
            EXPECT_GT(app_world_intents_vx[0], 0.0f);  // away from the dog on its left
        }
    }
    // Alarmed with nobody near: no alignment source and no attraction.
    SetUp();
    place_sheep(0, 400.0f, 400.0f);
    app_world_dog_x = 330.0f;
    app_world_dog_y = 400.0f;
    run();
    EXPECT_EQ(app_world_attraction_intent_count[0], 0);
    EXPECT_EQ(app_world_intents_alignment_source_identity[0], -1);
}

TEST_F(IntentTest, SheepOnOneSpotPartAlongXByIdentity) {
    // Tick 0: both wander windows are shut (offsets 185 and 93).
    place_sheep(0, 400.0f, 400.0f, 9);
    place_sheep(1, 400.0f, 400.0f, 5);
    run();
    EXPECT_GT(app_world_intents_vx[0], 0.0f);  // the higher identity goes right
    EXPECT_LT(app_world_intents_vx[1], 0.0f);
    EXPECT_EQ(bits(app_world_intents_vx[0]), bits(0.0f - app_world_intents_vx[1]));
    EXPECT_EQ(bits(app_world_intents_vy[0]), 0u);
    EXPECT_EQ(bits(app_world_intents_vy[1]), 0u);
}

TEST_F(IntentTest, CalmSheepAloneOnlyWandersWithinTheCalmCap) {
    // Identity 0 wanders at tick 0 along +x at 0.1 px per tick: no carry-over
    // from rest, no noise while G is 0.
    place_sheep(0, 400.0f, 400.0f, 0);
    run();
    EXPECT_EQ(bits(app_world_intents_vx[0]), bits(0.1f));
    EXPECT_EQ(bits(app_world_intents_vy[0]), 0u);
    EXPECT_EQ(bits(app_world_intents_x[0]), bits(400.1f));
    EXPECT_EQ(app_world_intents_facing[0], 4);
    // A fast calm sheep is capped at 0.15.
    SetUp();
    place_sheep(0, 400.0f, 400.0f, 0);
    app_world_sheep_vx[0] = 3.0f;
    run();
    EXPECT_EQ(bits(app_world_intents_vx[0]), bits(0.15f));
}

TEST_F(IntentTest, SettledSheepRestsAndCalmsDown) {
    place_sheep(0, 400.0f, 400.0f);
    app_world_sheep_settled[0] = 1;
    app_world_sheep_stress[0] = 50.0f;
    app_world_sheep_facing[0] = 11;
    app_world_sheep_vx[0] = 2.0f;
    app_world_dog_x = 410.0f;
    app_world_dog_y = 400.0f;
    run();
    EXPECT_EQ(bits(app_world_intents_stress[0]), bits(47.0f));  // 50 x 0.94
    EXPECT_EQ(app_world_intents_facing[0], 11);
    EXPECT_EQ(bits(app_world_intents_x[0]), bits(400.0f));
    EXPECT_EQ(bits(app_world_intents_vx[0]), 0u);
    EXPECT_EQ(bits(app_world_intents_direct_pressure[0]), 0u);
}

TEST_F(IntentTest, SurfacesAllApplyInOrderAndConstraintsRunLast) {
    // Two overlapping slopes push the intent 5 px right each; a drag halves
    // its velocity; hesitation adds stress.
    place_sheep(0, 400.0f, 400.0f, 0);
    for (int32_t s = 0; s < 2; ++s) {
        app_world_surfaces_x[s] = 300.0f;
        app_world_surfaces_y[s] = 300.0f;
        app_world_surfaces_w[s] = 200.0f;
        app_world_surfaces_h[s] = 200.0f;
        app_world_surfaces_drag[s] = 0.5f;
        app_world_surfaces_hesitation[s] = 1.5f;
        app_world_surfaces_push_x[s] = 5.0f;
    }
    app_world_surface_count = 2;
    run();
    EXPECT_EQ(bits(app_world_intents_x[0]), bits(410.1f));
    EXPECT_EQ(bits(app_world_intents_vx[0]), bits(0.025f));
    EXPECT_EQ(bits(app_world_intents_stress[0]), bits(3.0f));
    EXPECT_EQ(app_world_intents_facing[0], 4);  // not recomputed from the dragged velocity
}

}  // namespace
