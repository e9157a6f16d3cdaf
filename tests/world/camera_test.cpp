// The camera's limits, transforms and dead-zone update.
#include "game/world/camera.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "game/world/world_model.h"
#include "guest_runtime/state_globals.h"

namespace {

uint32_t bits(float x) {
    return std::bit_cast<uint32_t>(x);
}

class Camera : public ::testing::Test {
protected:
    void SetUp() override { state_globals_reset(); }

    static void field(float w, float h) {
        app_world_world_width = w;
        app_world_world_height = h;
    }
    static void dog_at(float x, float y) {
        app_world_dog_x = x;
        app_world_dog_y = y;
    }
    static void sheep_at(int32_t s, float x, float y, bool settled = false) {
        app_world_sheep_active[s] = 1;
        app_world_sheep_settled[s] = settled ? 1 : 0;
        app_world_sheep_x[s] = x;
        app_world_sheep_y[s] = y;
        if (app_world_active_count <= s) app_world_active_count = s + 1;
    }
};

TEST_F(Camera, LimitsAndTransforms) {
    struct Case {
        float w, h, max_x, max_y;
    };
    const Case cases[] = {
        {0, 0, 0, 0},            // unset field: 1600 x 720
        {1600, 720, 0, 0},       // exactly the view
        {1000, 500, 0, 0},       // smaller than the view
        {3200, 720, 1600, 0},    // wider only
        {2600, 1400, 1000, 680},
    };
    for (const Case& c : cases) {
        field(c.w, c.h);
        EXPECT_EQ(bits(camera_max_x()), bits(c.max_x)) << c.w;
        EXPECT_EQ(bits(camera_max_y()), bits(c.max_y)) << c.h;
    }
    app_world_camera_x = 400.0f;
    app_world_camera_y = 0.25f;
    EXPECT_EQ(bits(world_to_screen_x(761.0f)), bits(361.0f));
    EXPECT_EQ(bits(screen_to_world_x(361.0f)), bits(761.0f));
    EXPECT_EQ(bits(screen_to_world_y(100.0f)), bits(100.25f));
}

TEST_F(Camera, FieldThatFitsKeepsTheCameraAtTheOrigin) {
    for (const float w : {1600.0f, 900.0f, 0.0f}) {
        field(w, 720.0f);
        app_world_camera_x = 123.0f;
        app_world_camera_y = 45.0f;
        dog_at(1500.0f, 650.0f);
        sheep_at(0, 1400.0f, 600.0f);
        update_camera();
        EXPECT_EQ(bits(app_world_camera_x), bits(0.0f)) << w;
        EXPECT_EQ(bits(app_world_camera_y), bits(0.0f)) << w;
    }
}

TEST_F(Camera, DeadZoneHoldsThenRecentresOnTheFocus) {
    field(3200.0f, 720.0f);
    sheep_at(0, 1200.0f, 400.0f);
    sheep_at(1, 5.0f, 5.0f, /*settled=*/true);  // settled sheep are not followed
    app_world_sheep_active[2] = 0;                // nor inactive slots
    app_world_sheep_x[2] = 3000.0f;
    app_world_active_count = 3;

    // Dead zone at camera 400: [760, 1640]. Dog, mean 1200 and focus all inside.
    app_world_camera_x = 400.0f;
    dog_at(761.0f, 400.0f);
    update_camera();
    EXPECT_EQ(bits(app_world_camera_x), bits(400.0f));
    EXPECT_EQ(bits(app_world_camera_y), bits(0.0f));

    // The dog steps out: jump to centre the focus (1200 + 759) / 2 = 979.5.
    dog_at(759.0f, 400.0f);
    update_camera();
    EXPECT_EQ(bits(app_world_camera_x), bits(179.5f));
    EXPECT_EQ(bits(app_world_camera_y), bits(0.0f));  // the field is no taller than the view
}

TEST_F(Camera, FollowsTheDogAloneWhenTheFlockIsSettled) {
    field(3200.0f, 720.0f);
    sheep_at(0, 300.0f, 400.0f, /*settled=*/true);
    dog_at(2000.0f, 400.0f);
    update_camera();
    EXPECT_EQ(bits(app_world_camera_x), bits(1200.0f));

    // A focus near the right edge stops at the limit.
    dog_at(3150.0f, 400.0f);
    update_camera();
    EXPECT_EQ(bits(app_world_camera_x), bits(1600.0f));
}

TEST_F(Camera, AxesAreDecidedOnTheirOwn) {
    field(1600.0f, 1500.0f);  // taller only
    app_world_camera_x = 0.0f;
    app_world_camera_y = 0.0f;
    sheep_at(0, 800.0f, 1000.0f);
    dog_at(800.0f, 1101.0f);
    update_camera();
    // focus y = (1101 + 1000) / 2 = 1050.5, candidate 690.5; x never moves.
    EXPECT_EQ(bits(app_world_camera_x), bits(0.0f));
    EXPECT_EQ(bits(app_world_camera_y), bits(690.5f));
    // Inside the new zone [880.5, 1220.5] nothing moves.
    dog_at(900.0f, 1200.0f);
    update_camera();
    EXPECT_EQ(bits(app_world_camera_y), bits(690.5f));
}

TEST_F(Camera, RestoredCountsNeverReadPastTheFlock) {
    field(3200.0f, 720.0f);
    for (int32_t s = 0; s < kSheepCapacity; ++s) sheep_at(s, 2000.0f, 400.0f);
    app_world_active_count = INT32_MAX;
    dog_at(2000.0f, 400.0f);
    update_camera();
    EXPECT_EQ(bits(app_world_camera_x), bits(1200.0f));
}

}  // namespace
