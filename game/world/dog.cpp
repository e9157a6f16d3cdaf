#include "game/world/dog.h"

#include "game/world/latches.h"
#include "game/world/world_model.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"

namespace {

// Distance over which the acceleration towards the target ramps up to full.
constexpr float kAccelScale = 180.0f;
constexpr float kVelocityCarry = 0.86f;
constexpr float kAccelGain = 0.68f;
constexpr float kArrivalDamping = 0.72f;
// Above this squared speed (about 4.24 px per tick) the dog is braked once.
constexpr float kSpeedLimitSquared = 18.0f;
constexpr float kSpeedLimitDamping = 0.94f;
constexpr float kArrivalRadiusSq = 64.0f;
// Near the bottom of the field the dog is let closer to its target so that
// it can stand right against the bottom pens. The row is an absolute world y,
// the same whatever the field's height.
constexpr float kLowArrivalRadiusSq = 4.0f;
constexpr float kLowTargetY = 684.0f;

constexpr float kMargin = 16.0f;
constexpr float kBottomBorderMargin = 6.0f;
// The dog slips through a gate a little above and below its opening.
constexpr float kGateTolerance = 6.0f;


constexpr int32_t kBarkTicks = 40;
constexpr int32_t kBarkCooldownTicks = 300;
constexpr float kStubbornFactor = 1.7f;
constexpr float kSkittishFactor = 0.6f;
constexpr float kBarkFactor = 0.444f;

void clamp_dog_into_field() {
    app_world_dog_x = clamp_f32(app_world_dog_x, kDogMinX, dog_max_x());
    app_world_dog_y = clamp_f32(app_world_dog_y, kDogMinY, dog_max_y());
}

// Out through the nearest side of the obstacle grown by the margin; ties go
// to the earlier side in the order left, right, top, bottom.
void push_dog_out_of_obstacle(int32_t i) {
    const float left = app_world_obstacles_x[i] - kMargin;
    const float right = (app_world_obstacles_x[i] + app_world_obstacles_w[i]) + kMargin;
    const float top = app_world_obstacles_y[i] - kMargin;
    const float bottom = (app_world_obstacles_y[i] + app_world_obstacles_h[i]) + kMargin;
    const float x = app_world_dog_x;
    const float y = app_world_dog_y;
    if (!(left <= x && x <= right && top <= y && y <= bottom)) return;
    const float dl = abs_f32(x - left);
    const float dr = abs_f32(x - right);
    const float dt = abs_f32(y - top);
    const float db = abs_f32(y - bottom);
    if (dl <= dr && dl <= dt && dl <= db) {
        app_world_dog_x = left;
        app_world_dog_vx = 0.0f;
    } else if (dr <= dt && dr <= db) {
        app_world_dog_x = right;
        app_world_dog_vx = 0.0f;
    } else if (dt <= db) {
        app_world_dog_y = top;
        app_world_dog_vy = 0.0f;
    } else {
        app_world_dog_y = bottom;
        app_world_dog_vy = 0.0f;
    }
}

void push_dog_off_fence(int32_t i) {
    const float x1 = app_world_fences_x1[i];
    const float y1 = app_world_fences_y1[i];
    const float x2 = app_world_fences_x2[i];
    const float y2 = app_world_fences_y2[i];
    if (x1 == x2) {
        if (app_world_dog_y >= min_f32(y1, y2) - kMargin && app_world_dog_y <= max_f32(y1, y2) + kMargin &&
            abs_f32(app_world_dog_x - x1) <= kMargin) {
            app_world_dog_x = x1 >= app_world_dog_x ? x1 - kMargin : x1 + kMargin;
            app_world_dog_vx = 0.0f;
        }
    }
    const float m = is_bottom_border_fence(x1, y1, x2, y2) ? kBottomBorderMargin : kMargin;
    if (y1 == y2) {
        if (app_world_dog_x >= min_f32(x1, x2) - kMargin && app_world_dog_x <= max_f32(x1, x2) + kMargin &&
            abs_f32(app_world_dog_y - y1) <= m) {
            app_world_dog_y = y1 >= app_world_dog_y ? y1 - m : y1 + m;
            app_world_dog_vy = 0.0f;
        }
    }
}

// The four walls of a pen or barn. The gate band is decided once, from where
// the dog stands before any wall moves it.
void push_dog_off_goal_walls(int32_t g) {
    const bool gate_open = goal_not_secured(g) &&
                           abs_f32(app_world_dog_y - goal_center_y(g)) <= goal_gate_margin(g) + kGateTolerance;
    const float x = app_world_goals_x[g];
    const float y = app_world_goals_y[g];
    const float right = x + app_world_goals_w[g];
    const float bottom = y + app_world_goals_h[g];

    if (app_world_dog_y >= y - kMargin && app_world_dog_y <= bottom + kMargin &&
        abs_f32(app_world_dog_x - x) <= kMargin && !gate_open) {
        app_world_dog_x = x >= app_world_dog_x ? x - kMargin : x + kMargin;
        app_world_dog_vx = 0.0f;
    }
    if (app_world_dog_y >= y - kMargin && app_world_dog_y <= bottom + kMargin &&
        abs_f32(app_world_dog_x - right) <= kMargin) {
        app_world_dog_x = right >= app_world_dog_x ? right - kMargin : right + kMargin;
        app_world_dog_vx = 0.0f;
    }
    if (app_world_dog_x >= x - kMargin && app_world_dog_x <= right + kMargin &&
        abs_f32(app_world_dog_y - y) <= kMargin) {
        app_world_dog_y = y >= app_world_dog_y ? y - kMargin : y + kMargin;
        app_world_dog_vy = 0.0f;
    }
    if (app_world_dog_x >= x - kMargin && app_world_dog_x <= right + kMargin &&
        abs_f32(app_world_dog_y - bottom) <= kMargin) {
        app_world_dog_y = bottom >= app_world_dog_y ? bottom - kMargin : bottom + kMargin;
        app_world_dog_vy = 0.0f;
    }
}

}  // namespace

float dog_arrival_radius_sq(float target_y) {
    return target_y > kLowTargetY ? kLowArrivalRadiusSq : kArrivalRadiusSq;
}

bool is_bottom_border_fence(float x1, float y1, float x2, float y2) {
    return y1 == border_bottom_y() && y2 == border_bottom_y() && min_f32(x1, x2) <= kBorderLeftX &&
           max_f32(x1, x2) >= border_right_x();
}

void steer_dog() {
    if (!app_world_dog_target_active) return;
    const float ex = app_world_dog_target_x - app_world_dog_x;
    const float ey = app_world_dog_target_y - app_world_dog_y;
    const float d2 = ex * ex + ey * ey;
    if (dog_arrival_radius_sq(app_world_dog_target_y) > d2) {
        // Arrived: coast to a stop where it stands. The velocity decays
        // towards the smallest subnormal and stays there, so this must run
        // without flush-to-zero.
        app_world_dog_vx = kArrivalDamping * app_world_dog_vx;
        app_world_dog_vy = kArrivalDamping * app_world_dog_vy;
    } else {
        const float ax = clamp_f32(ex / kAccelScale, -1.0f, 1.0f);
        const float ay = clamp_f32(ey / kAccelScale, -1.0f, 1.0f);
        app_world_dog_vx = kVelocityCarry * app_world_dog_vx + ax * kAccelGain;
        app_world_dog_vy = kVelocityCarry * app_world_dog_vy + ay * kAccelGain;
        if (app_world_dog_vx * app_world_dog_vx + app_world_dog_vy * app_world_dog_vy > kSpeedLimitSquared) {
            app_world_dog_vx = app_world_dog_vx * kSpeedLimitDamping;
            app_world_dog_vy = app_world_dog_vy * kSpeedLimitDamping;
        }
        app_world_dog_x = clamp_f32(app_world_dog_x + app_world_dog_vx, kDogMinX, dog_max_x());
        app_world_dog_y = clamp_f32(app_world_dog_y + app_world_dog_vy, kDogMinY, dog_max_y());
        resolve_dog_collisions();
    }
    if (app_world_dog_vx * app_world_dog_vx + app_world_dog_vy * app_world_dog_vy >= kHeadingMinSpeedSquared) {
        app_world_dog_heading = heading_degrees(app_world_dog_vx, app_world_dog_vy, app_world_dog_heading);
    }
}

void resolve_dog_collisions() {
    const int32_t obstacles = world_obstacle_limit();
    for (int32_t i = 0; i < obstacles; ++i) {
        if (app_world_obstacles_kind[i] == ObstacleKind::water) continue;  // the dog wades
        push_dog_out_of_obstacle(i);
    }
    const int32_t fences = world_fence_limit();
    for (int32_t i = 0; i < fences; ++i) {
        if (fence_blocks_dog(i)) push_dog_off_fence(i);
    }
    const int32_t goals = world_goal_limit();
    for (int32_t g = 0; g < goals; ++g) {
        if (goal_has_walls(app_world_goals_kind[g])) push_dog_off_goal_walls(g);
    }
    clamp_dog_into_field();
}

int32_t bark() {
    if (!app_world_bark_ok || app_world_dog_bark_cooldown > 0 || app_world_dog_bark_ticks > 0) return 0;
    app_world_dog_bark_ticks = kBarkTicks;
    app_world_dog_bark_cooldown = kBarkCooldownTicks;
    return 1;
}

float temper_distance_factor(int32_t temper) {
    float f = 1.0f;
    if (temper == Temper::stubborn) {
        f = kStubbornFactor;
    } else if (temper == Temper::skittish) {
        f = kSkittishFactor;
    }
    return app_world_dog_bark_ticks > 0 ? f * kBarkFactor : f;
}
