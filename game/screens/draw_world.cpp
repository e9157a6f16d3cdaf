/*
 * Shifts world y by the camera and tests world rects against the camera view; the drawing
 * functions are empty.
 */
#include "game/screens/draw_world.h"

#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"

float world_to_screen_y(float y) { return y - app_world_camera_y; }

void draw_world_rect(float, float, float, float, float, float, float, float) {}
void draw_world_rect_corners(float, float, float, float, float, float, float, float) {}
void draw_world_line(float, float, float, float, float, float, float, float) {}

bool world_rect_visible(float x, float y, float w, float h) {
    const float cx = app_world_camera_x;
    const float cy = app_world_camera_y;
    return x + w >= cx && x <= cx + kViewWidth && y + h >= cy && y <= cy + kViewHeight;
}

// Tests the bounding square, so a circle just off a corner of the view can still count as visible;
// the inclusive edges come from world_rect_visible.
bool world_point_visible(float x, float y, float radius) {
    return world_rect_visible(x - radius, y - radius, radius * 2.0f, radius * 2.0f);
}

void draw_world() {}
void draw_terrain() {}
void draw_wear_decals() {}
void draw_goals() {}
void draw_goal(int32_t) {}
void draw_frame_border() {}
