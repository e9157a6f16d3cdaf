// Keeping an intent out of obstacles, off fences, outside walls and in the
// field, and the corner escape.
#include "game/world/sheep_constraints.h"

#include <limits>

#include "game/courses/course_start.h"
#include "game/courses/course_table.h"
#include "tests/support/world_fixture.h"

namespace {

class ConstraintTest : public WorldTest {
protected:
    // Sheep 0's intent at (x, y) with velocity (vx, vy) and the given tag.
    void put_intent(float x, float y, float vx = 1.0f, float vy = 1.0f, int32_t tag = 0) {
        place_sheep(0, x, y, 4);
        app_world_sheep_tag[0] = tag;
        app_world_intents_vx[0] = vx;
        app_world_intents_vy[0] = vy;
    }
    void expect_intent(const char* what, float x, float y, float vx, float vy) {
        EXPECT_EQ(bits(app_world_intents_x[0]), bits(x)) << what;
        EXPECT_EQ(bits(app_world_intents_y[0]), bits(y)) << what;
        EXPECT_EQ(bits(app_world_intents_vx[0]), bits(vx)) << what;
        EXPECT_EQ(bits(app_world_intents_vy[0]), bits(vy)) << what;
    }
};

TEST_F(ConstraintTest, ObstaclesOfEveryKindPushOutThroughTheNearestSide) {
    struct Case {
        const char* what;
        int32_t kind;
        float x, y;
        float want_x, want_y, want_vx, want_vy;
    };
    // Obstacle (200, 300, 100, 100) grown by 10: [190, 310] x [290, 410].
    const Case cases[] = {
        {"centre ties go left", ObstacleKind::block1, 250.0f, 350.0f, 190.0f, 350.0f, 0.0f, 1.0f},
        {"water is solid to sheep", ObstacleKind::water, 260.0f, 350.0f, 310.0f, 350.0f, 0.0f, 1.0f},
        {"cart", ObstacleKind::cart, 250.0f, 295.0f, 250.0f, 290.0f, 1.0f, 0.0f},
        {"bottom", ObstacleKind::block3, 250.0f, 405.0f, 250.0f, 410.0f, 1.0f, 0.0f},
        {"on the grown edge", ObstacleKind::block2, 190.0f, 350.0f, 190.0f, 350.0f, 0.0f, 1.0f},
        {"outside", ObstacleKind::block2, 189.9f, 350.0f, 189.9f, 350.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SetUp();
        put_obstacle(200.0f, 300.0f, 100.0f, 100.0f, c.kind);
        put_intent(c.x, c.y);
        resolve_sheep_collisions(0);
        expect_intent(c.what, c.want_x, c.want_y, c.want_vx, c.want_vy);
    }
}

TEST_F(ConstraintTest, FencesVerticalThenHorizontalAndGatesByPlate) {
    struct Case {
        const char* what;
        int32_t kind;
        bool held;
        float x, y;
        float want_x, want_y, want_vx, want_vy;
    };
    // An L of one vertical fence x 600 (y 200..500) and one horizontal
    // fence y 500 (x 600..900).
    const Case cases[] = {
        {"left of the post", FenceKind::plain, false, 595.0f, 300.0f, 590.0f, 300.0f, 0.0f, 1.0f},
        {"right of the post", FenceKind::plain, false, 605.0f, 300.0f, 610.0f, 300.0f, 0.0f, 1.0f},
        {"hurdles stop sheep", FenceKind::hurdle, false, 605.0f, 300.0f, 610.0f, 300.0f, 0.0f, 1.0f},
        {"open gate", FenceKind::gate, true, 605.0f, 300.0f, 605.0f, 300.0f, 1.0f, 1.0f},
        {"shut gate", FenceKind::gate, false, 605.0f, 300.0f, 610.0f, 300.0f, 0.0f, 1.0f},
        // In the corner both fences push, the horizontal one seeing the
        // vertical one's result.
        {"corner", FenceKind::plain, false, 605.0f, 505.0f, 610.0f, 510.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SetUp();
        app_world_latch_count = 1;
        app_world_latches_x[0] = 1200.0f;
        app_world_latches_hold[0] = c.held ? 1 : 0;
        put_fence(600.0f, 200.0f, 600.0f, 500.0f, c.kind, 0);
        put_fence(600.0f, 500.0f, 900.0f, 500.0f, c.kind, 0);
        put_intent(c.x, c.y);
        resolve_sheep_collisions(0);
        expect_intent(c.what, c.want_x, c.want_y, c.want_vx, c.want_vy);
    }
}

TEST_F(ConstraintTest, OnlyTheGoalsOwnTagPassesItsGateUntilSecured) {
    // Tag-1 pen (1432, 540, 150, 156), margin 44: gate at y 574..662.
    put_goal(1432.0f, 540.0f, 150.0f, 156.0f, GoalKind::pen, 1, 44.0f, 3);
    struct Case {
        const char* what;
        int32_t tag, phase;
        float y;
        float want_x;
    };
    const Case cases[] = {
        {"own tag in the gate", 1, GoalPhase::open, 618.0f, 1425.0f},
        {"own tag at the gate's edge", 1, GoalPhase::hold, 662.0f, 1425.0f},
        {"own tag beside the gate (no tolerance)", 1, GoalPhase::open, 662.5f, 1422.0f},
        {"other tag", 2, GoalPhase::open, 618.0f, 1422.0f},
        {"secured", 1, GoalPhase::secured, 618.0f, 1422.0f},
    };
    for (const Case& c : cases) {
        app_world_goals_phase[0] = c.phase;
        put_intent(1425.0f, c.y, 1.0f, 0.0f, c.tag);
        resolve_goal_walls(0);
        EXPECT_EQ(bits(app_world_intents_x[0]), bits(c.want_x)) << c.what;
    }
    // A barn has the same walls; a pasture none.
    app_world_goals_kind[0] = GoalKind::barn;
    put_intent(1425.0f, 618.0f, 1.0f, 0.0f, 2);
    resolve_goal_walls(0);
    EXPECT_EQ(bits(app_world_intents_x[0]), bits(1422.0f));
    app_world_goals_kind[0] = GoalKind::pasture;
    put_intent(1425.0f, 618.0f, 1.0f, 0.0f, 2);
    resolve_goal_walls(0);
    EXPECT_EQ(bits(app_world_intents_x[0]), bits(1425.0f));
}

// A pen only 19 px wide: the left wall pushes a = x + 3 out to x + 10, which
// is within reach of the right wall, but the right wall still tests a.
TEST_F(ConstraintTest, AllWallsOfAGoalReadTheIntentOnce) {
    put_goal(1000.0f, 300.0f, 19.0f, 200.0f, GoalKind::pen, 1, 20.0f, 3);
    put_intent(1003.0f, 320.0f, 1.0f, 1.0f, 2);
    resolve_goal_walls(0);
    expect_intent("narrow pen", 1010.0f, 320.0f, 0.0f, 1.0f);
}

TEST_F(ConstraintTest, CornerEscapeLeadsAwayFromTheDog) {
    struct Case {
        const char* what;
        float x, y, vx, vy;  // the intent before clamping
        float dog_x, dog_y;
        int32_t identity;
        float want_x, want_y, want_vx, want_vy;
    };
    const Case cases[] = {
        // ox = -272, oy = -8: along y.
        {"top left, dog right", 20.0f, 100.0f, -0.5f, -0.5f, 300.0f, 130.0f, 4, 28.0f, 126.0f, 0.0f, 4.0f},
        // ox = -12, oy = -378: along x.
        {"top left, dog below", 20.0f, 100.0f, -0.5f, -0.5f, 40.0f, 500.0f, 4, 32.0f, 122.0f, 4.0f, 0.0f},
        // Not heading out fast enough on x.
        {"slow on x", 20.0f, 100.0f, -0.005f, -0.5f, 300.0f, 130.0f, 4, 28.0f, 122.0f, -0.005f, -0.5f},
        // Bottom right of 1600 x 720, (1572, 684): ox = -572, oy = -84.
        {"bottom right", 1580.0f, 700.0f, 0.5f, 0.5f, 1000.0f, 600.0f, 4, 1572.0f, 680.0f, 0.0f, -4.0f},
        // ox = oy = -50: an even identity slides along x, an odd one along y.
        {"tie, even", 20.0f, 100.0f, -0.5f, -0.5f, 78.0f, 172.0f, 4, 32.0f, 122.0f, 4.0f, 0.0f},
        {"tie, odd", 20.0f, 100.0f, -0.5f, -0.5f, 78.0f, 172.0f, 5, 28.0f, 126.0f, 0.0f, 4.0f},
        // Against one wall only: no escape.
        {"one wall", 20.0f, 300.0f, -0.5f, -0.5f, 300.0f, 130.0f, 4, 28.0f, 300.0f, -0.5f, -0.5f},
    };
    for (const Case& c : cases) {
        SetUp();
        put_intent(c.x, c.y, c.vx, c.vy);
        app_world_sheep_identity[0] = c.identity;
        app_world_dog_x = c.dog_x;
        app_world_dog_y = c.dog_y;
        resolve_sheep_collisions(0);
        expect_intent(c.what, c.want_x, c.want_y, c.want_vx, c.want_vy);
    }
}

TEST_F(ConstraintTest, OutOfRangeSheepIsIgnored) {
    // The first and the last slot pressed into the top-left corner and
    // heading out of it, inside a pen's walls: any of the calls below that
    // reached a real slot would move one of them.
    put_intent(20.0f, 100.0f, -0.5f, -0.5f);
    place_sheep(kSheepCapacity - 1, 20.0f, 100.0f, 7);
    app_world_intents_vx[kSheepCapacity - 1] = -0.5f;
    app_world_intents_vy[kSheepCapacity - 1] = -0.5f;
    put_goal(10.0f, 90.0f, 40.0f, 40.0f, GoalKind::pen, 1, 10.0f, 0);
    const uint64_t before = world_digest();
    resolve_sheep_collisions(-1);
    resolve_sheep_collisions(kSheepCapacity);
    escape_corner(kSheepCapacity, -1.0f, -1.0f);
    escape_corner(-1, -1.0f, -1.0f);
    resolve_goal_walls(-7);
    resolve_goal_walls(kSheepCapacity);
    EXPECT_EQ(world_digest(), before);
    // The same sheep do move when named by their own slots.
    resolve_sheep_collisions(0);
    resolve_sheep_collisions(kSheepCapacity - 1);
    EXPECT_NE(world_digest(), before);
}

}  // namespace

namespace {

// The constraint map may only skip intents that the constraints would leave
// exactly as they are. Sampled over whole fields with fences, gates open
// and shut, water, carts, blocks and pens (open and secured), and with
// velocities that would trigger the corner escape.
class ConstraintMapTest : public ConstraintTest {};

TEST_F(ConstraintMapTest, SkipsOnlyWhereNothingWouldChange) {
    struct Case {
        int32_t course;
        bool gates_open, secured;
    };
    const Case cases[] = {{2, false, false}, {9, true, false}, {12, false, true}, {29, false, false}};
    const float velocities[][2] = {{-0.5f, -0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {2.0f, -3.0f}};
    for (const Case& c : cases) {
        SetUp();
        init_course_table();
        start_level(c.course);
        for (int32_t l = 0; l < app_world_latch_count; ++l) app_world_latches_hold[l] = c.gates_open ? 50 : 0;
        if (c.secured) app_world_goals_phase[0] = GoalPhase::secured;
        ConstraintMap map;
        constraint_map_build(map);
        ASSERT_FALSE(map.everywhere);
        int32_t skipped = 0;
        int32_t differ = 0;
        const float w = world_width_or_default();
        const float h = world_height_or_default();
        int32_t n = 0;
        for (float y = 90.0f; y < h + 20.0f; y += 3.0f) {
            for (float x = -10.37f; x < w + 20.0f; x += 3.0f) {
                const float* v = velocities[n++ % 4];
                app_world_intents_x[0] = x;
                app_world_intents_y[0] = y;
                app_world_intents_vx[0] = v[0];
                app_world_intents_vy[0] = v[1];
                resolve_sheep_collisions_mapped(map, 0);
                const uint32_t mapped[4] = {bits(app_world_intents_x[0]), bits(app_world_intents_y[0]),
                                            bits(app_world_intents_vx[0]), bits(app_world_intents_vy[0])};
                app_world_intents_x[0] = x;
                app_world_intents_y[0] = y;
                app_world_intents_vx[0] = v[0];
                app_world_intents_vy[0] = v[1];
                resolve_sheep_collisions(0);
                const uint32_t full[4] = {bits(app_world_intents_x[0]), bits(app_world_intents_y[0]),
                                          bits(app_world_intents_vx[0]), bits(app_world_intents_vy[0])};
                if (mapped[0] == bits(x) && mapped[1] == bits(y) && mapped[2] == bits(v[0]) && mapped[3] == bits(v[1])) {
                    skipped += 1;
                }
                for (int32_t k = 0; k < 4; ++k) {
                    if (mapped[k] != full[k]) differ += 1;
                }
            }
        }
        EXPECT_EQ(differ, 0) << "course " << c.course;
        EXPECT_GT(skipped, n / 2) << "course " << c.course;  // the map does skip most of an open field
    }
}

// A field size or obstacle that is not a finite number makes the map give up
// skipping rather than guess.
TEST_F(ConstraintMapTest, NonFiniteBoundsSkipNothing) {
    put_obstacle(200.0f, 300.0f, std::numeric_limits<float>::quiet_NaN(), 10.0f, ObstacleKind::block1);
    ConstraintMap map;
    constraint_map_build(map);
    EXPECT_TRUE(map.everywhere);
    SetUp();
    app_world_world_width = 1.0e20f;
    constraint_map_build(map);
    EXPECT_TRUE(map.everywhere);
}

}  // namespace
