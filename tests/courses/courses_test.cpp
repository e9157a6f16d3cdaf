// The 30 courses: the table rows and what each layout builds when the
// course starts. The expected values are taken from the course design, not
// from the code that builds them.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "game/courses/course_table.h"
#include "game/courses/layout_primitives.h"
#include "game/courses/layouts.h"
#include "game/courses/course_start.h"
#include "game/world/world_model.h"
#include "guest_runtime/state_globals.h"

namespace {

// Floats are compared through their bit patterns, so the tests ask for exact equality with no
// tolerance. This also tells 0.0 from -0.0, so an expected value must round to the very same float
// the game stores.
uint32_t bits(float x) {
    return std::bit_cast<uint32_t>(x);
}

// The initialisers in kRows are positional and every field is an int32_t, so swapping two fields
// here still compiles and silently changes what each number is compared with.
struct Row {
    int32_t count, width, height, goals, par_ticks, calm_budget, hint, chapter;
};

// The position in the array is the course number. A row too many does not compile, but a missing
// one leaves zeros at the end, which the comparison with the course table then reports.
constexpr Row kRows[kCourseCount] = {
    {12, 1600, 720, 1, 1500, 2400, 0, 0},      {16, 1600, 720, 1, 1590, 3400, 0, 0},
    {20, 1600, 720, 1, 1740, 4640, 1, 0},      {24, 1600, 720, 1, 1950, 6240, 2, 0},
    {28, 2000, 900, 1, 2520, 9410, 0, 0},      {32, 2000, 900, 1, 2130, 9090, 0, 1},
    {36, 2000, 900, 1, 2100, 10080, 3, 1},     {40, 2200, 900, 1, 2250, 12000, 0, 1},
    {44, 2200, 960, 1, 2430, 14260, 4, 1},     {48, 2400, 960, 1, 2880, 18440, 0, 1},
    {40, 2000, 900, 2, 2940, 15680, 5, 2},     {44, 2000, 900, 2, 2790, 16370, 0, 2},
    {40, 2200, 900, 2, 3060, 16320, 6, 2},     {48, 2200, 900, 2, 3090, 19780, 0, 2},
    {52, 2200, 960, 2, 4140, 28710, 0, 2},     {56, 1700, 1400, 2, 5520, 41220, 0, 3},
    {60, 1800, 1500, 2, 5010, 40080, 7, 3},    {64, 1700, 1500, 2, 3270, 27910, 0, 3},
    {70, 1800, 1500, 2, 5340, 49840, 8, 3},    {80, 2000, 1500, 2, 4380, 46720, 0, 3},
    {72, 2200, 900, 3, 3390, 32550, 0, 4},     {78, 2200, 960, 3, 3960, 41190, 0, 4},
    {84, 1700, 1500, 3, 4950, 55440, 0, 4},    {90, 2000, 1200, 3, 3810, 45720, 0, 4},
    {96, 2400, 1000, 3, 4890, 62600, 0, 4},    {100, 2400, 960, 3, 4410, 58800, 0, 5},
    {120, 1900, 1500, 3, 7020, 112320, 0, 5},  {140, 2600, 1000, 3, 4920, 91840, 0, 5},
    {160, 2200, 1300, 3, 5460, 116480, 0, 5},  {200, 2600, 1400, 3, 9180, 244800, 0, 5},
};

// What each layout builds: fences (border fences included), obstacles,
// surfaces, plates, spawn blocks, goals, whether barking is on, dog start.
struct Built {
    // The course number is repeated in each row so that the test can check a row sits at its own
    // index. The fence count includes the four border fences, so course 0 with 5 fences has one
    // inner fence.
    int32_t course, fences, obstacles, surfaces, latches, blocks, goals, bark_ok;
    float dog_x, dog_y;
};

// Course 5, for example, has 4 fences and 14 obstacles: nothing but the border stands as a fence.
// Goals appear here and in kRows, and the test holds the built world to both.
constexpr Built kBuilt[kCourseCount] = {
    {0, 5, 0, 0, 0, 1, 1, 0, 90, 140},      {1, 6, 1, 0, 0, 1, 1, 0, 80, 150},
    {2, 7, 0, 0, 1, 1, 1, 0, 90, 135},      {3, 8, 0, 0, 0, 1, 1, 0, 330, 150},
    {4, 6, 0, 1, 0, 1, 1, 0, 120, 700},     {5, 4, 14, 0, 0, 1, 1, 0, 120, 300},
    {6, 5, 2, 0, 0, 1, 1, 0, 90, 150},      {7, 10, 0, 0, 0, 1, 1, 0, 150, 130},
    {8, 8, 1, 2, 0, 1, 1, 0, 120, 800},     {9, 9, 0, 0, 2, 1, 1, 0, 120, 130},
    {10, 6, 1, 0, 0, 2, 2, 0, 160, 430},    {11, 5, 2, 1, 0, 2, 2, 0, 200, 700},
    {12, 7, 1, 0, 0, 2, 2, 0, 100, 420},    {13, 7, 1, 1, 0, 2, 2, 0, 400, 130},
    {14, 7, 1, 0, 0, 2, 2, 0, 400, 430},    {15, 9, 0, 0, 0, 2, 2, 0, 900, 250},
    {16, 6, 0, 0, 0, 2, 2, 1, 600, 700},    {17, 8, 2, 0, 0, 2, 2, 0, 1300, 400},
    {18, 6, 2, 2, 0, 2, 2, 1, 1500, 700},   {19, 7, 3, 1, 0, 2, 2, 0, 1300, 300},
    {20, 8, 2, 0, 0, 3, 3, 1, 150, 600},    {21, 9, 2, 0, 1, 3, 3, 0, 500, 500},
    {22, 7, 2, 1, 0, 3, 3, 0, 1200, 600},   {23, 10, 1, 0, 2, 3, 3, 0, 1200, 300},
    {24, 7, 1, 1, 0, 3, 3, 1, 450, 650},    {25, 6, 5, 1, 0, 3, 3, 1, 560, 500},
    {26, 12, 2, 0, 1, 3, 3, 1, 1700, 650},  {27, 8, 4, 1, 0, 3, 3, 0, 500, 500},
    {28, 12, 2, 0, 2, 3, 3, 0, 300, 900},   {29, 8, 6, 1, 0, 3, 3, 1, 2300, 300},
};

class Courses : public ::testing::Test {
protected:
    // The game state is global and outlives a test, so it is reset first and the course table is
    // filled afterwards. Every test then begins with the same rows and no world left from the
    // previous one.
    void SetUp() override {
        state_globals_reset();
        init_course_table();
    }
};

// The courses are started one after another with no reset between them. Anything start_level
// failed to clear would therefore show up as a wrong count in the next course.
TEST_F(Courses, EveryCourseBuildsItsLayoutAndFlock) {
    for (int32_t i = 0; i < kCourseCount; ++i) {
        SCOPED_TRACE(testing::Message() << "course " << i);
        const Row& row = kRows[i];
        const Built& b = kBuilt[i];
        // This one is an assert because a row at the wrong index would make all the comparisons
        // below meaningless.
        ASSERT_EQ(b.course, i);

        EXPECT_EQ(app_levels_count[i], row.count);
        EXPECT_EQ(app_levels_world_width[i], row.width);
        EXPECT_EQ(app_levels_world_height[i], row.height);
        EXPECT_EQ(app_levels_goals[i], row.goals);
        EXPECT_EQ(app_levels_par_ticks[i], row.par_ticks);
        EXPECT_EQ(app_levels_calm_budget[i], row.calm_budget);
        EXPECT_EQ(app_levels_hint[i], row.hint);
        EXPECT_EQ(app_levels_chapter[i], row.chapter);
        // Chapters are runs of five courses by integer division: courses 0 to 4 give 0, and course
        // 29 gives 5. This checks the expected rows as well as the table.
        EXPECT_EQ(app_levels_chapter[i], i / 5);
        // For course 7 this is 7 * 37 + 2 * 11 + 1 * 101 + 37 = 259 + 22 + 101 + 37 = 419.
        EXPECT_EQ(app_levels_layout_signature[i], i * 37 + (i % 5) * 11 + (i / 5) * 101 + 37);

        start_level(i);
        EXPECT_EQ(app_world_level_index, i);
        // The table holds whole numbers and the world holds floats. Sizes this small convert
        // exactly, so comparing bits is valid.
        EXPECT_EQ(bits(app_world_world_width), bits(static_cast<float>(row.width)));
        EXPECT_EQ(bits(app_world_world_height), bits(static_cast<float>(row.height)));
        EXPECT_EQ(app_world_fence_count, b.fences);
        EXPECT_EQ(app_world_obstacle_count, b.obstacles);
        EXPECT_EQ(app_world_surface_count, b.surfaces);
        EXPECT_EQ(app_world_latch_count, b.latches);
        EXPECT_EQ(app_world_spawn_block_count, b.blocks);
        EXPECT_EQ(app_world_goal_count, b.goals);
        EXPECT_EQ(app_world_goal_count, row.goals);
        EXPECT_EQ(app_world_bark_ok, b.bark_ok);
        EXPECT_EQ(bits(app_world_dog_start_x), bits(b.dog_x));
        EXPECT_EQ(bits(app_world_dog_start_y), bits(b.dog_y));
        // The first value is the sum over the spawn blocks and the second is the number of sheep
        // really placed. Both must equal the row, so neither a block cut short nor a sheep left
        // out goes unnoticed.
        EXPECT_EQ(total_spawn_count(), row.count);
        EXPECT_EQ(app_world_active_count, row.count);

        // The border fences follow the course size.
        const float w = static_cast<float>(row.width);
        const float h = static_cast<float>(row.height);
        // Each row is x1, y1, x2, y2. The border lies 18 in from both sides, at y 110 and 24 short
        // of the full height: a 1600 by 720 course has its corners at (18, 110) and (1582, 696).
        const float border[4][4] = {{18, 110, w - 18, 110},
                                    {18, 110, 18, h - 24},
                                    {w - 18, 110, w - 18, h - 24},
                                    {18, h - 24, w - 18, h - 24}};
        // The order of the border fences matters as well as their position: they take slots 0 to
        // 3, and a layout's own fences follow from slot 4.
        for (int32_t f = 0; f < 4; ++f) {
            EXPECT_EQ(bits(app_world_fences_x1[f]), bits(border[f][0])) << f;
            EXPECT_EQ(bits(app_world_fences_y1[f]), bits(border[f][1])) << f;
            EXPECT_EQ(bits(app_world_fences_x2[f]), bits(border[f][2])) << f;
            EXPECT_EQ(bits(app_world_fences_y2[f]), bits(border[f][3])) << f;
            EXPECT_EQ(app_world_fences_kind[f], FenceKind::plain);
            EXPECT_EQ(app_world_fences_link[f], -1);
        }
        // Gates name a plate that exists; other fences link nothing.
        for (int32_t f = 0; f < app_world_fence_count; ++f) {
            // A gate's link is an index into the plates, so it must lie from 0 up to but not
            // including the plate count. The value -1 stands for no link.
            if (app_world_fences_kind[f] == FenceKind::gate) {
                EXPECT_GE(app_world_fences_link[f], 0) << f;
                EXPECT_LT(app_world_fences_link[f], app_world_latch_count) << f;
            } else {
                EXPECT_EQ(app_world_fences_link[f], -1) << f;
            }
        }

        // Every spawned sheep and the dog start within their bounds.
        for (int32_t s = 0; s < app_world_active_count; ++s) {
            // The lower limits keep sheep off the border: 28 is 10 past the fence at x 18, and 122
            // is 12 past the one at y 110. The limits themselves are allowed values.
            EXPECT_GE(app_world_sheep_x[s], 28.0f) << s;
            EXPECT_LE(app_world_sheep_x[s], sheep_max_x()) << s;
            EXPECT_GE(app_world_sheep_y[s], 122.0f) << s;
            EXPECT_LE(app_world_sheep_y[s], sheep_max_y()) << s;
        }
        EXPECT_GE(app_world_dog_start_x, 30.0f);
        EXPECT_LE(app_world_dog_start_x, dog_max_x());
        EXPECT_GE(app_world_dog_start_y, 122.0f);
        EXPECT_LE(app_world_dog_start_y, dog_max_y());

        // Goal tags and spawn tags are the same set, and the goals together
        // require the whole flock.
        int32_t required = 0;
        for (int32_t g = 0; g < app_world_goal_count; ++g) {
            // The sum below would still come out right if one goal required nothing and another
            // made up for it, so each goal is checked on its own too.
            EXPECT_GT(app_world_goals_required[g], 0) << "goal " << g;
            required += app_world_goals_required[g];
            // Comparing with the earlier goals only covers each pair once; three goals give the
            // pairs (0,1), (0,2) and (1,2).
            for (int32_t other = 0; other < g; ++other) {
                EXPECT_NE(app_world_goals_tag[other], app_world_goals_tag[g]);
            }
        }
        EXPECT_EQ(required, row.count);
        // Blocks and goals are matched by tag and not by index, so a layout may add them in
        // different orders.
        for (int32_t j = 0; j < app_world_spawn_block_count; ++j) {
            bool has_goal = false;
            for (int32_t g = 0; g < app_world_goal_count; ++g) {
                has_goal = has_goal || app_world_goals_tag[g] == app_world_spawn_blocks_tag[j];
            }
            EXPECT_TRUE(has_goal) << "block " << j;
        }
    }
}

// Spot checks of fields that the counts cannot vouch for. Each start_level replaces the world, so
// the expectations for a course have to stand before the next course is started.
TEST_F(Courses, PrimitivesStoreTheirFollowUpFieldsInCallOrder) {
    start_level(29);
    // Course 29: three tempered blocks of 60, 70 and 70.
    const int32_t counts[3] = {60, 70, 70};
    const int32_t tempers[3] = {Temper::stubborn, Temper::skittish, Temper::ram};
    const int32_t every[3] = {6, 7, 7};
    for (int32_t j = 0; j < 3; ++j) {
        EXPECT_EQ(app_world_spawn_blocks_count[j], counts[j]);
        EXPECT_EQ(app_world_spawn_blocks_temper[j], tempers[j]);
        EXPECT_EQ(app_world_spawn_blocks_every[j], every[j]);
        EXPECT_EQ(app_world_spawn_blocks_tag[j], j);
        EXPECT_EQ(app_world_spawn_blocks_cols[j], 10);
    }
    // Course 29 is 2600 by 1400, so its lower border is at 1400 - 24 = 1376 and its right one at
    // 2600 - 18 = 2582.
    EXPECT_EQ(bits(app_world_fences_y1[3]), bits(1376.0f));
    EXPECT_EQ(bits(app_world_fences_x1[2]), bits(2582.0f));
    // The cart is the sixth obstacle, after five blocks.
    EXPECT_EQ(app_world_obstacles_kind[5], ObstacleKind::cart);
    // The slide, range and speed must land in the same slot as the cart itself, not in that of a
    // block before it.
    EXPECT_EQ(app_world_obstacles_slide[5], 1);
    EXPECT_EQ(bits(app_world_obstacles_lo[5]), bits(1050.0f));
    EXPECT_EQ(bits(app_world_obstacles_hi[5]), bits(1300.0f));
    EXPECT_EQ(bits(app_world_obstacles_speed[5]), bits(1.6f));
    EXPECT_EQ(app_world_goals_kind[2], GoalKind::pasture);
    EXPECT_EQ(bits(app_world_goals_gate_margin[2]), bits(0.0f));

    // Course 8: the slope comes after the surface, drag 1 and no hesitation.
    start_level(8);
    EXPECT_EQ(bits(app_world_surfaces_drag[0]), bits(0.68f));
    EXPECT_EQ(bits(app_world_surfaces_hesitation[0]), bits(0.06f));
    // The plain surface pushes nothing, while the slope in slot 1 pushes along y only, towards
    // smaller y.
    EXPECT_EQ(bits(app_world_surfaces_push_y[0]), bits(0.0f));
    EXPECT_EQ(bits(app_world_surfaces_drag[1]), bits(1.0f));
    EXPECT_EQ(bits(app_world_surfaces_hesitation[1]), bits(0.0f));
    EXPECT_EQ(bits(app_world_surfaces_push_x[1]), bits(0.0f));
    EXPECT_EQ(bits(app_world_surfaces_push_y[1]), bits(-0.2f));

    // Course 9: gates after the fences, each naming its plate.
    start_level(9);
    // Course 9 has nine fences, so its two gates take the last slots, 7 and 8, and link to plates
    // 0 and 1.
    EXPECT_EQ(app_world_fences_kind[7], FenceKind::gate);
    EXPECT_EQ(app_world_fences_link[7], 0);
    EXPECT_EQ(app_world_fences_kind[8], FenceKind::gate);
    EXPECT_EQ(app_world_fences_link[8], 1);
    EXPECT_EQ(bits(app_world_latches_x[1]), bits(1420.0f));
    // A plate starts with no hold.
    EXPECT_EQ(app_world_latches_hold[1], 0);

    // Course 3's hurdles follow its two plain fences; course 6's water.
    start_level(3);
    // Slots 0 to 3 are the border, 4 and 5 the plain fences, and 6 and 7 the hurdles, which makes
    // the 8 fences listed in kBuilt.
    EXPECT_EQ(app_world_fences_kind[5], FenceKind::plain);
    EXPECT_EQ(app_world_fences_kind[6], FenceKind::hurdle);
    EXPECT_EQ(app_world_fences_kind[7], FenceKind::hurdle);
    start_level(6);
    EXPECT_EQ(app_world_obstacles_kind[1], ObstacleKind::water);
    EXPECT_EQ(bits(app_world_obstacles_h[1]), bits(446.0f));

    // Rams alone do not enable barking.
    start_level(10);
    EXPECT_EQ(app_world_spawn_blocks_temper[0], Temper::ram);
    EXPECT_EQ(app_world_bark_ok, 0);
}

// The values lie just outside both ends of 0 to 29 and at the limits of int32_t. Not even the
// border fences may appear for them.
TEST_F(Courses, OutOfRangeCourseBuildsNothing) {
    for (const int32_t course : {-1, 30, INT32_MIN, INT32_MAX}) {
        // The reset is inside the loop so that the zeros below speak for this course number alone.
        reset_world();
        build_course_layout(course);
        EXPECT_EQ(app_world_fence_count, 0) << course;
        EXPECT_EQ(app_world_goal_count, 0) << course;
        EXPECT_EQ(app_world_spawn_block_count, 0) << course;
        EXPECT_EQ(bits(app_world_dog_start_x), bits(0.0f)) << course;
    }
}

// Each collection is filled and then offered one more item whose call also sets extra fields. The
// last slot is checked every time, because a follow-up that wrote to the newest item after a
// refused append would overwrite that slot.
TEST_F(Courses, FullCollectionsIgnoreAppendsAndTheirFollowUps) {
    reset_world();
    for (int32_t f = 0; f < kFenceCapacity; ++f) add_fence(1, 2, 3, 4);
    add_gate(5, 6, 7, 8, 3);
    add_hurdle(5, 6, 7, 8);
    EXPECT_EQ(app_world_fence_count, kFenceCapacity);
    EXPECT_EQ(app_world_fences_kind[kFenceCapacity - 1], FenceKind::plain);
    EXPECT_EQ(app_world_fences_link[kFenceCapacity - 1], -1);

    for (int32_t o = 0; o < kObstacleCapacity; ++o) add_obstacle(1, 1, 1, 1, 1);
    add_cart(9, 9, 9, 9, 2, 1, 2, 3);
    add_water(9, 9, 9, 9);
    EXPECT_EQ(app_world_obstacle_count, kObstacleCapacity);
    // The last slot keeps the kind 1 passed to add_obstacle and a slide of 0, so neither the cart
    // nor the water reached it.
    EXPECT_EQ(app_world_obstacles_kind[kObstacleCapacity - 1], 1);
    EXPECT_EQ(app_world_obstacles_slide[kObstacleCapacity - 1], 0);

    for (int32_t s = 0; s < kSurfaceCapacity; ++s) add_surface(1, 1, 1, 1, 0.5f, 0.1f);
    add_slope(9, 9, 9, 9, 1, 1);
    EXPECT_EQ(app_world_surface_count, kSurfaceCapacity);
    // The refused slope carried a push of 1, so a 0 here shows that the last surface was left
    // alone.
    EXPECT_EQ(bits(app_world_surfaces_push_x[kSurfaceCapacity - 1]), bits(0.0f));

    // Each plate's x is its own number, which shows which ones were kept. The last slot holds 3,
    // so the two extra calls were dropped and did not replace an earlier plate.
    for (int32_t p = 0; p < kLatchCapacity + 2; ++p) add_latch(p, 0, 1, 1);
    EXPECT_EQ(app_world_latch_count, kLatchCapacity);
    EXPECT_EQ(bits(app_world_latches_x[kLatchCapacity - 1]), bits(3.0f));
    for (int32_t g = 0; g < kGoalCapacity + 1; ++g) add_goal(g, 0, 1, 1, 0, g, 44);
    EXPECT_EQ(app_world_goal_count, kGoalCapacity);
    EXPECT_EQ(app_world_goals_tag[kGoalCapacity - 1], kGoalCapacity - 1);

    // A stubborn block that does not fit enables nothing.
    for (int32_t j = 0; j < kSpawnBlockCapacity; ++j) add_spawn_block(0, 0, 1, 1, 0);
    add_spawn_block_with_temper(0, 0, 1, 1, 0, Temper::stubborn, 2);
    EXPECT_EQ(app_world_spawn_block_count, kSpawnBlockCapacity);
    EXPECT_EQ(app_world_bark_ok, 0);
    // The refused block asked for 2, but the last stored block keeps its 1.
    EXPECT_EQ(app_world_spawn_blocks_every[kSpawnBlockCapacity - 1], 1);

    // A count no fill level can have (a restored state) is full too.
    app_world_fence_count = -2;
    add_hurdle(1, 1, 1, 1);
    EXPECT_EQ(app_world_fence_count, -2);
}

// All blocks share 500 sheep. The first takes 300, so the second gets 200 of its 250, the third
// gets none of its 5, and the negative count becomes 0.
TEST_F(Courses, SpawnBlocksAreCutToTheRemainingSlots) {
    reset_world();
    add_spawn_block(0, 0, 10, 300, 0);
    add_spawn_block_with_temper(0, 0, 10, 250, 1, Temper::skittish, 0);
    add_spawn_block(0, 0, 10, 5, 2);
    add_spawn_block(0, 0, 10, -4, 2);
    EXPECT_EQ(app_world_spawn_blocks_count[0], 300);
    EXPECT_EQ(app_world_spawn_blocks_count[1], 200);
    EXPECT_EQ(app_world_spawn_blocks_every[1], 1);  // every below 1 counts as 1
    // A skittish block turns barking on even when it has been cut, as long as it was stored.
    EXPECT_EQ(app_world_bark_ok, 1);
    EXPECT_EQ(app_world_spawn_blocks_count[2], 0);
    EXPECT_EQ(app_world_spawn_blocks_count[3], 0);
    EXPECT_EQ(total_spawn_count(), 500);
    EXPECT_EQ(spawn_count_for_tag(1), 200);
    // A tag that no block carries adds up to 0.
    EXPECT_EQ(spawn_count_for_tag(7), 0);
    spawn_sheep(0);
    EXPECT_EQ(app_world_active_count, 500);
}

}  // namespace
