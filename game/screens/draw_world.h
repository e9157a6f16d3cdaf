// The ground layer of the playing scene (also drawn, frozen, under the pause
// and results screens): pasture, wear decals, surfaces, goal tints, fences,
// obstacles and pressure plates, plus the goal labels and the view border.
// Also the world-to-screen drawing helpers every world drawer shares.
//
// Everything here only appends commands through the game-side writer and
// sets the draw counters of app.render. The counters are game state (they
// are in the state snapshot and so in every replay digest), which is why the
// culling comparisons and the loop order below are part of the contract.
#pragma once

#include <cstdint>

// y - camera y; the x twin is world_to_screen_x of the camera.
float world_to_screen_y(float y);

// A rect placed at the screen position of (x, y), size unchanged.
void draw_world_rect(float x, float y, float w, float h, float r, float g, float b, float a);
// A rect whose two corners (x, y) and (x + w, y + h) are transformed on their
// own, so that neighbouring pieces meet exactly on screen.
void draw_world_rect_corners(float x, float y, float w, float h, float r, float g, float b, float a);
void draw_world_line(float x1, float y1, float x2, float y2, float r, float g, float b, float a);

// Whether the world rect touches the camera view; all four edges inclusive,
// so a rect that only touches the view's edge is visible.
bool world_rect_visible(float x, float y, float w, float h);
// The square of half-side radius around (x, y).
bool world_point_visible(float x, float y, float radius);

// The whole ground layer, in painter's order; resets and recounts the
// terrain and world-object counters.
void draw_world();
void draw_terrain();
void draw_wear_decals();
// Labels, hold bars and status words of every goal (drawn over the flock).
void draw_goals();
void draw_goal(int32_t goal);
// The border of the 1600 by 720 view, drawn last on every screen.
void draw_frame_border();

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
