// Starting a course: clamping the index, what the reset clears and keeps,
// the spawned flock, the dog, and the screen fields it sets.
#include "game/courses/course_start.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "game/courses/course_table.h"
#include "game/courses/layout_primitives.h"
#include "game/world/camera.h"
#include "game/world/world_model.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"

namespace {

// Starts courses on the simulation's globals and checks what is left in them, either through
// start_level or through its steps reset_world, add_spawn_block and spawn_sheep. Tests first dirty
// the globals, then start or reset again, so that a field nobody writes shows up as a leftover.
// flock_bits flattens the flock into one vector, which lets two starts be compared in a single
// check. Floats are compared by bit pattern, since a replayable simulation needs the exact value
// and == would take -0.0 for 0.0.
uint32_t bits(float x) {
    return std::bit_cast<uint32_t>(x);
}

// Every per-sheep field of the flock, as bits, for bit-for-bit comparisons.
std::vector<uint32_t> flock_bits() {
    std::vector<uint32_t> out;
    // With the count in front, flocks of different sizes cannot compare equal.
    out.push_back(static_cast<uint32_t>(app_world_active_count));
    for (int32_t s = 0; s < world_sheep_limit(); ++s) {
        for (const float f : {app_world_sheep_x[s], app_world_sheep_y[s], app_world_sheep_vx[s],
                              app_world_sheep_vy[s], app_world_sheep_stress[s],
                              app_world_sheep_direct_pressure[s], app_world_sheep_social_response[s]}) {
            out.push_back(bits(f));
        }
        for (const int32_t v :
             {app_world_sheep_active[s], app_world_sheep_identity[s], app_world_sheep_tag[s],
              app_world_sheep_temper[s], app_world_sheep_facing[s],
              app_world_sheep_strongest_threat_source_identity[s],
              app_world_sheep_alignment_source_identity[s], app_world_sheep_settled[s],
              app_world_sheep_dwell_goal[s], app_world_sheep_dwell_ticks[s],
              app_world_attraction_intent_count[s], app_world_attraction_source_count[s],
              app_world_neighbor_count[s]}) {
            out.push_back(static_cast<uint32_t>(v));
        }
    }
    return out;
}

class CourseStart : public ::testing::Test {
protected:
    // The tests leave their changes in globals shared by the whole program, so each begins with
    // reset globals and a newly built course table.
    void SetUp() override {
        state_globals_reset();
        init_course_table();
    }
};

TEST_F(CourseStart, IndexIsClampedIntoTheCourses) {
    struct Case {
        int32_t asked, started;
    };
    // The courses run from 0 to 29. The int32 limits go to the nearest end like any other index
    // outside, and 17 shows that a valid index passes unchanged.
    const Case cases[] = {{-3, 0}, {42, 29}, {INT32_MIN, 0}, {INT32_MAX, 29}, {17, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        // A start with the index already in range gives the reference; the start with the asked
        // index must then reproduce it.
        start_level(c.started);
        const std::vector<uint32_t> expected = flock_bits();
        const int32_t fences = app_world_fence_count;
        start_level(c.asked);
        EXPECT_EQ(app_world_level_index, c.started);
        EXPECT_EQ(bits(app_world_world_width),
                  bits(static_cast<float>(app_levels_world_width[c.started])));
        EXPECT_EQ(app_world_fence_count, fences);
        // An identity is the course times 500 plus the slot, so slot 0 of course 29 has 14500.
        EXPECT_EQ(app_world_sheep_identity[0], c.started * 500);
        EXPECT_EQ(flock_bits(), expected);
    }
}

TEST_F(CourseStart, RestartGivesTheSameFlockBitForBit) {
    for (const int32_t course : {0, 14, 29}) {
        SCOPED_TRACE(course);
        start_level(course);
        const std::vector<uint32_t> first = flock_bits();
        // Play on: move, stress and settle sheep, fill the working lists,
        // then start another course in between.
        for (int32_t s = 0; s < app_world_active_count; ++s) {
            app_world_sheep_x[s] += 17.0f;
            app_world_sheep_vx[s] = 1.5f;
            app_world_sheep_stress[s] = 40.0f;
            // Every odd slot is settled, so the restart meets both settled and unsettled sheep.
            app_world_sheep_settled[s] = s & 1;
            app_world_sheep_dwell_goal[s] = 0;
            app_world_neighbor_count[s] = 10;
            app_world_attraction_source_count[s] = 5;
            app_world_sheep_strongest_threat_source_identity[s] = 3;
        }
        app_world_tick = 999;
        // The course in between must be a different one, hence 3 when 29 itself is under test.
        start_level(course == 29 ? 3 : 29);
        start_level(course);
        EXPECT_EQ(flock_bits(), first);
        EXPECT_EQ(app_world_tick, 0);
    }
}

TEST_F(CourseStart, SpawnFillsSlotsInBlockOrderWithSlotSeededJitter) {
    // No course is started here: the level only enters the jitter seeds, the identities and the
    // facing.
    const int32_t level = 7;
    reset_world();
    add_spawn_block(100, 200, 0, 3, 4);  // cols 0: a single column
    // The temper goes to every third sheep of the block, counted within the block: its third sheep
    // is slot 5, while slot 2, the third of the flock, belongs to the other block.
    add_spawn_block_with_temper(400, 300, 2, 4, 5, Temper::skittish, 3);
    spawn_sheep(level);
    ASSERT_EQ(app_world_active_count, 7);

    struct Expect {
        int32_t slot;
        float base_x, base_y;
        int32_t tag, temper;
    };
    // The base positions step 34 px across and 31 px down. The second block has two columns, so
    // its third sheep starts a new row at 400, 331.
    const Expect cases[] = {
        {0, 100, 200, 4, 0},  {1, 100, 231, 4, 0},  {2, 100, 262, 4, 0},
        {3, 400, 300, 5, 0},  {4, 434, 300, 5, 0},  {5, 400, 331, 5, Temper::skittish},
        {6, 434, 331, 5, 0},
    };
    for (const Expect& e : cases) {
        SCOPED_TRACE(e.slot);
        const int32_t s = e.slot;
        // The seeds use the slot in the whole flock, not the place in the block. Slot 3, first of
        // the second block, has seeds 3 * 17 + 7 * 5 = 86 and 3 * 29 + 7 * 7 = 136.
        const float jx = hash_noise(s * 17 + level * 5) * 5.0f;
        const float jy = hash_noise(s * 29 + level * 7) * 4.0f;
        EXPECT_EQ(bits(app_world_sheep_x[s]), bits(e.base_x + jx));
        EXPECT_EQ(bits(app_world_sheep_y[s]), bits(e.base_y + jy));
        EXPECT_EQ(app_world_sheep_identity[s], level * 500 + s);
        EXPECT_EQ(app_world_sheep_tag[s], e.tag);
        EXPECT_EQ(app_world_sheep_temper[s], e.temper);
        // The facing is one of 16 directions and wraps: slot 3 on level 7 gets 10.
        EXPECT_EQ(app_world_sheep_facing[s], (s + level) % 16);
        EXPECT_EQ(app_world_sheep_active[s], 1);
        EXPECT_EQ(app_world_sheep_dwell_goal[s], -1);
        EXPECT_EQ(app_world_sheep_alignment_source_identity[s], -1);
    }
    // Slots 0 to 6 are taken by the 3 + 4 sheep, so 7 is the first one left empty.
    EXPECT_EQ(app_world_sheep_active[7], 0);
    EXPECT_EQ(spawn_count_for_tag(5), 4);
    EXPECT_EQ(spawn_count_for_tag(6), 0);
}

TEST_F(CourseStart, ResetClearsOnlyWhatItLists) {
    start_level(9);
    // These values differ from what a reset writes, so the checks below can tell a cleared field
    // from a kept one.
    app_world_sheep_x[3] = 77.0f;
    app_world_sheep_tag[3] = 2;
    app_world_sheep_stress[3] = 50.0f;
    app_world_sheep_active[3] = 1;
    app_world_sheep_settled[3] = 1;
    app_world_sheep_dwell_ticks[3] = 8;
    app_world_fences_x1[40] = 5.0f;
    app_world_dog_x = 321.0f;
    app_world_observations_barycenter_x = 9.0f;
    app_world_observation_history_sample_id[10] = 12;
    app_world_observation_history_count = 600;
    app_world_observation_history_head = 4;
    app_world_delivered = 3;
    app_world_accumulated_stress = 900;
    app_world_awarded_stars = 2;
    app_world_camera_x = 50.0f;
    app_world_grid_head[159] = 4;
    app_world_grid_next[3] = 8;
    app_world_neighbor_ids[30] = 6;

    reset_world();

    // Cleared.
    EXPECT_EQ(app_world_active_count, 0);
    EXPECT_EQ(app_world_delivered, 0);
    EXPECT_EQ(app_world_accumulated_stress, 0);
    EXPECT_EQ(app_world_awarded_stars, 0);
    EXPECT_EQ(app_world_fence_count, 0);
    EXPECT_EQ(app_world_latch_count, 0);
    EXPECT_EQ(app_world_observation_history_count, 0);
    EXPECT_EQ(app_world_observation_history_head, 0);
    EXPECT_EQ(bits(app_world_camera_x), bits(0.0f));
    EXPECT_EQ(bits(app_world_dog_start_x), bits(0.0f));
    // An empty cell holds -1, because 0 is a valid sheep slot.
    for (int32_t c = 0; c < kGridCells; ++c) EXPECT_EQ(app_world_grid_head[c], -1) << c;
    EXPECT_EQ(app_world_sheep_active[3], 0);
    EXPECT_EQ(app_world_sheep_settled[3], 0);
    EXPECT_EQ(app_world_sheep_dwell_ticks[3], 0);
    // The reset must reach slots far beyond the one dirtied above. Here too -1 means none, as goal
    // 0 exists.
    EXPECT_EQ(app_world_sheep_dwell_goal[499], -1);
    EXPECT_EQ(app_world_sheep_strongest_threat_source_identity[499], -1);

    // Kept.
    EXPECT_EQ(app_world_level_index, 9);
    EXPECT_EQ(bits(app_world_world_width), bits(2400.0f));
    EXPECT_EQ(bits(app_world_sheep_x[3]), bits(77.0f));
    EXPECT_EQ(app_world_sheep_tag[3], 2);
    // A reset slot is inactive but keeps its old position, tag and stress. The restart test sets
    // stress to 40 and still expects the same flock, so clearing it is left to another step of
    // start_level.
    EXPECT_EQ(bits(app_world_sheep_stress[3]), bits(50.0f));
    EXPECT_EQ(bits(app_world_fences_x1[40]), bits(5.0f));
    EXPECT_EQ(bits(app_world_dog_x), bits(321.0f));
    EXPECT_EQ(bits(app_world_observations_barycenter_x), bits(9.0f));
    // Old samples stay in the array; with count and head at 0 the history is empty all the same.
    EXPECT_EQ(app_world_observation_history_sample_id[10], 12);
    EXPECT_EQ(app_world_grid_next[3], 8);
    EXPECT_EQ(app_world_neighbor_ids[30], 6);
}

TEST_F(CourseStart, DogGoalsAndCameraAreSetForTheCourse) {
    // The first start only provides a course to disturb; the second one, after the dog and goal
    // fields are changed, is the one under test.
    start_level(29);
    app_world_dog_vx = 3.0f;
    app_world_dog_heading = 90.0f;
    app_world_dog_target_active = 1;
    app_world_dog_bark_ticks = 5;
    app_world_dog_bark_cooldown = 7;
    app_world_goals_delivered[0] = 4;
    app_world_goals_phase[0] = GoalPhase::secured;
    app_world_goals_hold_progress[0] = 0.5f;

    start_level(29);
    EXPECT_EQ(bits(app_world_dog_x), bits(2300.0f));
    EXPECT_EQ(bits(app_world_dog_y), bits(300.0f));
    // The target is put on the dog's own position and is inactive, so no target from an earlier
    // run remains.
    EXPECT_EQ(bits(app_world_dog_target_x), bits(2300.0f));
    EXPECT_EQ(bits(app_world_dog_target_y), bits(300.0f));
    EXPECT_EQ(bits(app_world_dog_vx), bits(0.0f));
    EXPECT_EQ(bits(app_world_dog_heading), bits(0.0f));
    EXPECT_EQ(app_world_dog_target_active, 0);
    EXPECT_EQ(app_world_dog_bark_ticks, 0);
    EXPECT_EQ(app_world_dog_bark_cooldown, 0);
    const int32_t required[3] = {60, 70, 70};
    for (int32_t g = 0; g < 3; ++g) {
        EXPECT_EQ(app_world_goals_required[g], required[g]);
        EXPECT_EQ(app_world_goals_delivered[g], 0);
        EXPECT_EQ(app_world_goals_phase[g], GoalPhase::open);
        EXPECT_EQ(bits(app_world_goals_hold_progress[g]), bits(0.0f));
    }
    // The dog at x 2300 is outside the first view, so the camera moved,
    // and it stays within the field.
    EXPECT_GT(app_world_camera_x, 0.0f);
    EXPECT_LE(app_world_camera_x, camera_max_x());
    EXPECT_GE(app_world_camera_y, 0.0f);
    EXPECT_LE(app_world_camera_y, camera_max_y());

    start_level(0);
    // The camera was moved for course 29, so zero here shows that its position does not carry over
    // to the next course.
    EXPECT_EQ(bits(app_world_camera_x), bits(0.0f));
    EXPECT_EQ(bits(app_world_camera_y), bits(0.0f));
    EXPECT_EQ(app_world_goals_required[0], 12);
}

TEST_F(CourseStart, TutorialAndToastFollowGuidanceAndHint) {
    struct Case {
        int32_t guidance, course;
        int32_t tutorial, toast;
    };
    const Case cases[] = {
        {1, 0, 1, 120},   // early course without a hint
        {1, 2, 1, 300},   // early course with a hint
        {1, 5, 0, 120},   // later course without a hint
        {1, 6, 1, 300},   // later course with a hint
        {1, 18, 1, 300},
        {0, 0, 0, 120},   // guidance off: never the tutorial
        {0, 6, 0, 300},
        {0, 29, 0, 120},
    };
    // The tutorial needs guidance together with an early course or a hint, so course 5 goes
    // without and course 6 has it. The toast depends on the hint alone: 300 with one, 120 without,
    // whatever the guidance.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "guidance " << c.guidance << " course " << c.course);
        app_ui_guidance = c.guidance;
        app_ui_screen = 6;
        app_ui_pointer_blocked = 1;
        // Preset to the opposite of the expected value, so the check passes only if start_level
        // writes the field in both directions.
        app_ui_tutorial = 1 - c.tutorial;
        start_level(c.course);
        EXPECT_EQ(app_ui_screen, UiScreen::playing);
        EXPECT_EQ(app_ui_pointer_blocked, 0);
        EXPECT_EQ(app_ui_tutorial, c.tutorial);
        EXPECT_EQ(app_ui_toast, c.toast);
    }
}

TEST_F(CourseStart, RestoredSpawnStateNeverWritesPastTheFlock) {
    reset_world();
    // The total expected at the end covers kSpawnBlockCapacity blocks, so the count must be cut to
    // the capacity before the block arrays are read.
    app_world_spawn_block_count = 1000;
    for (int32_t j = 0; j < kSpawnBlockCapacity; ++j) {
        app_world_spawn_blocks_count[j] = INT32_MAX;
        // A negative column count and the lowest int32 as the interval would upset a plain
        // division or remainder, so the spawn has to cope with both.
        app_world_spawn_blocks_cols[j] = -5;
        app_world_spawn_blocks_every[j] = INT32_MIN;
    }
    spawn_sheep(1 << 30);
    EXPECT_EQ(app_world_active_count, kSheepCapacity);
    // The level 1 << 30 is clamped to 29 before it is multiplied, which gives the last slot 14999.
    EXPECT_EQ(app_world_sheep_identity[499], 29 * 500 + 499);
    // Wrapping sums, not overflow.
    EXPECT_EQ(total_spawn_count(), wrap_mul_i32(INT32_MAX, kSpawnBlockCapacity));
}

}  // namespace
