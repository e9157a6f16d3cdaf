// Derived world values: the field-size defaults and everything computed
// from them, the goal geometry and the loop bounds taken from state counts.
#include "game/world/world_model.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "guest_runtime/state_globals.h"

namespace {

// Comparing bit patterns makes the checks exact: one unit of rounding fails, 0.0f and -0.0f count
// as different, and a NaN would match only the same NaN pattern.
uint32_t bits(float x) {
    return std::bit_cast<uint32_t>(x);
}

class WorldModel : public ::testing::Test {
protected:
    // The reset runs once before each TEST_F, not between the cases of a loop, so a case has to
    // write every field it depends on.
    void SetUp() override { state_globals_reset(); }
};

TEST_F(WorldModel, FieldBoundsFollowTheDefaultedSize) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float width, height;  // stored field size
        float w, h;           // size the bounds are computed from
    };
    // The last row shows that the bounds are plain subtractions with no floor at zero: a height of
    // 0.5 gives a sheep_max_y of 0.5 - 36 = -35.5.
    const Case cases[] = {
        {0.0f, 0.0f, 1600.0f, 720.0f},           // before any course
        {-0.0f, -5.0f, 1600.0f, 720.0f},         // zero or below falls back
        {nan, nan, 1600.0f, 720.0f},             // so does a restored NaN
        {2600.0f, 1400.0f, 2600.0f, 1400.0f},    // a course size, unchanged
        {1.0e-30f, 0.5f, 1.0e-30f, 0.5f},        // positive, however small
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        app_world_world_width = c.width;
        app_world_world_height = c.height;
        EXPECT_EQ(bits(world_width_or_default()), bits(c.w));
        EXPECT_EQ(bits(world_height_or_default()), bits(c.h));
        EXPECT_EQ(bits(sheep_max_x()), bits(c.w - 28.0f));
        EXPECT_EQ(bits(sheep_max_y()), bits(c.h - 36.0f));
        EXPECT_EQ(bits(dog_max_x()), bits(c.w - 30.0f));
        EXPECT_EQ(bits(dog_max_y()), bits(c.h - 30.0f));
        EXPECT_EQ(bits(dog_target_max_x()), bits(c.w - 32.0f));
        EXPECT_EQ(bits(border_right_x()), bits(c.w - 18.0f));
        EXPECT_EQ(bits(border_bottom_y()), bits(c.h - 24.0f));
    }
    // The loop derives its expectations from the table, so these checks pin the default field to
    // literal numbers, such as 1600 - 28 = 1572 and 720 - 24 = 696.
    app_world_world_width = 0.0f;
    app_world_world_height = 0.0f;
    EXPECT_EQ(bits(sheep_max_x()), bits(1572.0f));
    EXPECT_EQ(bits(sheep_max_y()), bits(684.0f));
    EXPECT_EQ(bits(border_right_x()), bits(1582.0f));
    EXPECT_EQ(bits(border_bottom_y()), bits(696.0f));
}

TEST_F(WorldModel, GoalGeometryAndKinds) {
    app_world_goal_count = 2;
    app_world_goals_y[1] = 540.0f;
    app_world_goals_h[1] = 156.0f;
    app_world_goals_gate_margin[1] = 44.0f;
    app_world_goals_phase[1] = GoalPhase::hold;
    // The centre is 540 + 0.5 * 156 = 618, and the gate reaches one margin of 44 to either side of
    // it, from 574 to 662.
    EXPECT_EQ(bits(goal_center_y(1)), bits(618.0f));
    EXPECT_EQ(bits(goal_gate_margin(1)), bits(44.0f));
    EXPECT_EQ(bits(goal_gate_top(1)), bits(574.0f));
    EXPECT_EQ(bits(goal_gate_bottom(1)), bits(662.0f));
    EXPECT_TRUE(goal_not_secured(1));
    app_world_goals_phase[1] = GoalPhase::secured;
    EXPECT_FALSE(goal_not_secured(1));

    // An odd height: y + 0.5 * h rounds once, after the halving.
    app_world_goals_y[0] = 16777216.0f;
    // Floats from 16777216 upwards are 2 apart. Half of 3 is 1.5, and 16777217.5 rounds up to
    // 16777218; a half cut down to 1 would give a tie that rounds back to 16777216.
    app_world_goals_h[0] = 3.0f;
    EXPECT_EQ(bits(goal_center_y(0)), bits(16777218.0f));

    // Indices outside the collection read nothing.
    for (const int32_t g : {-1, 4, 1 << 30}) {
        EXPECT_EQ(bits(goal_center_y(g)), bits(0.0f));
        EXPECT_EQ(bits(goal_gate_top(g)), bits(0.0f));
        EXPECT_FALSE(goal_not_secured(g));
    }

    struct KindCase {
        int32_t kind;
        bool walls;
        int32_t dwell;
    };
    // Kinds 3 and -1 match no named kind: they get no walls and the 90-tick dwell. Of the kinds
    // listed, only the pasture dwells for 120.
    const KindCase kinds[] = {{GoalKind::pen, true, 90},     {GoalKind::pasture, false, 120},
                              {GoalKind::barn, true, 90},    {3, false, 90},
                              {-1, false, 90}};
    for (const KindCase& k : kinds) {
        EXPECT_EQ(goal_has_walls(k.kind), k.walls) << k.kind;
        EXPECT_EQ(goal_dwell_ticks(k.kind), k.dwell) << k.kind;
    }

    // The count is still the 2 stored at the top of the test, so the two checks sit on either side
    // of the threshold.
    EXPECT_TRUE(has_several_goals());
    app_world_goal_count = 1;
    EXPECT_FALSE(has_several_goals());
}

TEST_F(WorldModel, LoopBoundsNeverPassTheCapacity) {
    struct Case {
        int32_t stored;
        int32_t sheep, goals, fences, obstacles, surfaces, latches, blocks, observations;
    };
    // Each limit is the stored count clamped to 0 and its own capacity. The INT32_MAX row
    // therefore spells out the capacities, and 96 lands exactly on the fence capacity, below those
    // of sheep and observations and above the rest.
    const Case cases[] = {
        {3, 3, 3, 3, 3, 3, 3, 3, 3},
        {-7, 0, 0, 0, 0, 0, 0, 0, 0},
        {INT32_MIN, 0, 0, 0, 0, 0, 0, 0, 0},
        {INT32_MAX, 500, 4, 96, 16, 8, 4, 6, 600},
        {96, 96, 4, 96, 16, 8, 4, 6, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        app_world_active_count = c.stored;
        app_world_goal_count = c.stored;
        app_world_fence_count = c.stored;
        app_world_obstacle_count = c.stored;
        app_world_surface_count = c.stored;
        app_world_latch_count = c.stored;
        app_world_spawn_block_count = c.stored;
        app_world_observation_history_count = c.stored;
        EXPECT_EQ(world_sheep_limit(), c.sheep);
        EXPECT_EQ(world_goal_limit(), c.goals);
        EXPECT_EQ(world_fence_limit(), c.fences);
        EXPECT_EQ(world_obstacle_limit(), c.obstacles);
        EXPECT_EQ(world_surface_limit(), c.surfaces);
        EXPECT_EQ(world_latch_limit(), c.latches);
        EXPECT_EQ(world_spawn_block_limit(), c.blocks);
        EXPECT_EQ(world_observation_limit(), c.observations);
    }
}

}  // namespace
