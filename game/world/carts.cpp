/*
 * Moves each cart once per call and writes position and speed back to the obstacle arrays, where
 * the sign of the speed carries the direction to the next call.
 */
#include "game/world/carts.h"

#include "game/world/world_model.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"

void update_carts() {
    const int32_t count = world_obstacle_limit();
    for (int32_t i = 0; i < count; ++i) {
        if (app_world_obstacles_kind[i] != ObstacleKind::cart) continue;
        const bool along_y = app_world_obstacles_slide[i] == kCartSlideY;
        float p = along_y ? app_world_obstacles_y[i] : app_world_obstacles_x[i];
        p = p + app_world_obstacles_speed[i];
        // With lo 100, a cart at 102 and speed -3 reaches 99, so it is set to 100 with speed 3.
        // Taking the absolute value, not flipping the sign, makes it head inward whatever its sign
        // was.
        if (app_world_obstacles_lo[i] >= p) {
            p = app_world_obstacles_lo[i];
            app_world_obstacles_speed[i] = abs_f32(app_world_obstacles_speed[i]);
        } else if (p >= app_world_obstacles_hi[i]) {
            p = app_world_obstacles_hi[i];
            app_world_obstacles_speed[i] = -abs_f32(app_world_obstacles_speed[i]);
        }
        if (along_y) {
            app_world_obstacles_y[i] = p;
        } else {
            app_world_obstacles_x[i] = p;
        }
    }
}
