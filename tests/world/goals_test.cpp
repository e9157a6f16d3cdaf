// Dwell and delivery, goal phases and progress, split, stress, completion.
#include "game/world/goals.h"

#include <climits>

#include "tests/host/temp_pref_folder.h"
#include "tests/support/world_fixture.h"

namespace {

class GoalTest : public WorldTest {
protected:
    TempPrefFolder prefs_;

    // Sheep i committed (and intending to stay) at (x, y) with the tag.
    void put(int32_t i, float x, float y, int32_t tag = 0) {
        place_sheep(i, x, y);
        app_world_sheep_tag[i] = tag;
    }
    void commit_times(int32_t n) {
        for (int32_t t = 0; t < n; ++t) commit_flock_step();
    }
};

TEST_F(GoalTest, SheepSettleAfterDwellingTheGoalsTime) {
    struct Case {
        int32_t kind, ticks;
    };
    const Case cases[] = {{GoalKind::pen, 90}, {GoalKind::barn, 90}, {GoalKind::pasture, 120}, {7, 90}};
    for (const Case& c : cases) {
        SetUp();
        put_goal(1000.0f, 300.0f, 150.0f, 150.0f, c.kind, 0, 44.0f, 2);
        put(0, 1050.0f, 350.0f);
        put(1, 200.0f, 350.0f);  // keeps the course from completing
        app_world_sheep_vx[0] = 0.5f;
        app_world_intents_vx[0] = 0.5f;
        commit_times(c.ticks - 1);
        EXPECT_EQ(app_world_sheep_settled[0], 0) << c.kind;
        EXPECT_EQ(app_world_sheep_dwell_ticks[0], c.ticks - 1) << c.kind;
        EXPECT_EQ(app_world_sheep_dwell_goal[0], 0) << c.kind;
        commit_flock_step();
        EXPECT_EQ(app_world_sheep_settled[0], 1) << c.kind;
        EXPECT_EQ(bits(app_world_sheep_vx[0]), 0u) << c.kind;
        EXPECT_EQ(app_world_sheep_dwell_goal[0], -1);
        EXPECT_EQ(app_world_sheep_dwell_ticks[0], 0);
        EXPECT_EQ(app_world_goals_delivered[0], 1);
        EXPECT_EQ(app_world_delivered, 1);
    }
}

TEST_F(GoalTest, LeavingDrainsTheDwellByFourAndComingBackResumes) {
    put_goal(1000.0f, 300.0f, 150.0f, 150.0f, GoalKind::pen, 0, 44.0f, 2);
    put(0, 500.0f, 350.0f);
    app_world_sheep_dwell_goal[0] = 0;
    app_world_sheep_dwell_ticks[0] = 50;
    commit_flock_step();
    EXPECT_EQ(app_world_sheep_dwell_ticks[0], 46);
    commit_times(11);
    EXPECT_EQ(app_world_sheep_dwell_ticks[0], 2);
    EXPECT_EQ(app_world_sheep_dwell_goal[0], 0);
    // Back inside before the 13th tick out: counting resumes from 2.
    app_world_intents_x[0] = 1050.0f;
    commit_flock_step();
    EXPECT_EQ(app_world_sheep_dwell_ticks[0], 3);
    // Out again until it runs dry: 0 and no goal after the first tick at or below 0.
    app_world_intents_x[0] = 500.0f;
    commit_flock_step();
    EXPECT_EQ(app_world_sheep_dwell_ticks[0], 0);
    EXPECT_EQ(app_world_sheep_dwell_goal[0], -1);
}

TEST_F(GoalTest, WhoMayDwellWhere) {
    struct Case {
        const char* what;
        float x, y;
        int32_t tag, delivered;
        int32_t want_goal;
    };
    // Goal 0 (1000, 300, 150, 150) tag 0; goal 1 the same rectangle, tag 0.
    const Case cases[] = {
        {"inside", 1050.0f, 350.0f, 0, 0, 0},
        {"on the left edge", 1000.0f, 350.0f, 0, 0, -1},
        {"on the right edge", 1150.0f, 350.0f, 0, 0, -1},
        {"on the top edge", 1050.0f, 300.0f, 0, 0, -1},
        {"other tag", 1050.0f, 350.0f, 1, 0, -1},
        {"first goal full: the next one of the tag", 1050.0f, 350.0f, 0, 3, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        put_goal(1000.0f, 300.0f, 150.0f, 150.0f, GoalKind::pen, 0, 44.0f, 3);
        put_goal(1000.0f, 300.0f, 150.0f, 150.0f, GoalKind::pen, 0, 44.0f, 3);
        app_world_goals_delivered[0] = c.delivered;
        put(0, c.x, c.y, c.tag);
        commit_flock_step();
        EXPECT_EQ(app_world_sheep_dwell_goal[0], c.want_goal) << c.what;
        EXPECT_EQ(app_world_sheep_dwell_ticks[0], c.want_goal >= 0 ? 1 : 0) << c.what;
    }
}

TEST_F(GoalTest, PhaseAndHoldProgress) {
    // Required 10, delivered 4, one sheep inside at 45 of 90 dwell ticks.
    put_goal(1000.0f, 300.0f, 150.0f, 150.0f, GoalKind::pen, 0, 44.0f, 10);
    app_world_goals_delivered[0] = 4;
    put(0, 1050.0f, 350.0f);
    app_world_sheep_dwell_goal[0] = 0;
    app_world_sheep_dwell_ticks[0] = 44;  // the commit adds the 45th
    commit_flock_step();
    EXPECT_EQ(app_world_goals_occupants[0], 5);
    EXPECT_EQ(bits(app_world_goals_hold_progress[0]), 0x3ee66666u);  // 4.5 / 10
    EXPECT_EQ(app_world_goals_phase[0], GoalPhase::hold);

    // Drained outside: still counted towards progress, not as an occupant.
    // 4 + 41/90 over 10 is above the delivered share 0.4: still hold.
    app_world_intents_x[0] = 500.0f;
    commit_flock_step();
    EXPECT_EQ(app_world_goals_occupants[0], 4);
    EXPECT_EQ(app_world_goals_phase[0], GoalPhase::hold);
    commit_times(11);  // 41 - 44 -> 0
    EXPECT_EQ(app_world_goals_phase[0], GoalPhase::open);
    EXPECT_EQ(bits(app_world_goals_hold_progress[0]), bits(0.4f));

    // A goal that needs nobody is secured with full progress at once.
    SetUp();
    put_goal(1000.0f, 300.0f, 150.0f, 150.0f, GoalKind::pasture, 5, 0.0f, 0);
    put(0, 500.0f, 350.0f);
    commit_flock_step();
    EXPECT_EQ(app_world_goals_phase[0], GoalPhase::secured);
    EXPECT_EQ(bits(app_world_goals_hold_progress[0]), bits(1.0f));
}

TEST(CourseStars, WrittenRule) {
    struct Case {
        int32_t ticks, par, stress, calm, split;
        int32_t want;
    };
    const Case cases[] = {
        {3000, 3600, 5000, 100, 0, 3},
        {3000, 3600, 5000, 100, 181, 2},
        {3000, 3600, 5000, 100, 180, 3},  // the split must last more than 180 ticks
        {3600, 3600, 6000, 100, 0, 3},    // both bounds are inclusive
        {3601, 3600, 6001, 100, 0, 1},
        {3601, 3600, 6001, 100, 500, 1},  // never below one star
        {3601, 3600, 6000, 100, 0, 2},
        {3000, 3600, INT_MAX, INT_MAX, 0, 2},  // 60 x budget wraps; the time star still counts
    };
    for (const Case& c : cases) {
        EXPECT_EQ(course_stars(c.ticks, c.par, c.stress, c.calm, c.split), c.want)
            << c.ticks << " " << c.stress << " " << c.split;
    }
}

TEST_F(GoalTest, SplitCountsFreeSheepFarFromTheMeanOfAll) {
    // Ten sheep: seven at x 200, three at x 800. The mean (x 380) lies
    // exactly 180 px from the seven, which does not count, and 420 px from
    // the three: three is more than 10 / 5.
    for (int32_t s = 0; s < 7; ++s) put(s, 200.0f, 400.0f);
    for (int32_t s = 7; s < 10; ++s) put(s, 800.0f, 400.0f);
    commit_flock_step();
    EXPECT_EQ(app_world_split_ticks, 1);
    // Two far away are not more than a fifth: the counter falls again.
    app_world_intents_x[7] = 200.0f;
    commit_flock_step();
    EXPECT_EQ(app_world_split_ticks, 0);
    commit_flock_step();
    EXPECT_EQ(app_world_split_ticks, 0);
}

TEST_F(GoalTest, StressIsSummedTruncatedAndAccumulatedWithoutWrapping) {
    put(0, 200.0f, 400.0f);
    put(1, 300.0f, 400.0f);
    app_world_intents_stress[0] = 10.9f;
    app_world_intents_stress[1] = 20.5f;
    app_world_accumulated_stress = 7;
    commit_flock_step();
    EXPECT_EQ(app_world_total_stress, 30);
    EXPECT_EQ(app_world_accumulated_stress, 37);
    // Near the top of the range the sum stops there instead of wrapping to
    // a negative count that would earn the calm star.
    app_world_accumulated_stress = INT_MAX - 10;
    commit_flock_step();
    EXPECT_EQ(app_world_accumulated_stress, INT_MAX);
    commit_flock_step();
    EXPECT_EQ(app_world_accumulated_stress, INT_MAX);
}

TEST_F(GoalTest, CourseCompletesOnTheHundredTwentiethSettledTick) {
    app_world_level_index = 3;
    app_levels_par_ticks[3] = 1950;
    app_levels_calm_budget[3] = 6240;
    app_progress_unlocked = 4;
    app_world_tick = 1000;
    put_goal(1000.0f, 300.0f, 150.0f, 150.0f, GoalKind::pen, 0, 44.0f, 1);
    app_world_goals_delivered[0] = 1;
    put(0, 1050.0f, 350.0f);
    app_world_sheep_settled[0] = 1;
    app_world_accumulated_stress = 100;
    commit_times(119);
    EXPECT_EQ(app_world_settled_ticks, 119);
    EXPECT_EQ(app_ui_screen, UiScreen::playing);
    const int32_t samples = app_world_observation_history_count;
    commit_flock_step();
    EXPECT_EQ(app_ui_screen, UiScreen::results);
    EXPECT_EQ(app_world_awarded_stars, 3);
    EXPECT_EQ(app_progress_stars[3], 3);
    EXPECT_EQ(app_progress_best[3], 1000);
    EXPECT_EQ(app_progress_unlocked, 5);
    // The observation of that tick is still taken.
    EXPECT_EQ(app_world_observation_history_count, samples + 1);
    // Completed once: later commits leave the result alone.
    app_world_accumulated_stress = INT_MAX;
    commit_flock_step();
    EXPECT_EQ(app_world_awarded_stars, 3);
    EXPECT_EQ(app_ui_screen, UiScreen::results);
}

// What the course result hook saw of each call, and the world around it.
struct HookCall {
    int32_t course, stars, ticks, awarded, screen;
};
HookCall g_hook_calls[4];
int32_t g_hook_count = 0;

void capture_course_result(int32_t course, int32_t stars, int32_t ticks) {
    if (g_hook_count < 4) g_hook_calls[g_hook_count] = {course, stars, ticks, app_world_awarded_stars, app_ui_screen};
    g_hook_count = g_hook_count + 1;
}

// The hook is called once per finished course, after the stars are awarded
// and before the results screen opens; without one the world still finishes
// the course and leaves the progress alone.
TEST_F(GoalTest, AFinishedCourseIsHandedToTheHookOnce) {
    for (const bool hooked : {true, false}) {
        SCOPED_TRACE(hooked ? "hooked" : "no hook");
        state_globals_reset();
        for (int32_t c = 0; c < kGridCells; ++c) app_world_grid_head[c] = -1;
        app_ui_screen = UiScreen::playing;
        g_hook_count = 0;
        set_course_result_hook(hooked ? capture_course_result : nullptr);
        app_world_level_index = 2;
        app_levels_par_ticks[2] = 500;
        app_progress_unlocked = 3;
        app_world_tick = 700;
        put_goal(1000.0f, 300.0f, 150.0f, 150.0f, GoalKind::pen, 0, 44.0f, 1);
        app_world_goals_delivered[0] = 1;
        put(0, 1050.0f, 350.0f);
        app_world_sheep_settled[0] = 1;
        commit_times(121);
        EXPECT_EQ(app_ui_screen, UiScreen::results);
        EXPECT_EQ(app_world_awarded_stars, 2);
        EXPECT_EQ(app_progress_stars[2], 0);
        EXPECT_EQ(app_progress_unlocked, 3);
        ASSERT_EQ(g_hook_count, hooked ? 1 : 0);
        if (hooked) {
            EXPECT_EQ(g_hook_calls[0].course, 2);
            EXPECT_EQ(g_hook_calls[0].stars, 2);
            EXPECT_EQ(g_hook_calls[0].ticks, 700);
            EXPECT_EQ(g_hook_calls[0].awarded, 2);
            EXPECT_EQ(g_hook_calls[0].screen, UiScreen::playing);
        }
    }
}

TEST_F(GoalTest, ANotSettledSheepResetsTheSettledCount) {
    put(0, 1050.0f, 350.0f);
    app_world_sheep_settled[0] = 1;
    put(1, 200.0f, 350.0f);
    app_world_settled_ticks = 50;
    commit_flock_step();
    EXPECT_EQ(app_world_delivered, 1);
    EXPECT_EQ(app_world_settled_ticks, 0);
}

}  // namespace
