// The flock rules written the plain way, every pair in slot order, as
// references for the bucketed searches of the game: separate_intents and
// the observation's smallest spacing must give these results bit for bit.
// They are written apart from the game's code on purpose, so a fault in a
// rule shared by the game's fast and fallback paths still shows here.
#pragma once

#include <cstdint>

#include "game/world/sheep_constraints.h"
#include "game/world/world_model.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"

namespace flock_reference {

inline bool separates(int32_t i) {
    return app_world_sheep_active[i] && !app_world_sheep_settled[i];
}

// Damps the approach of i and j along (nx, ny) by `damping`; false when they
// are not approaching.
inline bool damp_approach(int32_t i, int32_t j, float nx, float ny, float damping) {
    const float rel = (app_world_intents_vx[j] - app_world_intents_vx[i]) * nx +
                      (app_world_intents_vy[j] - app_world_intents_vy[i]) * ny;
    if (!(rel < 0.0f)) return false;
    const float tx = nx * rel * damping;
    const float ty = ny * rel * damping;
    app_world_intents_vx[i] = tx + app_world_intents_vx[i];
    app_world_intents_vy[i] = ty + app_world_intents_vy[i];
    app_world_intents_vx[j] = app_world_intents_vx[j] - tx;
    app_world_intents_vy[j] = app_world_intents_vy[j] - ty;
    return true;
}

// One pair, i before j: overlapping intents (closer than 24 px) are pushed
// apart to just beyond 24 px and half their approach is cut; near ones
// (24 to 28 px) lose a quarter of their approach. True when they overlapped.
inline bool relax_pair(int32_t i, int32_t j) {
    const float dx = app_world_intents_x[j] - app_world_intents_x[i];
    const float dy = app_world_intents_y[j] - app_world_intents_y[i];
    const float e = dx * dx + dy * dy;
    if (e < 576.0f) {
        const float d = sqrt_newton(e);
        float nx = dx / d;
        float ny = dy / d;
        if (!(e > 0.0001f)) {
            nx = app_world_sheep_identity[i] < app_world_sheep_identity[j] ? 1.0f : -1.0f;
            ny = 0.0f;
        }
        const float push = (24.0f - d) * 0.5f + 0.001f;
        const float px = nx * push;
        const float py = ny * push;
        app_world_intents_x[i] = app_world_intents_x[i] - px;
        app_world_intents_y[i] = app_world_intents_y[i] - py;
        app_world_intents_x[j] = px + app_world_intents_x[j];
        app_world_intents_y[j] = py + app_world_intents_y[j];
        damp_approach(i, j, nx, ny, 0.5f);
        return true;
    }
    if (576.0f < e && e < 784.0f) {
        const float d = sqrt_newton(e);
        damp_approach(i, j, dx / d, dy / d, 0.25f);
    }
    return false;
}

}  // namespace flock_reference

// Up to 8 passes, each every pair then every sheep's constraints, until a
// pass moves no intent by more than 0.0001.
inline void separate_intents_every_pair() {
    using namespace flock_reference;
    const int32_t flock = world_sheep_limit();
    for (int32_t pass = 0; pass < 8; ++pass) {
        bool moved = false;
        for (int32_t i = 0; i < flock; ++i) {
            if (!separates(i)) continue;
            for (int32_t j = i + 1; j < flock; ++j) {
                if (separates(j) && relax_pair(i, j)) moved = true;
            }
        }
        for (int32_t i = 0; i < flock; ++i) {
            if (!separates(i)) continue;
            const float x0 = app_world_intents_x[i];
            const float y0 = app_world_intents_y[i];
            resolve_sheep_collisions(i);
            if (abs_f32(x0 - app_world_intents_x[i]) > 0.0001f || abs_f32(y0 - app_world_intents_y[i]) > 0.0001f) {
                moved = true;
            }
        }
        if (!moved) break;
    }
}

// Smallest distance between two free (unsettled) sheep, every pair's
// seven-step root compared; 1000000 when there is no pair.
inline float observation_min_spacing_every_pair() {
    const int32_t flock = world_sheep_limit();
    float s = 1000000.0f;
    for (int32_t l = 0; l < flock; ++l) {
        if (app_world_sheep_settled[l]) continue;
        for (int32_t q = l + 1; q < flock; ++q) {
            if (app_world_sheep_settled[q]) continue;
            const float d = sqrt_newton(
                distance_squared(app_world_sheep_x[l], app_world_sheep_y[l], app_world_sheep_x[q], app_world_sheep_y[q]));
            if (s > d) s = d;
        }
    }
    return s;
}
