// Plates, gates, carts and fence passability.
#include "game/world/carts.h"
#include "game/world/latches.h"
#include "tests/support/world_fixture.h"

namespace {

// Gives each latch test a single plate in slot 0 and drives it by writing the world's arrays
// directly. A test then moves the dog or sets the hold itself, so no course has to be loaded.
class LatchTest : public WorldTest {
protected:
    void SetUp() override {
        // The base set-up goes first, so the plate is written on top of whatever state it leaves.
        WorldTest::SetUp();
        // One plate at (100, 200), 64 by 64.
        app_world_latches_x[0] = 100.0f;
        app_world_latches_y[0] = 200.0f;
        app_world_latches_w[0] = 64.0f;
        app_world_latches_h[0] = 64.0f;
        // The count is what makes slot 0 an existing plate; latch_held refuses a slot at or beyond
        // it even when that slot has hold left.
        app_world_latch_count = 1;
    }
};

TEST_F(LatchTest, PlateReachesEightPixelsBeyondEveryEdgeInclusive) {
    struct Case {
        float x, y;
        bool on;
    };
    // The grown plate spans x from 100 - 8 = 92 to 100 + 64 + 8 = 172, and y from 192 to 272.
    const Case cases[] = {
        {92.0f, 230.0f, true},    // exactly 8 px left of the left edge
        {91.99f, 230.0f, false},  // 8.01 px
        {172.0f, 230.0f, true},   // 8 px right of the right edge
        {172.01f, 230.0f, false},
        {130.0f, 192.0f, true},   // 8 px above
        {130.0f, 191.99f, false},
        {130.0f, 272.0f, true},   // 8 px below
        {130.0f, 272.01f, false},
        {92.0f, 192.0f, true},    // the grown corner
    };
    for (const Case& c : cases) {
        app_world_dog_x = c.x;
        app_world_dog_y = c.y;
        EXPECT_EQ(dog_on_plate(0), c.on) << c.x << ", " << c.y;
    }
    // The dog still stands on the grown corner from the last case, so these are false because of
    // the index and not the position.
    EXPECT_FALSE(dog_on_plate(-1));
    EXPECT_FALSE(dog_on_plate(kLatchCapacity));
}

TEST_F(LatchTest, HoldIsRefreshedOnThePlateAndRunsDownOffIt) {
    app_world_dog_x = 130.0f;
    app_world_dog_y = 230.0f;
    update_latches();
    EXPECT_EQ(app_world_latches_hold[0], 300);
    EXPECT_TRUE(latch_held(0));

    // Moving x alone is enough to leave the plate, whose reach ends at 172. Each update then takes
    // one off the hold: 299 of them bring 300 down to 1, which still counts as held.
    app_world_dog_x = 600.0f;
    for (int32_t t = 0; t < 299; ++t) update_latches();
    EXPECT_EQ(app_world_latches_hold[0], 1);
    EXPECT_TRUE(latch_held(0));
    update_latches();
    EXPECT_EQ(app_world_latches_hold[0], 0);
    EXPECT_FALSE(latch_held(0));
    // A spent hold stays at 0 and does not go negative.
    update_latches();
    EXPECT_EQ(app_world_latches_hold[0], 0);
}

TEST_F(LatchTest, OnlyAnExistingPlateWithHoldLeftIsHeld) {
    app_world_latches_hold[0] = 5;
    app_world_latches_hold[1] = 5;  // beyond latch_count: never made by the layout
    EXPECT_TRUE(latch_held(0));
    EXPECT_FALSE(latch_held(1));
    EXPECT_FALSE(latch_held(-1));
    EXPECT_FALSE(latch_held(1000));
    app_world_latch_count = 1000;  // a restored count beyond the capacity
    EXPECT_FALSE(latch_held(1000));
}

TEST_F(LatchTest, FencePassabilityByKindAndPlate) {
    // Set by hand, and update_latches is not called here, so plate 0 stays held through the whole
    // table.
    app_world_latches_hold[0] = 10;
    struct Case {
        int32_t kind, link;
        // True where the fence blocks that animal.
        bool sheep, dog;
    };
    const Case cases[] = {
        {FenceKind::plain, -1, true, true},
        {FenceKind::plain, 0, true, true},  // a plain fence ignores any link
        {FenceKind::hurdle, -1, true, false},
        {FenceKind::gate, 0, false, false},  // plate held: open to both
        {FenceKind::gate, -1, true, true},   // no plate: always shut
        {FenceKind::gate, 1, true, true},    // a plate the layout never made
        {7, -1, true, true},                 // unknown kinds block like a plain fence
    };
    for (const Case& c : cases) {
        // Emptying the list first lets each case's fence be the one at index 0 that the checks ask
        // about.
        app_world_fence_count = 0;
        put_fence(10.0f, 10.0f, 10.0f, 50.0f, c.kind, c.link);
        EXPECT_EQ(fence_blocks_sheep(0), c.sheep) << c.kind << " " << c.link;
        EXPECT_EQ(fence_blocks_dog(0), c.dog) << c.kind << " " << c.link;
    }
    app_world_latches_hold[0] = 0;
    EXPECT_TRUE(fence_blocks_sheep(0) && fence_blocks_dog(0));
    // An index outside the fence table blocks nobody.
    EXPECT_FALSE(fence_blocks_sheep(-1));
    EXPECT_FALSE(fence_blocks_dog(kFenceCapacity));
}

TEST_F(WorldTest, CartStopsExactlyOnEachBoundAndTurns) {
    put_obstacle(108.0f, 300.0f, 80.0f, 80.0f, ObstacleKind::cart);
    app_world_obstacles_slide[0] = kCartSlideX;
    app_world_obstacles_lo[0] = 100.0f;
    app_world_obstacles_hi[0] = 110.0f;
    app_world_obstacles_speed[0] = 3.0f;
    // A block beside it never moves, whatever its motion fields say.
    put_obstacle(500.0f, 300.0f, 10.0f, 10.0f, ObstacleKind::block1);
    app_world_obstacles_speed[1] = 3.0f;
    app_world_obstacles_hi[1] = 1000.0f;

    // From 108 a step of 3 would reach 111, so the cart is put on 110 and its speed turns negative
    // in the same update. Later 101 - 3 = 98 falls short of 100, so it stops there and turns back.
    const float xs[] = {110.0f, 107.0f, 104.0f, 101.0f, 100.0f, 103.0f};
    const float speeds[] = {-3.0f, -3.0f, -3.0f, -3.0f, 3.0f, 3.0f};
    for (int32_t t = 0; t < 6; ++t) {
        update_carts();
        EXPECT_EQ(bits(app_world_obstacles_x[0]), bits(xs[t])) << t;
        EXPECT_EQ(bits(app_world_obstacles_speed[0]), bits(speeds[t])) << t;
        EXPECT_EQ(bits(app_world_obstacles_y[0]), bits(300.0f));
    }
    EXPECT_EQ(bits(app_world_obstacles_x[1]), bits(500.0f));
}

TEST_F(WorldTest, CartWithSlideTwoMovesAlongY) {
    put_obstacle(330.0f, 700.0f, 100.0f, 44.0f, ObstacleKind::cart);
    app_world_obstacles_slide[0] = kCartSlideY;
    app_world_obstacles_lo[0] = 470.0f;
    app_world_obstacles_hi[0] = 720.0f;
    app_world_obstacles_speed[0] = 1.6f;
    // Twelve steps of 1.6 reach about 719.2; the thirteenth would pass 720, so it ends on the
    // bound with its speed reversed. Here lo and hi bound y, and x must stay put.
    for (int32_t t = 0; t < 13; ++t) update_carts();
    EXPECT_EQ(bits(app_world_obstacles_y[0]), bits(720.0f));
    EXPECT_EQ(bits(app_world_obstacles_speed[0]), bits(-1.6f));
    EXPECT_EQ(bits(app_world_obstacles_x[0]), bits(330.0f));
}

}  // namespace
