/*
 * Turns world coordinates into screen coordinates by way of the camera, then issues the draw
 * command or answers whether a shape touches the view. The drawing helpers do not cull, so callers
 * test visibility themselves.
 */
#include "game/drawing/world_view.h"

#include "game/world/camera.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/writer/command_writer.h"

float world_to_screen_y(float y) { return y - app_world_camera_y; }

void draw_world_rect(float x, float y, float w, float h, float r, float g, float b, float a) {
    gfx_draw_rect(world_to_screen_x(x), world_to_screen_y(y), w, h, r, g, b, a);
}

// Size is the difference of two converted corners, so rects that share a world edge also share its
// screen coordinate.
void draw_world_rect_corners(float x, float y, float w, float h, float r, float g, float b, float a) {
    const float sx = world_to_screen_x(x);
    const float sy = world_to_screen_y(y);
    gfx_draw_rect(sx, sy, world_to_screen_x(x + w) - sx, world_to_screen_y(y + h) - sy, r, g, b, a);
}

void draw_world_line(float x1, float y1, float x2, float y2, float r, float g, float b, float a) {
    gfx_draw_line(world_to_screen_x(x1), world_to_screen_y(y1), world_to_screen_x(x2),
                  world_to_screen_y(y2), r, g, b, a);
}

// Edges are inclusive: a rect that merely touches the view counts as visible.
bool world_rect_visible(float x, float y, float w, float h) {
    const float cx = app_world_camera_x;
    const float cy = app_world_camera_y;
    return x + w >= cx && x <= cx + kCameraViewWidth && y + h >= cy && y <= cy + kCameraViewHeight;
}

// Tests the square around the point, so a circle just off a corner may still pass.
bool world_point_visible(float x, float y, float radius) {
    return world_rect_visible(x - radius, y - radius, 2.0f * radius, 2.0f * radius);
}
