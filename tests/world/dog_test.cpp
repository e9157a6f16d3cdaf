// The dog's steering, collisions and bark.
#include "game/world/dog.h"

#include <limits>

#include "tests/support/world_fixture.h"

namespace {

class DogTest : public WorldTest {
protected:
    void put_dog(float x, float y, float tx, float ty, float vx = 0.0f, float vy = 0.0f) {
        app_world_dog_x = x;
        app_world_dog_y = y;
        app_world_dog_vx = vx;
        app_world_dog_vy = vy;
        app_world_dog_target_x = tx;
        app_world_dog_target_y = ty;
        app_world_dog_target_active = 1;
    }
};

TEST_F(DogTest, WithoutATargetTheDogKeepsEverything) {
    put_dog(300.0f, 400.0f, 900.0f, 400.0f, 1.5f, -2.0f);
    app_world_dog_target_active = 0;
    app_world_dog_heading = 33.0f;
    steer_dog();
    EXPECT_EQ(bits(app_world_dog_x), bits(300.0f));
    EXPECT_EQ(bits(app_world_dog_y), bits(400.0f));
    EXPECT_EQ(bits(app_world_dog_vx), bits(1.5f));
    EXPECT_EQ(bits(app_world_dog_vy), bits(-2.0f));
    EXPECT_EQ(bits(app_world_dog_heading), bits(33.0f));
}

TEST_F(DogTest, SteeringStepsFromTheWrittenConstants) {
    struct Case {
        const char* what;
        float x, y, tx, ty, vx;
        uint32_t want_x, want_vx;
    };
    const Case cases[] = {
        // From rest, 360 px to the right: full acceleration, vx 0.68.
        {"from rest", 100.0f, 400.0f, 460.0f, 400.0f, 0.0f, 0x42c95c29u /* 100.68 */, 0x3f2e147bu /* 0.68 */},
        // 7.9 px away: arrived, damped by 0.72, not moved.
        {"arrived", 100.0f, 400.0f, 107.9f, 400.0f, 1.0f, 0x42c80000u, 0x3f3851ecu /* 0.72 */},
        // Exactly 8 px: the arrival test is strict, so it accelerates.
        {"at 8 px", 100.0f, 400.0f, 108.0f, 400.0f, 0.0f, 0x42c80f79u, 0x3cf79499u},
        // 0.86 x 5 + 0.68 = 4.98, squared above 18: braked once by 0.94.
        {"speed limit", 100.0f, 400.0f, 900.0f, 400.0f, 5.0f, 0x42d15cc6u /* 100 + 4.6812 */, 0x4095cc64u},
        // Below y 684 the arrival radius is 8 px; above it 2 px.
        {"low target far", 100.0f, 690.0f, 103.0f, 690.0f, 0.0f, 0x42c805cdu, 0x3c39af73u},
        {"low target near", 100.0f, 690.0f, 101.9f, 690.0f, 0.0f, 0x42c80000u, 0x00000000u},
    };
    for (const Case& c : cases) {
        SetUp();
        put_dog(c.x, c.y, c.tx, c.ty, c.vx);
        steer_dog();
        EXPECT_EQ(bits(app_world_dog_x), c.want_x) << c.what;
        EXPECT_EQ(bits(app_world_dog_vx), c.want_vx) << c.what;
        EXPECT_EQ(bits(app_world_dog_y), bits(c.y)) << c.what;
    }
}

TEST_F(DogTest, ArrivalRadiusSwitchesAtAbsoluteY684) {
    EXPECT_EQ(bits(dog_arrival_radius_sq(684.0f)), bits(64.0f));
    EXPECT_EQ(bits(dog_arrival_radius_sq(684.01f)), bits(4.0f));
    // The same row on a taller field: the threshold does not follow the field.
    app_world_world_height = 1400.0f;
    EXPECT_EQ(bits(dog_arrival_radius_sq(900.0f)), bits(4.0f));
}

TEST_F(DogTest, HeadingFollowsOnlyAVelocityFastEnough) {
    put_dog(100.0f, 400.0f, 460.0f, 400.0f);
    app_world_dog_heading = 10.0f;
    steer_dog();
    EXPECT_EQ(bits(app_world_dog_heading), bits(90.0f));
    // Arrived with a velocity of 0.05 x 0.72: too slow to turn.
    put_dog(100.0f, 400.0f, 100.0f, 400.0f, 0.0f, 0.05f);
    steer_dog();
    EXPECT_EQ(bits(app_world_dog_heading), bits(90.0f));
}

// A resting dog's velocity decays into the subnormal range and stops on the
// smallest subnormal, which 0.72 rounds back to itself. Flush-to-zero would
// make it 0 and change every later state hash.
TEST_F(DogTest, RestingVelocityKeepsSubnormals) {
    const float tiny = std::numeric_limits<float>::denorm_min();
    put_dog(100.0f, 400.0f, 100.0f, 400.0f, tiny, -3.0f * tiny);
    steer_dog();
    EXPECT_EQ(bits(app_world_dog_vx), 0x00000001u);
    EXPECT_EQ(bits(app_world_dog_vy), 0x80000002u);  // 0.72 x 3 = 2.16 -> 2
    for (int32_t t = 0; t < 10; ++t) steer_dog();
    EXPECT_EQ(bits(app_world_dog_vx), 0x00000001u);
    EXPECT_EQ(bits(app_world_dog_vy), 0x80000001u);
}

TEST_F(DogTest, CollisionsByObstacleAndFenceKind) {
    struct Case {
        const char* what;
        int32_t kind;  // obstacle kind, or -1 for a fence of kind fence_kind
        int32_t fence_kind;
        bool plate_held;
        float x, y;
        float want_x, want_y;
    };
    const Case cases[] = {
        // Square block (200, 300, 100, 100), grown by 16: exact centre ties
        // all four sides and leaves through the left.
        {"block centre", ObstacleKind::block1, 0, false, 250.0f, 350.0f, 184.0f, 350.0f},
        {"block near right", ObstacleKind::block2, 0, false, 310.0f, 350.0f, 316.0f, 350.0f},
        {"block near top", ObstacleKind::block3, 0, false, 250.0f, 290.0f, 250.0f, 284.0f},
        {"block near bottom", ObstacleKind::cart, 0, false, 250.0f, 410.0f, 250.0f, 416.0f},
        {"water", ObstacleKind::water, 0, false, 250.0f, 350.0f, 250.0f, 350.0f},
        // Vertical fence x 600 from y 200 to 500.
        {"plain fence", -1, FenceKind::plain, false, 595.0f, 350.0f, 584.0f, 350.0f},
        {"plain fence right side", -1, FenceKind::plain, false, 610.0f, 350.0f, 616.0f, 350.0f},
        {"fence end reach", -1, FenceKind::plain, false, 595.0f, 516.0f, 584.0f, 516.0f},
        {"past the fence end", -1, FenceKind::plain, false, 595.0f, 516.5f, 595.0f, 516.5f},
        {"hurdle", -1, FenceKind::hurdle, false, 595.0f, 350.0f, 595.0f, 350.0f},
        {"shut gate", -1, FenceKind::gate, false, 595.0f, 350.0f, 584.0f, 350.0f},
        {"open gate", -1, FenceKind::gate, true, 595.0f, 350.0f, 595.0f, 350.0f},
    };
    for (const Case& c : cases) {
        SetUp();
        app_world_latch_count = 1;
        app_world_latches_x[0] = 1000.0f;
        app_world_latches_y[0] = 600.0f;
        app_world_latches_hold[0] = c.plate_held ? 100 : 0;
        if (c.kind >= 0) {
            put_obstacle(200.0f, 300.0f, 100.0f, 100.0f, c.kind);
        } else {
            put_fence(600.0f, 200.0f, 600.0f, 500.0f, c.fence_kind, 0);
        }
        app_world_dog_x = c.x;
        app_world_dog_y = c.y;
        app_world_dog_vx = 1.0f;
        app_world_dog_vy = 1.0f;
        resolve_dog_collisions();
        EXPECT_EQ(bits(app_world_dog_x), bits(c.want_x)) << c.what;
        EXPECT_EQ(bits(app_world_dog_y), bits(c.want_y)) << c.what;
        EXPECT_EQ(bits(app_world_dog_vx), bits(c.want_x != c.x ? 0.0f : 1.0f)) << c.what;
        EXPECT_EQ(bits(app_world_dog_vy), bits(c.want_y != c.y ? 0.0f : 1.0f)) << c.what;
    }
}

TEST_F(DogTest, BottomBorderFenceKeepsOnlySixPixels) {
    // 1600 by 720: the bottom border runs at y 696 from x 18 to 1582.
    put_fence(18.0f, 696.0f, 1582.0f, 696.0f);
    EXPECT_TRUE(is_bottom_border_fence(18.0f, 696.0f, 1582.0f, 696.0f));
    EXPECT_TRUE(is_bottom_border_fence(1582.0f, 696.0f, 18.0f, 696.0f));
    EXPECT_FALSE(is_bottom_border_fence(19.0f, 696.0f, 1582.0f, 696.0f));
    EXPECT_FALSE(is_bottom_border_fence(18.0f, 500.0f, 1582.0f, 500.0f));

    app_world_dog_x = 800.0f;
    app_world_dog_y = 686.0f;  // 10 px above it: left alone
    resolve_dog_collisions();
    EXPECT_EQ(bits(app_world_dog_y), bits(686.0f));
    app_world_dog_y = 693.0f;  // within 6 px, and clamped to dog_max_y 690 anyway
    resolve_dog_collisions();
    EXPECT_EQ(bits(app_world_dog_y), bits(690.0f));

    // Any other horizontal fence keeps the dog 16 px away.
    put_fence(18.0f, 500.0f, 1582.0f, 500.0f);
    app_world_dog_y = 490.0f;
    resolve_dog_collisions();
    EXPECT_EQ(bits(app_world_dog_y), bits(484.0f));
}

TEST_F(DogTest, PenWallsOpenOnlyAtTheGateBandUntilSecured) {
    // Pen (1432, 540, 150, 156), margin 44: centre y 618, band 618 +- 50.
    put_goal(1432.0f, 540.0f, 150.0f, 156.0f, GoalKind::pen, 0, 44.0f, 5);
    struct Case {
        const char* what;
        float x, y;
        int32_t phase;
        float want_x, want_y;
    };
    const Case cases[] = {
        {"in the gate", 1440.0f, 618.0f, GoalPhase::open, 1440.0f, 618.0f},
        {"band edge", 1440.0f, 668.0f, GoalPhase::hold, 1440.0f, 668.0f},
        {"just outside the band", 1440.0f, 668.5f, GoalPhase::open, 1448.0f, 668.5f},
        {"secured", 1428.0f, 618.0f, GoalPhase::secured, 1416.0f, 618.0f},
        {"right wall inside", 1570.0f, 618.0f, GoalPhase::open, 1566.0f, 618.0f},
        {"top wall inside", 1500.0f, 550.0f, GoalPhase::open, 1500.0f, 556.0f},
        {"bottom wall outside", 1500.0f, 700.0f, GoalPhase::open, 1500.0f, 690.0f},  // 712, then clamped
    };
    for (const Case& c : cases) {
        app_world_goals_phase[0] = c.phase;
        app_world_dog_x = c.x;
        app_world_dog_y = c.y;
        resolve_dog_collisions();
        EXPECT_EQ(bits(app_world_dog_x), bits(c.want_x)) << c.what;
        EXPECT_EQ(bits(app_world_dog_y), bits(c.want_y)) << c.what;
    }
    // A pasture has no walls at all.
    app_world_goals_kind[0] = GoalKind::pasture;
    app_world_dog_x = 1434.0f;
    app_world_dog_y = 560.0f;
    resolve_dog_collisions();
    EXPECT_EQ(bits(app_world_dog_x), bits(1434.0f));
}

TEST_F(DogTest, BarkNeedsPermissionAndNoRunningBarkOrCooldown) {
    struct Case {
        int32_t ok, ticks, cooldown;
        int32_t want;
    };
    const Case cases[] = {
        {1, 0, 0, 1},
        {0, 0, 0, 0},    // the course does not allow barking
        {1, 5, 0, 0},    // a bark is running
        {1, 0, 1, 0},    // cooling down
        {1, 0, -3, 1},   // a negative counter counts as run out
    };
    for (const Case& c : cases) {
        app_world_bark_ok = c.ok;
        app_world_dog_bark_ticks = c.ticks;
        app_world_dog_bark_cooldown = c.cooldown;
        EXPECT_EQ(bark(), c.want);
        EXPECT_EQ(app_world_dog_bark_ticks, c.want ? 40 : c.ticks);
        EXPECT_EQ(app_world_dog_bark_cooldown, c.want ? 300 : c.cooldown);
    }
}

TEST_F(DogTest, TemperDistanceFactorWithAndWithoutBark) {
    struct Case {
        int32_t temper, bark_ticks;
        uint32_t want;
    };
    const Case cases[] = {
        {Temper::normal, 0, 0x3f800000u},   {Temper::ram, 0, 0x3f800000u},
        {Temper::stubborn, 0, 0x3fd9999au},  // 1.7
        {Temper::skittish, 0, 0x3f19999au},  // 0.6
        {99, 0, 0x3f800000u},
        {Temper::normal, 1, 0x3ee353f8u},    // 0.444
        {Temper::stubborn, 40, 0x3f413a93u},  // 1.7 x 0.444
        {Temper::skittish, 40, 0x3e886595u},  // 0.6 x 0.444
    };
    for (const Case& c : cases) {
        app_world_dog_bark_ticks = c.bark_ticks;
        EXPECT_EQ(bits(temper_distance_factor(c.temper)), c.want) << c.temper << " " << c.bark_ticks;
    }
}

}  // namespace
