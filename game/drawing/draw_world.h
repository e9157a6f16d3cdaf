// The ground layer of the playing scene (also drawn, frozen, under the pause
// and results screens): pasture, wear decals, surfaces, goal tints, fences,
// obstacles and pressure plates, plus the goal labels.
//
// Everything here only appends commands through the game-side writer and
// sets the draw counters of app.render. The counters are game state (they
// are in the state snapshot and so in every replay digest), which is why the
// culling comparisons and the loop order below are part of the contract.
#pragma once

#include <cstdint>

// The whole ground layer, in painter's order; resets and recounts the
// terrain and world-object counters.
void draw_world();
void draw_terrain();
void draw_wear_decals();
// Labels, hold bars and status words of every goal (drawn over the flock).
void draw_goals();
void draw_goal(int32_t goal);

// Pasture tile grid of the defaulted field size: columns 1..32, rows 1..16.
int32_t terrain_tile_columns();
int32_t terrain_tile_rows();
// Spawn blocks that get a grazing patch (at most 3).
int32_t grazing_patch_count();

float goal_tint_alpha(int32_t phase);
float goal_inner_tint_alpha(int32_t phase);
float goal_label_panel_width(float w);
float goal_label_panel_height(float h);
float goal_hold_bar_width(float w);
