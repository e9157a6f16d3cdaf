// The intents formed for the whole flock side by side, on either lanes,
// against the same intents formed one sheep at a time: bit for bit, from
// scripted play and from worlds no play would reach (coincident sheep,
// lists naming slots outside the flock, counts out of range, NaN and
// infinite fields, odd tempers, flocks that fill no whole group of lanes).
#include <cmath>
#include <string>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "game/courses/course_start.h"
#include "game/courses/course_table.h"
#include "game/world/flock_intents.h"
#include "game/world/neighbors.h"
#include "game/world/sheep_constraints.h"
#include "game/world/world_step.h"
#include "guest_runtime/maths.h"
#include "tests/support/world_fixture.h"
#include "tests/world/herding_script.h"

namespace {

// What compute_sheep_intents writes, as bytes.
struct IntentRegion {
    void* at;
    size_t size;
};

const IntentRegion kIntentRegions[] = {
    {app_world_intents_x, sizeof app_world_intents_x},
    {app_world_intents_y, sizeof app_world_intents_y},
    {app_world_intents_vx, sizeof app_world_intents_vx},
    {app_world_intents_vy, sizeof app_world_intents_vy},
    {app_world_intents_stress, sizeof app_world_intents_stress},
    {app_world_intents_facing, sizeof app_world_intents_facing},
    {app_world_intents_direct_pressure, sizeof app_world_intents_direct_pressure},
    {app_world_intents_social_response, sizeof app_world_intents_social_response},
    {app_world_intents_strongest_threat_source_identity, sizeof app_world_intents_strongest_threat_source_identity},
    {app_world_intents_alignment_source_identity, sizeof app_world_intents_alignment_source_identity},
    {app_world_attraction_intent_count, sizeof app_world_attraction_intent_count},
    {app_world_attraction_intent_ids, sizeof app_world_attraction_intent_ids},
};

std::vector<unsigned char> save_intents() {
    std::vector<unsigned char> bytes;
    for (const IntentRegion& r : kIntentRegions) {
        const auto* from = static_cast<const unsigned char*>(r.at);
        bytes.insert(bytes.end(), from, from + r.size);
    }
    return bytes;
}

void restore_intents(const std::vector<unsigned char>& bytes) {
    size_t at = 0;
    for (const IntentRegion& r : kIntentRegions) {
        std::memcpy(r.at, bytes.data() + at, r.size);
        at += r.size;
    }
}

// The first differing field and slot, or "" when the two are the same.
std::string first_difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    size_t at = 0;
    int32_t region = 0;
    for (const IntentRegion& r : kIntentRegions) {
        for (size_t k = 0; k < r.size; k += 4) {
            if (std::memcmp(a.data() + at + k, b.data() + at + k, 4) != 0) {
                return "region " + std::to_string(region) + " slot " + std::to_string(k / 4);
            }
        }
        at += r.size;
        region = region + 1;
    }
    return "";
}

class IntentLanesTest : public WorldTest {
protected:
    void TearDown() override {
        maths_select_lanes(chosen_);
    }

    // The intents of the world as it stands, formed one by one and on every
    // lane choice of this processor from the same state: all the same.
    void expect_lanes_match_one_by_one(const std::string& where) {
        ConstraintMap constraints;
        constraint_map_build(constraints);
        const std::vector<unsigned char> before = save_intents();
        compute_sheep_intents_one_by_one(constraints);
        const std::vector<unsigned char> want = save_intents();
        for (const MathsLanes lanes : {MathsLanes::portable, MathsLanes::wide}) {
            if (!maths_lanes_available(lanes)) continue;
            maths_select_lanes(lanes);
            restore_intents(before);
            compute_sheep_intents(constraints);
            const std::vector<unsigned char> got = save_intents();
            ASSERT_EQ(first_difference(want, got), "")
                << where << (lanes == MathsLanes::wide ? " (wide lanes)" : " (portable lanes)");
        }
        maths_select_lanes(chosen_);
    }

    const MathsLanes chosen_ = maths_lanes();
};

TEST_F(IntentLanesTest, ScriptedPlayGivesTheOneByOneIntentsOnEveryTick) {
    struct Case {
        int32_t course, sheep, ticks, bark_every;  // sheep > 0: the open field
    };
    // Whole and partial groups of lanes: 13 and 500 sheep, and courses.
    const Case cases[] = {{0, 0, 300, 0}, {16, 0, 400, 150}, {29, 0, 700, 300}, {29, 13, 300, 90}, {29, 500, 120, 0}};
    for (const Case& c : cases) {
        SetUp();
        init_course_table();
        if (c.sheep > 0) {
            start_open_field(c.sheep);
        } else {
            start_level(c.course);
        }
        HerdingScript script;
        script.bark_every = c.bark_every;
        for (int32_t t = 0; t < c.ticks && app_ui_screen == UiScreen::playing; ++t) {
            herding_input(script);
            world_step();
            expect_lanes_match_one_by_one("course " + std::to_string(c.course) + " sheep " +
                                          std::to_string(c.sheep) + " tick " + std::to_string(t + 1));
            if (HasFatalFailure()) return;
        }
    }
}

// A flock built at random, packed so close that sheep crowd, coincide and
// relay one another's alarm, with the lists and fields a restored world
// might hold.
void random_world(std::mt19937& rng, int32_t flock, bool wild) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int32_t> pick(0, 1 << 30);
    const auto chance = [&](float p) { return unit(rng) < p; };
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), -0.0f, 0.0f, 1e30f, -1e30f};
    const auto special = [&] { return specials[pick(rng) % 7]; };
    const float cx = 300.0f + 1000.0f * unit(rng);
    const float cy = 200.0f + 400.0f * unit(rng);
    const float spread = 20.0f + 200.0f * unit(rng);
    app_world_active_count = 0;
    for (int32_t i = 0; i < flock; ++i) {
        float x = cx + spread * (unit(rng) - 0.5f);
        float y = cy + spread * (unit(rng) - 0.5f);
        if (i > 0 && chance(0.1f)) {
            // On the spot of another sheep, or a hair beside it.
            const int32_t other = pick(rng) % i;
            x = app_world_sheep_x[other] + (chance(0.5f) ? 0.0f : 0.05f);
            y = app_world_sheep_y[other];
        }
        place_sheep(i, x, y, chance(0.05f) ? pick(rng) % 4 : i * 7 + 3);
        app_world_sheep_vx[i] = chance(0.2f) ? 0.0f : 2.0f * (unit(rng) - 0.5f);
        app_world_sheep_vy[i] = chance(0.2f) ? 0.0f : 2.0f * (unit(rng) - 0.5f);
        app_world_sheep_stress[i] = 100.0f * unit(rng);
        app_world_sheep_facing[i] = pick(rng) % 20 - 2;
        app_world_sheep_temper[i] = pick(rng) % 5;
        // Around the thresholds: 0.045 / 0.72 = 0.0625 relays exactly.
        const float pressures[] = {0.0f, 0.0625f, 0.06249f, 0.045f, 0.3f, 1.0f};
        app_world_sheep_direct_pressure[i] = chance(0.5f) ? pressures[pick(rng) % 6] : unit(rng);
        app_world_sheep_social_response[i] = chance(0.5f) ? pressures[pick(rng) % 6] : 0.72f * unit(rng);
        app_world_sheep_settled[i] = chance(0.15f);
        if (wild) {
            if (chance(0.03f)) app_world_sheep_x[i] = special();
            if (chance(0.03f)) app_world_sheep_vx[i] = special();
            if (chance(0.03f)) app_world_sheep_vy[i] = special();
            if (chance(0.03f)) app_world_sheep_stress[i] = special();
            if (chance(0.03f)) app_world_sheep_direct_pressure[i] = special();
            if (chance(0.03f)) app_world_sheep_temper[i] = -7;
        }
    }
    build_neighbor_lists();
    if (wild) {
        for (int32_t i = 0; i < flock; ++i) {
            if (chance(0.1f)) app_world_neighbor_count[i] = pick(rng) % 15 - 2;
            for (int32_t p = 0; p < kNeighborSlots; ++p) {
                if (chance(0.05f)) app_world_neighbor_ids[i * kNeighborSlots + p] = pick(rng) % (flock + 6) - 3;
            }
        }
    }
    app_world_dog_x = cx + spread * (unit(rng) - 0.5f);
    app_world_dog_y = cy + spread * (unit(rng) - 0.5f);
    app_world_dog_bark_ticks = chance(0.3f) ? 5 : 0;
    app_world_tick = pick(rng) - (1 << 29);
}

TEST_F(IntentLanesTest, RandomCrowdedWorldsGiveTheOneByOneIntents) {
    std::mt19937 rng(20261218);
    const int32_t mud = put_surface(400.0f, 200.0f, 300.0f, 200.0f, 0.3f, -0.2f);
    app_world_surfaces_drag[mud] = 0.8f;
    app_world_surfaces_hesitation[mud] = 2.0f;
    put_obstacle(700.0f, 400.0f, 40.0f, 60.0f, ObstacleKind::block1);
    const int32_t flocks[] = {1, 2, 3, 5, 8, 13, 17, 31, 64, 200, 499, 500};
    for (int32_t round = 0; round < 240; ++round) {
        const int32_t flock = flocks[round % 12];
        const bool wild = round % 3 == 2;
        random_world(rng, flock, wild);
        expect_lanes_match_one_by_one("round " + std::to_string(round) + " flock " + std::to_string(flock) +
                                      (wild ? " wild" : ""));
        if (HasFatalFailure()) return;
    }
}

// The surfaces and the constraint map's answer where the arithmetic leaves
// the intents: every edge of a surface exactly on an intent (a surface's
// edges belong to it), surfaces that overlap and push into each other (each
// is tested where the ones before it left the intent), and intents exactly
// on the borders of the map's buckets, some of them marked.
TEST_F(IntentLanesTest, SurfaceEdgesOverlapsAndMapBordersGiveTheOneByOneIntents) {
    constexpr int32_t kFlock = 21;
    for (int32_t s = 0; s < kFlock; ++s) {
        place_sheep(s, 300.0f + 48.0f * static_cast<float>(s % 7), 240.0f + 48.0f * static_cast<float>(s / 7));
    }
    app_world_dog_x = 2000.0f;
    app_world_dog_y = 1200.0f;
    build_neighbor_lists();
    ConstraintMap constraints;
    constraint_map_build(constraints);
    compute_sheep_intents_one_by_one(constraints);
    float ix[kFlock];
    float iy[kFlock];
    for (int32_t s = 0; s < kFlock; ++s) {
        ix[s] = app_world_intents_x[s];
        iy[s] = app_world_intents_y[s];
    }
    struct Layout {
        const char* what;
        int32_t left, top, right, bottom;  // sheep whose intents the surface's edges run through
        bool overlap;                      // a second surface that the first pushes sheep into
        bool obstacle;                     // an obstacle whose reach marks buckets among them
    };
    const Layout layouts[] = {
        {"left and top edges", 8, 8, 12, 19, false, false},
        {"right and bottom edges", 0, 0, 9, 16, false, false},
        {"one sheep on all four", 10, 10, 10, 10, false, false},
        {"overlapping surfaces", 1, 1, 11, 18, true, false},
        {"map borders and marks", 2, 2, 13, 20, true, true},
    };
    for (const Layout& l : layouts) {
        app_world_surface_count = 0;
        app_world_obstacle_count = 0;
        const int32_t first = put_surface(ix[l.left], iy[l.top], ix[l.right] - ix[l.left], iy[l.bottom] - iy[l.top],
                                          24.0f, -12.0f);
        app_world_surfaces_drag[first] = 0.5f;
        app_world_surfaces_hesitation[first] = 3.0f;
        if (l.overlap) {
            const int32_t second = put_surface(ix[l.left] + 24.0f, iy[l.top] - 12.0f, 96.0f, 96.0f, -6.0f, 6.0f);
            app_world_surfaces_drag[second] = 0.9f;
            app_world_surfaces_hesitation[second] = -200.0f;  // the stress held at 0
        }
        if (l.obstacle) put_obstacle(ix[3] + 30.0f, iy[3] + 30.0f, 40.0f, 40.0f, ObstacleKind::block1);
        // Each sheep's intent lands on a multiple of the map's bucket too.
        for (int32_t s = 0; s < kFlock; s += 5) {
            app_world_sheep_x[s] = 48.0f * static_cast<float>(7 + s);
            app_world_sheep_vx[s] = 0.0f;
        }
        build_neighbor_lists();
        expect_lanes_match_one_by_one(l.what);
        if (HasFatalFailure()) return;
    }
}

// The wander's rhythm on lanes at the ends of the integer ranges: identities
// whose products wrap, negative ones, and ticks around the window's edges,
// the cycle's, and where the tick's sum with the offset wraps. The sheep
// stand calm and far apart, so that the wander is all their intent has.
TEST_F(IntentLanesTest, WanderAtTheEndsOfTheIntegerRangesGivesTheOneByOneIntents) {
    const int32_t identities[] = {0,  1,  7,  13, 239, 58040000, INT32_MAX, INT32_MIN, -1,
                                  -8, -13, -241, -58040001};
    const int32_t ticks[] = {0, 53, 54, 239, 240, 241, -1, -53, -54, -240, -241, -480, INT32_MAX - 100, INT32_MAX,
                             INT32_MIN, INT32_MIN + 239};
    constexpr int32_t kFlock = 13;  // a whole group of lanes and part of one
    for (const int32_t tick : ticks) {
        SetUp();
        for (int32_t s = 0; s < kFlock; ++s) {
            place_sheep(s, 300.0f + 200.0f * static_cast<float>(s % 5), 250.0f + 200.0f * static_cast<float>(s / 5));
            app_world_sheep_identity[s] = identities[s];
        }
        app_world_dog_x = 3000.0f;
        app_world_dog_y = 2000.0f;
        app_world_tick = tick;
        build_neighbor_lists();
        expect_lanes_match_one_by_one("tick " + std::to_string(tick));
        if (HasFatalFailure()) return;
    }
}

}  // namespace
