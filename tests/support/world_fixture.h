// Building worlds by hand for the world and drawing tests: a fresh world per
// test, bit views of floats, sheep, fences, obstacles, surfaces, plates and
// goals written straight into the world's collections (each appended at its
// count, with its index returned), and a digest of the whole world's
// storage.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "game/app/app.h"
#include "game/world/world_model.h"
#include "guest_runtime/state_globals.h"

inline uint32_t bits(float x) {
    return std::bit_cast<uint32_t>(x);
}

inline float from_bits(uint32_t b) {
    return std::bit_cast<float>(b);
}

// Every global at its start value and the playing screen up; the field is
// the default 1600 by 720 with no fences, goals or obstacles. A finished
// course is saved into the progress as in the game.
class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        state_globals_reset();
        app_install_hooks();
        for (int32_t c = 0; c < kGridCells; ++c) app_world_grid_head[c] = -1;
        app_ui_screen = UiScreen::playing;
    }
};

// Sheep slot i, committed and intent alike, at rest at (x, y).
inline void place_sheep(int32_t i, float x, float y, int32_t identity = -1) {
    app_world_sheep_active[i] = 1;
    app_world_sheep_settled[i] = 0;
    app_world_sheep_identity[i] = identity >= 0 ? identity : i;
    app_world_sheep_x[i] = x;
    app_world_sheep_y[i] = y;
    app_world_sheep_vx[i] = 0.0f;
    app_world_sheep_vy[i] = 0.0f;
    app_world_sheep_dwell_goal[i] = -1;
    app_world_sheep_strongest_threat_source_identity[i] = -1;
    app_world_sheep_alignment_source_identity[i] = -1;
    app_world_intents_x[i] = x;
    app_world_intents_y[i] = y;
    app_world_intents_vx[i] = 0.0f;
    app_world_intents_vy[i] = 0.0f;
    if (app_world_active_count < i + 1) app_world_active_count = i + 1;
}

// The next sheep slot, active at (x, y) with only what the drawers read:
// settled, tag and temper.
inline int32_t put_sheep(float x, float y, int32_t settled = 0, int32_t tag = 0, int32_t temper = Temper::normal) {
    const int32_t j = app_world_active_count++;
    app_world_sheep_active[j] = 1;
    app_world_sheep_x[j] = x;
    app_world_sheep_y[j] = y;
    app_world_sheep_settled[j] = settled;
    app_world_sheep_tag[j] = tag;
    app_world_sheep_temper[j] = temper;
    return j;
}

inline int32_t put_fence(float x1, float y1, float x2, float y2, int32_t kind = FenceKind::plain,
                         int32_t link = -1) {
    const int32_t f = app_world_fence_count++;
    app_world_fences_x1[f] = x1;
    app_world_fences_y1[f] = y1;
    app_world_fences_x2[f] = x2;
    app_world_fences_y2[f] = y2;
    app_world_fences_kind[f] = kind;
    app_world_fences_link[f] = link;
    return f;
}

// An obstacle; a cart also takes its slide axis and the span it moves in.
inline int32_t put_obstacle(float x, float y, float w, float h, int32_t kind, int32_t slide = 0, float lo = 0.0f,
                            float hi = 0.0f) {
    const int32_t o = app_world_obstacle_count++;
    app_world_obstacles_x[o] = x;
    app_world_obstacles_y[o] = y;
    app_world_obstacles_w[o] = w;
    app_world_obstacles_h[o] = h;
    app_world_obstacles_kind[o] = kind;
    app_world_obstacles_slide[o] = slide;
    app_world_obstacles_lo[o] = lo;
    app_world_obstacles_hi[o] = hi;
    return o;
}

inline int32_t put_surface(float x, float y, float w, float h, float push_x = 0.0f, float push_y = 0.0f) {
    const int32_t s = app_world_surface_count++;
    app_world_surfaces_x[s] = x;
    app_world_surfaces_y[s] = y;
    app_world_surfaces_w[s] = w;
    app_world_surfaces_h[s] = h;
    app_world_surfaces_push_x[s] = push_x;
    app_world_surfaces_push_y[s] = push_y;
    return s;
}

inline int32_t put_latch(float x, float y, float w, float h, int32_t hold = 0) {
    const int32_t l = app_world_latch_count++;
    app_world_latches_x[l] = x;
    app_world_latches_y[l] = y;
    app_world_latches_w[l] = w;
    app_world_latches_h[l] = h;
    app_world_latches_hold[l] = hold;
    return l;
}

// A goal that expects `required` sheep of `tag`.
inline int32_t put_goal(float x, float y, float w, float h, int32_t kind, int32_t tag, float margin,
                        int32_t required) {
    const int32_t g = app_world_goal_count++;
    app_world_goals_x[g] = x;
    app_world_goals_y[g] = y;
    app_world_goals_w[g] = w;
    app_world_goals_h[g] = h;
    app_world_goals_kind[g] = kind;
    app_world_goals_tag[g] = tag;
    app_world_goals_gate_margin[g] = margin;
    app_world_goals_required[g] = required;
    return g;
}

// A goal as the drawers see it: its phase and gate margin (no tag, nothing
// required).
inline int32_t put_goal_in_phase(float x, float y, float w, float h, int32_t kind, int32_t phase,
                                 float margin = 44.0f) {
    const int32_t g = put_goal(x, y, w, h, kind, 0, margin, 0);
    app_world_goals_phase[g] = phase;
    return g;
}

// The field's size and the camera's top-left corner.
inline void set_field(float w, float h, float camera_x, float camera_y) {
    app_world_world_width = w;
    app_world_world_height = h;
    app_world_camera_x = camera_x;
    app_world_camera_y = camera_y;
}

// FNV-1a (64-bit) over the bytes of every global whose path lies under
// app.world, in inventory order, then the screen and toast of app.ui.
inline uint64_t world_digest() {
    uint64_t h = 14695981039346656037ull;
    const auto mix = [&h](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    };
    const auto in_world = [](const char* path) { return std::strncmp(path, "app.world.", 10) == 0; };
#define KV_SCALAR(type, ident, path, exp, init, snap) \
    if (in_world(path)) mix(&ident, sizeof(ident));
#define KV_ARRAY(type, ident, path, field, exp, cap, snap) \
    if (in_world(path)) mix(ident, sizeof(ident));
#include "guest_runtime/state_inventory.def"
    mix(&app_ui_screen, sizeof(app_ui_screen));
    mix(&app_ui_toast, sizeof(app_ui_toast));
    return h;
}
