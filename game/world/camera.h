// The camera: a 1600 by 720 view into the field, placed by its top-left
// corner in world coordinates (app.world.camera_x, camera_y), and the
// transforms between world and view space.
//
// The camera follows with a dead zone: it holds still while the dog, the
// free part of the flock and the point between them stay inside an inner
// zone of the view, and jumps to centre that point as soon as one leaves.
#pragma once

// Size of the view in world pixels, and the dead zone's margins from its
// edges.
constexpr float kCameraViewWidth = 1600.0f;
constexpr float kCameraViewHeight = 720.0f;
constexpr float kCameraDeadZoneX = 360.0f;
constexpr float kCameraDeadZoneY = 190.0f;

// max(0, W - 1600) and max(0, H - 720) of the defaulted field size.
float camera_max_x();
float camera_max_y();

// World to view: x - camera_x (the y twin belongs to the world drawing).
float world_to_screen_x(float x);
// View to world: the pointer's view position as a world point.
float screen_to_world_x(float x);
float screen_to_world_y(float y);

// Recentres the camera when the dog, the flock mean or their midpoint has
// left the dead zone, each axis on its own, then clamps it into the field.
// Called after the dog is placed at a course start and once per world step
// after the commit.
void update_camera();
