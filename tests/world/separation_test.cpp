// Pair relaxation of the intents and the commit copy.
#include "game/world/separation.h"

#include "tests/support/world_fixture.h"

namespace {

class SeparationTest : public WorldTest {};

TEST_F(SeparationTest, PairsByDistanceBand) {
    struct Case {
        const char* what;
        float xi, xj, vxi, vxj;
        int32_t id_i, id_j;
        uint32_t want_xi, want_xj, want_vxi, want_vxj;
    };
    const Case cases[] = {
        // 20 px: each moves (24 - d) x 0.5 + 0.001 with the seven-step root of
        // 400, 20.0001, so 2.00094 rather than 2.001.
        {"overlap", 500.0f, 520.0f, 0.0f, 0.0f, 1, 2, 0x43f8ffe1u, 0x4402800fu, 0u, 0u},
        // The same spot: the lower identity goes left by 12.001.
        {"coincident", 500.0f, 500.0f, 0.0f, 0.0f, 3, 7, 0x43f3ffdfu, 0x44000010u, 0u, 0u},
        {"coincident, identities swapped", 500.0f, 500.0f, 0.0f, 0.0f, 7, 3, 0x44000010u, 0x43f3ffdfu, 0u, 0u},
        // Exactly 24 px apart and approaching: left alone.
        {"at 24 px", 500.0f, 524.0f, 0.5f, -0.5f, 1, 2, 0x43fa0000u, 0x44030000u, 0x3f000000u,
         0xbf000000u},
        // 26 px approaching at 1 px per tick: the approach is damped by a
        // quarter each way, positions stay.
        {"near band", 500.0f, 526.0f, 0.5f, -0.5f, 1, 2, 0x43fa0000u, 0x44038000u, 0x3e8006e7u, 0xbe8006e7u},
        // 26 px moving apart: nothing to damp.
        {"near band, parting", 500.0f, 526.0f, -0.5f, 0.5f, 1, 2, 0x43fa0000u, 0x44038000u, 0xbf000000u,
         0x3f000000u},
    };
    for (const Case& c : cases) {
        SetUp();
        place_sheep(0, c.xi, 400.0f, c.id_i);
        place_sheep(1, c.xj, 400.0f, c.id_j);
        app_world_intents_vx[0] = c.vxi;
        app_world_intents_vx[1] = c.vxj;
        separate_intents();
        EXPECT_EQ(bits(app_world_intents_x[0]), c.want_xi) << c.what;
        EXPECT_EQ(bits(app_world_intents_x[1]), c.want_xj) << c.what;
        EXPECT_EQ(bits(app_world_intents_vx[0]), c.want_vxi) << c.what;
        EXPECT_EQ(bits(app_world_intents_vx[1]), c.want_vxj) << c.what;
        EXPECT_EQ(bits(app_world_intents_y[0]), bits(400.0f)) << c.what;
        EXPECT_EQ(bits(app_world_intents_y[1]), bits(400.0f)) << c.what;
    }
}

TEST_F(SeparationTest, OverlapCutsTheApproachByHalf) {
    // 20 px apart, closing at 2 px per tick along x: after the push the
    // velocities meet in the middle (rel = -2 x nx, each takes half).
    place_sheep(0, 500.0f, 400.0f, 1);
    place_sheep(1, 520.0f, 400.0f, 2);
    app_world_intents_vx[0] = 1.0f;
    app_world_intents_vx[1] = -1.0f;
    separate_intents();
    EXPECT_EQ(bits(app_world_intents_vx[0]), bits(0.0f - app_world_intents_vx[1]));
    EXPECT_LT(app_world_intents_vx[0], 0.0001f);
    EXPECT_GT(app_world_intents_vx[0], -0.0001f);
}

TEST_F(SeparationTest, SettledAndInactiveSheepTakeNoPart) {
    place_sheep(0, 500.0f, 400.0f);
    place_sheep(1, 510.0f, 400.0f);
    place_sheep(2, 505.0f, 400.0f);
    app_world_sheep_settled[0] = 1;
    app_world_sheep_active[1] = 0;
    separate_intents();
    EXPECT_EQ(bits(app_world_intents_x[0]), bits(500.0f));
    EXPECT_EQ(bits(app_world_intents_x[1]), bits(510.0f));
    EXPECT_EQ(bits(app_world_intents_x[2]), bits(505.0f));
}

TEST_F(SeparationTest, PassesEndWithIntentsBackInsideTheirConstraints) {
    // Two sheep pressed together against a fence: the push would send one
    // through it, the constraint pass puts it back, and the next pass
    // pushes again from there. After the last pass the fence holds.
    put_fence(600.0f, 200.0f, 600.0f, 600.0f);
    place_sheep(0, 585.0f, 400.0f, 1);
    place_sheep(1, 590.0f, 400.0f, 2);
    separate_intents();
    EXPECT_EQ(bits(app_world_intents_x[1]), bits(590.0f));
    EXPECT_LT(app_world_intents_x[0], 575.0f);
}

TEST_F(SeparationTest, CommitCopiesTheIntentAndTheAttractionsUpToTheirCount) {
    place_sheep(3, 10.0f, 20.0f);
    app_world_intents_x[3] = 11.0f;
    app_world_intents_y[3] = 21.0f;
    app_world_intents_vx[3] = 0.5f;
    app_world_intents_vy[3] = -0.5f;
    app_world_intents_stress[3] = 7.0f;
    app_world_intents_facing[3] = 9;
    app_world_intents_direct_pressure[3] = 0.25f;
    app_world_intents_social_response[3] = 0.125f;
    app_world_intents_strongest_threat_source_identity[3] = 42;
    app_world_intents_alignment_source_identity[3] = 43;
    app_world_attraction_intent_count[3] = 2;
    for (int32_t k = 0; k < 5; ++k) {
        app_world_attraction_intent_ids[15 + k] = 100 + k;
        app_world_attraction_source_ids[15 + k] = 200 + k;
    }
    commit_sheep(3);
    EXPECT_EQ(bits(app_world_sheep_x[3]), bits(11.0f));
    EXPECT_EQ(bits(app_world_sheep_y[3]), bits(21.0f));
    EXPECT_EQ(bits(app_world_sheep_vx[3]), bits(0.5f));
    EXPECT_EQ(bits(app_world_sheep_vy[3]), bits(-0.5f));
    EXPECT_EQ(bits(app_world_sheep_stress[3]), bits(7.0f));
    EXPECT_EQ(app_world_sheep_facing[3], 9);
    EXPECT_EQ(bits(app_world_sheep_direct_pressure[3]), bits(0.25f));
    EXPECT_EQ(bits(app_world_sheep_social_response[3]), bits(0.125f));
    EXPECT_EQ(app_world_sheep_strongest_threat_source_identity[3], 42);
    EXPECT_EQ(app_world_sheep_alignment_source_identity[3], 43);
    EXPECT_EQ(app_world_attraction_source_count[3], 2);
    EXPECT_EQ(app_world_attraction_source_ids[15], 100);
    EXPECT_EQ(app_world_attraction_source_ids[16], 101);
    EXPECT_EQ(app_world_attraction_source_ids[17], 202);  // beyond the count: older value kept
    // A restored count beyond the five slots copies only the five.
    app_world_attraction_intent_count[3] = 1000;
    commit_sheep(3);
    EXPECT_EQ(app_world_attraction_source_count[3], 1000);
    EXPECT_EQ(app_world_attraction_source_ids[19], 104);
    EXPECT_EQ(app_world_attraction_source_ids[20], 0);
}

}  // namespace
