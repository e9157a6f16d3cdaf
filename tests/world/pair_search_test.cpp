// The bucketed searches (neighbour lists, separation pairs, nearest pair of
// the observation) against the every-pair rules they stand in for, tick by
// tick over long scripted runs and on piled-up and broken positions. Any
// difference in any bit fails.
#include <cstring>
#include <limits>

#include "game/courses/course_start.h"
#include "game/courses/course_table.h"
#include "game/world/camera.h"
#include "game/world/carts.h"
#include "game/world/flock_intents.h"
#include "game/world/goals.h"
#include "game/world/latches.h"
#include "game/world/neighbors.h"
#include "game/world/observations.h"
#include "game/world/separation.h"
#include "tests/host/temp_pref_folder.h"
#include "tests/support/world_fixture.h"
#include "tests/world/flock_references.h"
#include "tests/world/herding_script.h"

namespace {

struct IntentCopy {
    float x[kSheepCapacity], y[kSheepCapacity], vx[kSheepCapacity], vy[kSheepCapacity];
    void take() {
        std::memcpy(x, app_world_intents_x, sizeof(x));
        std::memcpy(y, app_world_intents_y, sizeof(y));
        std::memcpy(vx, app_world_intents_vx, sizeof(vx));
        std::memcpy(vy, app_world_intents_vy, sizeof(vy));
    }
    void put() const {
        std::memcpy(app_world_intents_x, x, sizeof(x));
        std::memcpy(app_world_intents_y, y, sizeof(y));
        std::memcpy(app_world_intents_vx, vx, sizeof(vx));
        std::memcpy(app_world_intents_vy, vy, sizeof(vy));
    }
    bool same(const IntentCopy& o) const {
        return std::memcmp(x, o.x, sizeof(x)) == 0 && std::memcmp(y, o.y, sizeof(y)) == 0 &&
               std::memcmp(vx, o.vx, sizeof(vx)) == 0 && std::memcmp(vy, o.vy, sizeof(vy)) == 0;
    }
};

struct ListCopy {
    int32_t count[kSheepCapacity];
    int32_t ids[kSheepCapacity * kNeighborSlots];
    int32_t head[kGridCells];
    int32_t next[kSheepCapacity];
    void take() {
        std::memcpy(count, app_world_neighbor_count, sizeof(count));
        std::memcpy(ids, app_world_neighbor_ids, sizeof(ids));
        std::memcpy(head, app_world_grid_head, sizeof(head));
        std::memcpy(next, app_world_grid_next, sizeof(next));
    }
    void put() const {
        std::memcpy(app_world_neighbor_count, count, sizeof(count));
        std::memcpy(app_world_neighbor_ids, ids, sizeof(ids));
        std::memcpy(app_world_grid_head, head, sizeof(head));
        std::memcpy(app_world_grid_next, next, sizeof(next));
    }
    bool same(const ListCopy& o) const {
        return std::memcmp(count, o.count, sizeof(count)) == 0 && std::memcmp(ids, o.ids, sizeof(ids)) == 0 &&
               std::memcmp(head, o.head, sizeof(head)) == 0 && std::memcmp(next, o.next, sizeof(next)) == 0;
    }
};

class PairSearchTest : public WorldTest {
protected:
    TempPrefFolder prefs_;
    IntentCopy before_, fast_, slow_;
    ListCopy fast_lists_, slow_lists_;

    void SetUp() override {
        WorldTest::SetUp();
        init_course_table();
        app_progress_unlocked = 30;
    }

    // Neighbour lists both ways, the bucketed search first so that it
    // starts from whatever lists the world holds (last tick's, or broken
    // ones). Both leave the same lists behind when they agree.
    // The bucketed search is also run on its own, as build_neighbor_lists
    // leaves small flocks to the every-pair one.
    bool lists_agree() {
        ListCopy before;
        before.take();
        build_neighbor_lists_bucketed();
        ListCopy bucketed;
        bucketed.take();
        before.put();
        build_neighbor_lists();
        fast_lists_.take();
        build_neighbor_lists_every_pair();
        slow_lists_.take();
        return fast_lists_.same(slow_lists_) && bucketed.same(slow_lists_);
    }

    // Separation both ways from the same intents; the bucketed result stays.
    // Also the bucketed passes on their own, as separate_intents leaves
    // small flocks to the every-pair ones.
    bool separation_agrees() {
        before_.take();
        separate_intents_every_pair();
        slow_.take();
        before_.put();
        ConstraintMap constraints;
        constraint_map_build(constraints);
        separate_intents_bucketed(constraints);
        IntentCopy bucketed;
        bucketed.take();
        before_.put();
        separate_intents();
        fast_.take();
        return fast_.same(slow_) && bucketed.same(slow_);
    }

    bool spacing_agrees() {
        const float pairwise = observation_min_spacing_every_pair();
        const float want = pairwise < 1000000.0f ? pairwise : 0.0f;
        return bits(app_world_observations_min_spacing) == bits(want) &&
               bits(observation_min_spacing_bucketed()) == bits(pairwise);
    }

    // One world tick in the step's order, checking every search on the way.
    void checked_tick(int32_t& failures) {
        app_world_tick = app_world_tick + 1;
        update_latches();
        update_carts();
        resolve_dog_collisions();
        steer_dog();
        if (!lists_agree()) failures += 1;
        compute_sheep_intents();
        if (!separation_agrees()) failures += 1;
        commit_flock_step();
        if (!spacing_agrees()) failures += 1;
        update_camera();
        if (app_world_dog_bark_ticks > 0) app_world_dog_bark_ticks -= 1;
        if (app_world_dog_bark_cooldown > 0) app_world_dog_bark_cooldown -= 1;
    }

    void run_checked(int32_t ticks, int32_t bark_every, const char* what) {
        HerdingScript script;
        script.bark_every = bark_every;
        int32_t failures = 0;
        int32_t t = 0;
        for (; t < ticks && app_ui_screen == UiScreen::playing; ++t) {
            herding_input(script);
            checked_tick(failures);
            if (failures > 0) break;
        }
        EXPECT_EQ(failures, 0) << what << " diverged at tick " << app_world_tick;
        EXPECT_GT(t, 0) << what;
    }
};

TEST_F(PairSearchTest, CoursesMatchTheEveryPairRulesTickByTick) {
    struct Case {
        int32_t course, ticks, bark_every;
    };
    // Fences and plates, carts, stubborn sheep with barks, gates, and the
    // largest flock with every temper.
    const Case cases[] = {{0, 2500, 0}, {12, 1500, 0}, {16, 1500, 350}, {23, 1500, 0}, {29, 2000, 300}};
    for (const Case& c : cases) {
        SetUp();
        start_level(c.course);
        run_checked(c.ticks, c.bark_every, ("course " + std::to_string(c.course)).c_str());
    }
}

TEST_F(PairSearchTest, FullFlockInOneFieldMatches) {
    start_open_field(500);
    run_checked(400, 0, "500 sheep");
}

// Small flocks cover a corner of the field's buckets: the searches read
// only the buckets around the free sheep, out to the field's edges and
// beyond them, and settled sheep elsewhere still get their lists.
TEST_F(PairSearchTest, SmallFlocksInCornersAndApartMatch) {
    struct Placement {
        const char* what;
        float x0, y0;       // the free sheep, in a row 30 px apart from here
        int32_t free;       // how many of the 12 are free
        float settled_x, settled_y;  // the others, settled in a cluster here
    };
    const Placement cases[] = {
        {"top left", 30.0f, 124.0f, 5, 2500.0f, 1300.0f},
        {"bottom right", 2440.0f, 1362.0f, 5, 40.0f, 130.0f},
        {"beyond the field", -900.0f, 60000.0f, 4, 1300.0f, 700.0f},
        {"one free sheep", 1300.0f, 700.0f, 1, 1330.0f, 720.0f},
        {"none free", 0.0f, 0.0f, 0, 1300.0f, 700.0f},
        {"all free", 2000.0f, 400.0f, 12, 0.0f, 0.0f},
    };
    for (const Placement& c : cases) {
        SetUp();
        start_open_field(12);
        for (int32_t s = 0; s < 12; ++s) {
            const bool free = s < c.free;
            app_world_sheep_settled[s] = free ? 0 : 1;
            const float along = static_cast<float>(s);
            const float column = static_cast<float>(s % 4);
            const float row = static_cast<float>(s / 4);
            const float zigzag = static_cast<float>(s % 2);
            app_world_sheep_x[s] = free ? c.x0 + 30.0f * along : c.settled_x + 9.0f * column;
            app_world_sheep_y[s] = free ? c.y0 + 7.0f * zigzag : c.settled_y + 11.0f * row;
        }
        EXPECT_TRUE(lists_agree()) << c.what;
        compute_sheep_intents();
        EXPECT_TRUE(separation_agrees()) << c.what;
        record_observation();
        EXPECT_TRUE(spacing_agrees()) << c.what;
    }
    // Two free clusters at opposite corners, then a small flock driven.
    SetUp();
    start_open_field(25);
    for (int32_t s = 0; s < 25; ++s) {
        const bool left = s % 2 == 0;
        app_world_sheep_x[s] = (left ? 40.0f : 2500.0f) + 20.0f * static_cast<float>(s % 5);
        app_world_sheep_y[s] = (left ? 130.0f : 1300.0f) + 5.0f * static_cast<float>(s % 3);
    }
    EXPECT_TRUE(lists_agree());
    SetUp();
    start_open_field(25);
    run_checked(600, 0, "25 sheep");
}

// The nearest pair in every placement its two buckets (48 px) can have:
// one bucket, side by side, one above the other and both diagonals, either
// sheep slotted first, on both sides of bucket edges and at the field's
// edge buckets. The rest of the flock stands in a lattice, away from the
// pair and farther apart, but near enough that a search missing the pair
// would report the lattice's spacing rather than search everything.
TEST_F(PairSearchTest, NearestPairInEveryBucketPlacementMatches) {
    struct Offset {
        const char* what;
        float dx, dy;
    };
    const Offset offsets[] = {
        {"one bucket", 3.0f, 4.0f},      {"right", 9.0f, 0.5f},     {"left", -9.0f, 0.25f},
        {"below", 0.5f, 9.0f},           {"above", 0.25f, -9.0f},   {"below right", 6.0f, 7.0f},
        {"below left", -6.0f, 7.0f},     {"above right", 6.0f, -7.0f}, {"above left", -7.0f, -6.0f},
        {"farther right", 29.0f, 1.0f},  {"farther below left", -20.0f, 21.0f},
    };
    // Just inside each corner of a bucket (1200 and 720 are bucket edges), so
    // that every diagonal crosses both edges from one of them.
    const float anchors[][2] = {{1199.0f, 719.0f}, {1201.0f, 721.0f}, {1201.0f, 719.0f},
                                {1199.0f, 721.0f}, {30.0f, 124.0f},   {2571.0f, 1363.0f}};
    const auto check = [&](const char* lanes) {
        for (const Offset& o : offsets) {
            for (const auto& a : anchors) {
                for (const bool pair_first : {true, false}) {
                    SetUp();
                    start_open_field(60);
                    for (int32_t s = 0; s < 60; ++s) {
                        app_world_sheep_x[s] = 400.0f + 31.0f * static_cast<float>(s % 10);
                        app_world_sheep_y[s] = 300.0f + 37.0f * static_cast<float>(s / 10);
                    }
                    const int32_t one = pair_first ? 2 : 58;
                    const int32_t other = pair_first ? 41 : 5;
                    app_world_sheep_x[one] = a[0];
                    app_world_sheep_y[one] = a[1];
                    app_world_sheep_x[other] = a[0] + o.dx;
                    app_world_sheep_y[other] = a[1] + o.dy;
                    record_observation();
                    EXPECT_TRUE(spacing_agrees()) << o.what << " at " << a[0] << ", " << a[1] << " on " << lanes;
                }
            }
        }
    };
    // On the portable lanes and, where the processor has them, the wide ones.
    const MathsLanes chosen = maths_lanes();
    ASSERT_EQ(maths_select_lanes(MathsLanes::portable), MathsLanes::portable);
    check("portable lanes");
    if (maths_lanes_available(MathsLanes::wide)) {
        ASSERT_EQ(maths_select_lanes(MathsLanes::wide), MathsLanes::wide);
        check("wide lanes");
    }
    maths_select_lanes(chosen);
}

// Every sheep on one spot: every pair overlaps, pushes exceed the drift
// budget again and again, and the pass falls back to the every-pair loop.
TEST_F(PairSearchTest, PiledUpFlockMatches) {
    start_open_field(500);
    for (int32_t s = 0; s < 500; ++s) {
        app_world_intents_x[s] = 1300.0f + (s % 3 == 0 ? 0.0f : 0.5f * static_cast<float>(s % 7));
        app_world_intents_y[s] = 700.0f;
        app_world_intents_vx[s] = s % 2 == 0 ? 1.0f : -1.0f;
    }
    EXPECT_TRUE(separation_agrees());
    for (int32_t s = 0; s < 500; ++s) {
        app_world_sheep_x[s] = 1300.0f + static_cast<float>(s % 5);
        app_world_sheep_y[s] = 700.0f + static_cast<float>(s % 11);
    }
    EXPECT_TRUE(lists_agree());
}

// A lattice ties many distances, and shared identities tie those too: the
// lists then part by identity and by slot. Built once from no bound, then
// from the lists just made (a few hits each), and again after the sheep have
// swapped places, so that last tick's ten lie anywhere in the block and
// bound anything from a few hits to most of the flock.
TEST_F(PairSearchTest, TiesOnALatticeMatch) {
    for (const float spacing : {10.0f, 14.0f, 24.0f}) {
        // 0 stands for identities far apart, negative ones among them.
        for (const int32_t identities : {100, 7, 1, 0}) {
            SetUp();
            start_open_field(100);
            for (int32_t s = 0; s < 100; ++s) {
                app_world_sheep_x[s] = 1200.0f + spacing * static_cast<float>(s % 10);
                app_world_sheep_y[s] = 600.0f + spacing * static_cast<float>(s / 10);
                app_world_sheep_identity[s] = identities > 0 ? s % identities : (s % 3 - 1) * (1 << 23) + s % 5;
            }
            const std::string what = std::to_string(spacing) + " px, " + std::to_string(identities) + " identities";
            EXPECT_TRUE(lists_agree()) << what << ", no bound";
            EXPECT_TRUE(lists_agree()) << what << ", bound by the lists";
            for (int32_t s = 0; s < 100; ++s) {
                const int32_t to = (s * 37 + 11) % 100;
                if (to <= s) continue;
                const float x = app_world_sheep_x[s];
                const float y = app_world_sheep_y[s];
                app_world_sheep_x[s] = app_world_sheep_x[to];
                app_world_sheep_y[s] = app_world_sheep_y[to];
                app_world_sheep_x[to] = x;
                app_world_sheep_y[to] = y;
            }
            EXPECT_TRUE(lists_agree()) << what << ", after swapping places";
        }
    }
}

// Restored state may hold anything: NaN, infinite and huge coordinates send
// each search to its every-pair form, with the same results.
TEST_F(PairSearchTest, BrokenPositionsMatch) {
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 1.0e30f, -70000.0f, 65535.0f};
    for (const float v : odd) {
        SetUp();
        start_open_field(60);
        app_world_sheep_x[7] = v;
        app_world_sheep_y[9] = v;
        app_world_intents_x[7] = v;
        app_world_intents_y[11] = v;
        EXPECT_TRUE(lists_agree()) << v;
        EXPECT_TRUE(separation_agrees()) << v;
        record_observation();
        EXPECT_TRUE(spacing_agrees()) << v;
    }
    // Last tick's lists are only a hint to the search: lists naming the
    // wrong sheep, the same sheep twice, settled or far ones, or slots past
    // the flock give the same result.
    for (int32_t variant = 0; variant < 4; ++variant) {
        SetUp();
        start_open_field(60);
        app_world_sheep_settled[5] = 1;
        for (int32_t j = 0; j < 60; ++j) {
            app_world_neighbor_count[j] = variant == 3 ? 1000 : 10;
            for (int32_t p = 0; p < 10; ++p) {
                int32_t k = (j * 7 + p * 13 + variant) % 60;
                if (variant == 1) k = p % 3;
                if (variant == 2) k = p == 4 ? 600 : (j + p + 1) % 60;
                app_world_neighbor_ids[j * 10 + p] = k;
            }
        }
        EXPECT_TRUE(lists_agree()) << "variant " << variant;
    }
    // A restored field size far beyond any course.
    for (const float size : {1.0e20f, 3.0e9f, 1.0f}) {
        SetUp();
        start_open_field(60);
        app_world_world_width = size;
        app_world_world_height = size;
        EXPECT_TRUE(lists_agree()) << size;
        compute_sheep_intents();
        EXPECT_TRUE(separation_agrees()) << size;
        record_observation();
        EXPECT_TRUE(spacing_agrees()) << size;
    }
}

}  // namespace
