// The tick as a whole: its order, screens, completion, and bit-for-bit
// reproducibility over long scripted runs.
#include "game/world/world_step.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "game/courses/course_start.h"
#include "game/courses/course_table.h"
#include "game/world/goals.h"
#include "guest_runtime/maths.h"
#include "tests/host/temp_pref_folder.h"
#include "tests/support/world_fixture.h"
#include "tests/world/herding_script.h"

namespace {

class WorldStepTest : public WorldTest {
protected:
    TempPrefFolder prefs_;
    void SetUp() override {
        WorldTest::SetUp();
        init_course_table();
        app_progress_unlocked = 1;
    }
    // Runs the script for up to `ticks` ticks; returns the ticks run until
    // the screen left playing (or all of them).
    int32_t run(HerdingScript& script, int32_t ticks) {
        for (int32_t t = 0; t < ticks; ++t) {
            if (app_ui_screen != UiScreen::playing) return t;
            herding_input(script);
            world_step();
        }
        return ticks;
    }
};

TEST_F(WorldStepTest, NothingMovesOffThePlayingScreen) {
    start_level(3);
    HerdingScript script;
    run(script, 50);
    for (const int32_t screen : {UiScreen::paused, UiScreen::results, UiScreen::menu}) {
        app_ui_screen = screen;
        const uint64_t before = world_digest();
        world_step();
        EXPECT_EQ(world_digest(), before) << screen;
        EXPECT_EQ(app_world_tick, 50);
    }
}

TEST_F(WorldStepTest, TimersCountDownAfterTheCommitEvenOnTheCompletingTick) {
    // An empty flock is settled on every tick: the 120th completes.
    app_world_world_width = 3200.0f;
    app_world_settled_ticks = 118;
    app_world_dog_x = 3000.0f;
    app_world_dog_y = 400.0f;
    app_world_dog_bark_ticks = 2;
    app_world_dog_bark_cooldown = 1;
    app_ui_toast = 5;
    world_step();
    EXPECT_EQ(app_ui_screen, UiScreen::playing);
    EXPECT_EQ(app_world_tick, 1);
    EXPECT_EQ(app_world_dog_bark_ticks, 1);
    EXPECT_EQ(app_world_dog_bark_cooldown, 0);
    EXPECT_EQ(app_ui_toast, 4);
    world_step();
    EXPECT_EQ(app_ui_screen, UiScreen::results);
    EXPECT_EQ(app_world_awarded_stars, 3);
    EXPECT_EQ(app_world_dog_bark_ticks, 0);
    EXPECT_EQ(app_world_dog_bark_cooldown, 0);
    EXPECT_EQ(app_ui_toast, 3);
    // The camera still followed the dog on that tick (to the field's end).
    EXPECT_EQ(bits(app_world_camera_x), bits(1600.0f));
    EXPECT_EQ(app_world_observation_history_count, 2);
    // And from the next tick on the world stands still.
    world_step();
    EXPECT_EQ(app_world_tick, 2);
}

TEST_F(WorldStepTest, ABarkOfThisTickIsFeltAtOnceAndLosesItsFirstTick) {
    start_level(16);  // stubborn sheep: barking allowed
    ASSERT_EQ(app_world_bark_ok, 1);
    // A stubborn sheep (every fourth of the first block: slot 3) 100 px from
    // the dog feels nothing; during a bark it does.
    app_world_dog_x = app_world_sheep_x[3] - 100.0f;
    app_world_dog_y = app_world_sheep_y[3];
    app_world_dog_target_x = app_world_dog_x;
    app_world_dog_target_y = app_world_dog_y;
    ASSERT_EQ(app_world_sheep_temper[3], Temper::stubborn);
    world_step();
    EXPECT_EQ(bits(app_world_sheep_direct_pressure[3]), 0u);
    EXPECT_EQ(bark(), 1);
    world_step();
    EXPECT_GT(app_world_sheep_direct_pressure[3], 0.0f);
    EXPECT_EQ(app_world_dog_bark_ticks, 39);
    EXPECT_EQ(app_world_dog_bark_cooldown, 299);
}

TEST_F(WorldStepTest, ScriptedRunCompletesTheFirstCourse) {
    start_level(0);
    HerdingScript script;
    const int32_t ran = run(script, 6000);
    ASSERT_EQ(app_ui_screen, UiScreen::results) << "not finished after " << ran << " ticks";
    EXPECT_EQ(app_world_delivered, 12);
    EXPECT_EQ(app_world_goals_delivered[0], 12);
    EXPECT_EQ(app_world_goals_phase[0], GoalPhase::secured);
    EXPECT_EQ(app_world_settled_ticks, 120);
    // Stars by the written rule from the run's own counters.
    const int32_t t = app_world_tick;
    int32_t want = 1 + (t <= app_levels_par_ticks[0] ? 1 : 0) +
                   (app_world_accumulated_stress <= app_levels_calm_budget[0] * 60 ? 1 : 0);
    if (app_world_split_ticks > 180) want = want > 1 ? want - 1 : 1;
    EXPECT_EQ(app_world_awarded_stars, want);
    // This run: over par (1500 ticks) but calm, so two stars.
    EXPECT_EQ(t, 2348);
    EXPECT_EQ(app_world_awarded_stars, 2);
    // Recorded in the progress and the next course opened.
    EXPECT_EQ(app_progress_stars[0], 2);
    EXPECT_EQ(app_progress_best[0], t);
    EXPECT_EQ(app_progress_unlocked, 2);
    EXPECT_EQ(app_progress_generation, 1);
}

// The same scripted input over thousands of ticks on several courses gives
// the same world to the last bit, run after run and in every build type:
// the digest is a constant, so the sanitizer build and the optimised build
// check the same value.
TEST_F(WorldStepTest, ScriptedRunsAreBitReproducible) {
    struct Case {
        int32_t course, ticks, bark_every;
    };
    const Case cases[] = {{0, 3000, 0}, {2, 3000, 0}, {12, 3000, 0}, {16, 3000, 350}, {29, 3000, 300}};
    uint64_t digests[2] = {0, 0};
    for (uint64_t& digest : digests) {
        for (const Case& c : cases) {
            SetUp();
            start_level(c.course);
            HerdingScript script;
            script.bark_every = c.bark_every;
            run(script, c.ticks);
            digest = digest * 1099511628211ull ^ world_digest();
        }
    }
    EXPECT_EQ(digests[0], digests[1]);
    std::printf("world digest %016" PRIx64 "\n", digests[0]);
    EXPECT_EQ(digests[0], 0x4c5ff9224b43ffd2ull);
}

// The every-pair tick is the plain form of the step: the same scripted play
// under both leaves the same world after every tick, on courses with fences,
// carts, gates and barks, the largest course, small flocks and the full 500.
TEST_F(WorldStepTest, EveryPairTickGivesTheSameWorldAfterEveryTick) {
    struct Case {
        int32_t course, sheep, ticks, bark_every;  // sheep > 0: the open field
    };
    const Case cases[] = {{0, 0, 700, 0},    {10, 0, 700, 0}, {16, 0, 700, 350}, {23, 0, 500, 0},
                          {29, 0, 700, 300}, {29, 12, 300, 0}, {29, 40, 300, 0},  {29, 500, 120, 0}};
    for (const Case& c : cases) {
        std::vector<uint64_t> digests[2];
        for (int32_t model = 0; model < 2; ++model) {
            SetUp();
            if (c.sheep > 0) {
                start_open_field(c.sheep);
            } else {
                start_level(c.course);
            }
            HerdingScript script;
            script.bark_every = c.bark_every;
            for (int32_t t = 0; t < c.ticks && app_ui_screen == UiScreen::playing; ++t) {
                herding_input(script);
                if (model == 0) {
                    world_step();
                } else {
                    world_step_every_pair();
                }
                digests[model].push_back(world_digest());
            }
        }
        ASSERT_EQ(digests[0].size(), digests[1].size()) << c.course << " " << c.sheep;
        EXPECT_GT(digests[0].size(), 100u);
        for (size_t t = 0; t < digests[0].size(); ++t) {
            ASSERT_EQ(digests[0][t], digests[1][t]) << "course " << c.course << " sheep " << c.sheep << " tick " << t + 1;
        }
    }
}

// The lanes the processor chooses are a matter of speed only: the same
// scripted play on the portable lanes and on the wide ones leaves the same
// world after every tick.
TEST_F(WorldStepTest, ProcessorLanesLeaveThePortableWorldAfterEveryTick) {
    if (!maths_lanes_available(MathsLanes::wide)) GTEST_SKIP() << "no wide lanes on this processor";
    const MathsLanes chosen = maths_lanes();
    struct Case {
        int32_t course, sheep, ticks, bark_every;  // sheep > 0: the open field
    };
    const Case cases[] = {{3, 0, 600, 0}, {16, 0, 600, 350}, {29, 0, 900, 300}, {29, 500, 200, 0}};
    for (const Case& c : cases) {
        std::vector<uint64_t> digests[2];
        const MathsLanes runs[2] = {MathsLanes::portable, MathsLanes::wide};
        for (int32_t run = 0; run < 2; ++run) {
            ASSERT_EQ(maths_select_lanes(runs[run]), runs[run]);
            SetUp();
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
                digests[run].push_back(world_digest());
            }
        }
        maths_select_lanes(chosen);
        ASSERT_EQ(digests[0].size(), digests[1].size()) << c.course << " " << c.sheep;
        for (size_t t = 0; t < digests[0].size(); ++t) {
            ASSERT_EQ(digests[0][t], digests[1][t]) << "course " << c.course << " sheep " << c.sheep << " tick " << t + 1;
        }
    }
}

}  // namespace
