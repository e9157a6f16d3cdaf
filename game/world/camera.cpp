/*
 * Keeps the view's corner in app.world and converts between world and view by adding or
 * subtracting it. update_camera weighs three points on each axis: the dog, the mean of the
 * unsettled sheep and the midpoint of the two. Conversions made before and after it in one step
 * can therefore differ.
 */
#include "game/world/camera.h"

#include "game/world/world_model.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"

float camera_max_x() {
    // Negative when the field is narrower than the view: a width of 1200 gives -400, which becomes
    // 0 and pins the camera to the left edge.
    const float span = world_width_or_default() - kCameraViewWidth;
    return max_f32(0.0f, span);
}

float camera_max_y() {
    const float span = world_height_or_default() - kCameraViewHeight;
    return max_f32(0.0f, span);
}

float world_to_screen_x(float x) {
    return x - app_world_camera_x;
}

float screen_to_world_x(float x) {
    return x + app_world_camera_x;
}

float screen_to_world_y(float y) {
    return y + app_world_camera_y;
}

// The operand orders below (the sums seeded with the dog and the dog taken
// off again, "mean + dog" for x but "dog + mean" for y, the dead-zone edges
// written as they are) are part of the camera's bits and must stay.
void update_camera() {
    const float max_x = camera_max_x();
    const float max_y = camera_max_y();
    if (max_x <= 0.0f && max_y <= 0.0f) {
        app_world_camera_x = 0.0f;
        app_world_camera_y = 0.0f;
        return;
    }

    const float dog_x = app_world_dog_x;
    const float dog_y = app_world_dog_y;
    float sum_x = dog_x;
    float sum_y = dog_y;
    int32_t n = 0;
    const int32_t limit = world_sheep_limit();
    for (int32_t i = 0; i < limit; ++i) {
        if (app_world_sheep_active[i] == 0 || app_world_sheep_settled[i] != 0) continue;
        sum_x = sum_x + app_world_sheep_x[i];
        sum_y = sum_y + app_world_sheep_y[i];
        n = n + 1;
    }

    float mean_x = dog_x;
    float mean_y = dog_y;
    float focus_x = dog_x;
    float focus_y = dog_y;
    // With no free sheep the mean and focus stay on the dog, which also avoids dividing by zero.
    if (n > 0) {
        const float count = static_cast<float>(n);
        // For a dog at 1000 and sheep at 1200 and 1400 the sum is 3600, the mean 1300 and the
        // focus 1150.
        mean_x = (sum_x - dog_x) / count;
        focus_x = (mean_x + dog_x) * 0.5f;
        mean_y = (sum_y - dog_y) / count;
        focus_y = (dog_y + mean_y) * 0.5f;
    }

    const float cand_x = clamp_f32(focus_x - 800.0f, 0.0f, max_x);
    const float cand_y = clamp_f32(focus_y - 360.0f, 0.0f, max_y);

    const float left = app_world_camera_x + kCameraDeadZoneX;
    const float right = (app_world_camera_x + kCameraViewWidth) - kCameraDeadZoneX;
    // With the camera at 0 the zone runs from 360 to 1240, so a mean of 1300 moves it to 1150 -
    // 800 = 350, if the field is wide enough.
    if (left > focus_x || focus_x > right || left > dog_x || dog_x > right || left > mean_x ||
        mean_x > right) {
        app_world_camera_x = cand_x;
    }

    const float top = app_world_camera_y + kCameraDeadZoneY;
    const float bottom = (kCameraViewHeight + app_world_camera_y) - kCameraDeadZoneY;
    if (top > focus_y || focus_y > bottom || top > dog_y || dog_y > bottom || top > mean_y ||
        mean_y > bottom) {
        app_world_camera_y = cand_y;
    }

    // A corner that was held has not been clamped yet in this call, and may lie outside if the
    // field has shrunk.
    app_world_camera_x = clamp_f32(app_world_camera_x, 0.0f, max_x);
    app_world_camera_y = clamp_f32(app_world_camera_y, 0.0f, max_y);
}
