// A scripted player for the world tests and benchmarks. Each tick it gives
// the dog a target the way the input handling does (clamped into the target
// bounds, target_active set) and barks every so often: behind the free part
// of the flock, opposite the goal that flock should enter, or behind the
// worst straggler first. Everything it reads is world state, so the same
// world gives the same input.
#pragma once

#include <cmath>
#include <cstdint>

#include "game/courses/course_start.h"
#include "game/courses/layout_primitives.h"
#include "game/world/camera.h"
#include "game/world/dog.h"
#include "game/world/world_model.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"

struct HerdingScript {
    int32_t bark_every = 0;    // ticks between bark presses; 0 never
    float behind = 70.0f;      // distance of the dog behind what it drives
    float circle = 170.0f;     // radius at which the dog goes round the flock
    bool collecting = false;   // fetching a straggler (kept between ticks)
};

// The goal the script works on: the first one not yet secured, and the
// centre of its free sheep. False when no free sheep remain for any goal.
inline bool herding_focus(int32_t& goal, float& cx, float& cy) {
    const int32_t goals = world_goal_limit();
    const int32_t flock = world_sheep_limit();
    for (int32_t g = 0; g < goals; ++g) {
        if (app_world_goals_phase[g] == GoalPhase::secured) continue;
        double sx = 0.0;
        double sy = 0.0;
        int32_t n = 0;
        for (int32_t i = 0; i < flock; ++i) {
            if (app_world_sheep_settled[i] || app_world_sheep_tag[i] != app_world_goals_tag[g]) continue;
            sx += app_world_sheep_x[i];
            sy += app_world_sheep_y[i];
            n += 1;
        }
        if (n == 0) continue;
        goal = g;
        cx = static_cast<float>(sx / n);
        cy = static_cast<float>(sy / n);
        return true;
    }
    return false;
}

// Unit vector from (x, y) towards (tx, ty), or (1, 0) on the spot.
inline void herding_direction(float x, float y, float tx, float ty, float& ux, float& uy) {
    const float dx = tx - x;
    const float dy = ty - y;
    const float len = std::hypot(dx, dy);
    ux = len > 0.001f ? dx / len : 1.0f;
    uy = len > 0.001f ? dy / len : 0.0f;
}

inline void herding_input(HerdingScript& script) {
    int32_t g = 0;
    float cx = 0.0f;
    float cy = 0.0f;
    if (!herding_focus(g, cx, cy)) return;
    const int32_t flock = world_sheep_limit();
    const int32_t tag = app_world_goals_tag[g];

    // Where the flock should go: outside the gate of a walled goal, then
    // into it; the middle of an open one.
    const float gx = app_world_goals_x[g];
    const float gy = app_world_goals_y[g] + 0.5f * app_world_goals_h[g];
    const bool walled = goal_has_walls(app_world_goals_kind[g]);
    float px = gx + 0.5f * app_world_goals_w[g];
    float py = gy;
    if (walled) {
        const float ox = gx - 80.0f;
        const bool at_gate = std::hypot(cx - ox, cy - gy) < 60.0f || cx > gx - 30.0f;
        px = at_gate ? gx + 0.7f * app_world_goals_w[g] : ox;
    }

    // The free sheep farthest from the others, fetched first when it is too
    // far out; a margin keeps the script from flickering between the two.
    int32_t n = 0;
    float fx = cx;
    float fy = cy;
    float far = 0.0f;
    for (int32_t i = 0; i < flock; ++i) {
        if (app_world_sheep_settled[i] || app_world_sheep_tag[i] != tag) continue;
        n += 1;
        const float d = std::hypot(app_world_sheep_x[i] - cx, app_world_sheep_y[i] - cy);
        if (d > far) {
            far = d;
            fx = app_world_sheep_x[i];
            fy = app_world_sheep_y[i];
        }
    }
    const float reach = 22.0f * std::cbrt(static_cast<float>(n) * static_cast<float>(n)) + 20.0f;
    if (script.collecting && far < 0.6f * reach) script.collecting = false;
    if (!script.collecting && far > reach) script.collecting = true;

    float ax = cx;  // what the dog works on
    float ay = cy;
    float ux = 0.0f;  // the way it should go
    float uy = 0.0f;
    float back = script.behind + 0.5f * far;
    if (script.collecting) {
        ax = fx;
        ay = fy;
        herding_direction(fx, fy, cx, cy, ux, uy);
        back = script.behind;
    } else {
        herding_direction(cx, cy, px, py, ux, uy);
    }
    float tx = ax - ux * back;
    float ty = ay - uy * back;

    // Go round, not through: while the dog is on the wrong side of what it
    // works on, it runs along a circle about it towards the right side.
    float dx = 0.0f;
    float dy = 0.0f;
    herding_direction(ax, ay, app_world_dog_x, app_world_dog_y, dx, dy);
    const float want_x = -ux;
    const float want_y = -uy;
    const float cosine = dx * want_x + dy * want_y;
    if (cosine < 0.5f) {
        const float cross = dx * want_y - dy * want_x;
        // About 52 degrees on: cos and sin of 0.9 rad, written out so that
        // no build folds them differently from another.
        const float c = 0.621609986f;
        const float sn = cross >= 0.0f ? 0.783326924f : -0.783326924f;
        const float rx = dx * c - dy * sn;
        const float ry = dx * sn + dy * c;
        const float radius = script.circle + 0.5f * far;
        tx = ax + rx * radius;
        ty = ay + ry * radius;
    }
    app_world_dog_target_x = clamp_f32(tx, kDogTargetMinX, dog_target_max_x());
    app_world_dog_target_y = clamp_f32(ty, kDogTargetMinY, dog_max_y());
    app_world_dog_target_active = 1;
    if (script.bark_every > 0 && app_world_tick % script.bark_every == script.bark_every - 1) bark();
}

// A field of 2600 by 1400 with only its border fences and one pen, holding
// `count` sheep in one block of 25 columns 34 px apart, the dog at its left.
// The screen is left playing.
inline void start_open_field(int32_t count) {
    app_world_level_index = 29;
    app_world_world_width = 2600.0f;
    app_world_world_height = 1400.0f;
    reset_world();
    add_border_fences();
    add_goal(2432.0f, 1064.0f, 150.0f, 156.0f, GoalKind::pen, 0, 44.0f);
    add_spawn_block(300.0f, 300.0f, 25, count, 0);
    set_dog_start(120.0f, 700.0f);
    spawn_sheep(29);
    app_world_goals_required[0] = spawn_count_for_tag(0);
    app_world_dog_x = app_world_dog_start_x;
    app_world_dog_y = app_world_dog_start_y;
    app_world_dog_target_x = app_world_dog_x;
    app_world_dog_target_y = app_world_dog_y;
    update_camera();
    app_ui_screen = UiScreen::playing;
}
