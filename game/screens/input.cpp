#include "game/screens/input.h"

#include "game/screens/screen_machine.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"

namespace {

bool key_held(int32_t scancode) {
    return runtime_frame_keys[scancode] != 0;
}

// edge = held now and not held in the previous tick; then prev = held now.
void update_key(int32_t scancode, kv_bool& edge, kv_bool& prev) {
    const bool held = key_held(scancode);
    edge = (held && prev == 0) ? 1 : 0;
    prev = held ? 1 : 0;
}

}  // namespace

void update_input() {
    app_input_went_down = 0;
    app_input_went_up = 0;
    app_input_down = 0;
    app_input_pointer_moved = 0;

    update_key(kScancodeEscape, app_input_escape_edge, app_input_escape_prev);
    update_key(kScancodeReturn, app_input_return_edge, app_input_return_prev);
    update_key(kScancodeSpace, app_input_space_edge, app_input_space_prev);
    update_key(kScancodeR, app_input_r_edge, app_input_r_prev);

    // Without a pointer the position keeps its last value, so hover tests
    // and the dog's last target still have somewhere to point.
    const int32_t pointers = runtime_frame_pointer_count;
    if (pointers > 0) {
        app_input_x = runtime_frame_pointers_x_logical[0];
        app_input_y = runtime_frame_pointers_y_logical[0];
        app_input_down = runtime_frame_pointers_is_down[0] != 0 ? 1 : 0;
        app_input_went_down = runtime_frame_pointers_went_down[0] != 0 ? 1 : 0;
        app_input_went_up = runtime_frame_pointers_went_up[0] != 0 ? 1 : 0;
        const bool moved = abs_f32(runtime_frame_pointers_dx_logical[0]) > 0.0f ||
                           abs_f32(runtime_frame_pointers_dy_logical[0]) > 0.0f;
        app_input_pointer_moved = moved ? 1 : 0;
    }

    update_hover_ready(pointers);
    apply_key_transitions();
}

void update_hover_ready(int32_t pointer_count) {
    if (pointer_count > 1 || app_input_went_down != 0 || app_input_went_up != 0 ||
        app_input_down != 0) {
        app_ui_hover_ready = 0;
    } else if (pointer_count > 0 && app_input_pointer_moved != 0) {
        app_ui_hover_ready = 1;
    }
}
