#include "host/event_pump.h"

#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_mouse.h>

#include <cmath>
#include <cstring>

#include "gfx/device/display_metrics.h"
#include "gfx/drawing/frame_draw.h"
#include "gfx/device/gfx_state.h"
#include "gfx/frame/perf_timing.h"
#include "gfx/frame/presentation.h"
#include "gfx/frame/frame_submit.h"
#include "gfx/frame/render_restore.h"
#include "host/base/log.h"

namespace {

HostInputState& g_input = *host_input_state();

float clamp_to(float v, float hi) {
    if (v < 0.0f) return 0.0f;
    if (v > hi) return hi;
    return v;
}

float clamp_unit(float v) {
    if (v < 0.0f) return 0.0f;
    if (v > 1.0f) return 1.0f;
    return v;
}

// Window coordinates to logical ones through the letterbox of the window;
// (0, 0) while there is no fit.
void window_to_logical(float wx, float wy, float* x, float* y) {
    const DisplayMetrics* m = gfx_display_metrics();
    const GfxRectF& fit = m->native_fit;
    if (fit.w > 0.0f && fit.h > 0.0f) {
        *x = (wx - fit.x) * static_cast<float>(m->logical_width) / fit.w;
        *y = (wy - fit.y) * static_cast<float>(m->logical_height) / fit.h;
    } else {
        *x = 0.0f;
        *y = 0.0f;
    }
}

void set_touch_position(int32_t p, const SDL_TouchFingerEvent& finger) {
    const PresentationState* ps = gfx_presentation();
    const float wx = static_cast<float>(ps->window_width) * finger.x;
    const float wy = static_cast<float>(ps->window_height) * finger.y;
    float x = 0.0f;
    float y = 0.0f;
    window_to_logical(wx, wy, &x, &y);
    set_pointer_position(p, x, y);
}

// Pointers are normalised across the safe area, in whole logical units
// that cover it; the refreshed metrics hold it. Without a window the
// metrics are not refreshed and the rectangle stays as it was.
void follow_safe_area() {
    if (gfx_window() == nullptr) return;
    const GfxRectF& safe = gfx_display_metrics()->safe_area;
    g_input.norm_x = static_cast<int32_t>(floorf(safe.x));
    g_input.norm_y = static_cast<int32_t>(floorf(safe.y));
    g_input.norm_width = static_cast<int32_t>(ceilf(safe.w));
    g_input.norm_height = static_cast<int32_t>(ceilf(safe.h));
}

void redo_metrics_after_window_change() {
    gfx_update_display_metrics();
    gfx_refresh_display_metrics();
    follow_safe_area();
}

// Events after which the display metrics' queries may answer differently:
// every display and window event, and the renderer's resets.
bool may_change_display(uint32_t type) {
    return (type >= SDL_EVENT_DISPLAY_FIRST && type <= SDL_EVENT_DISPLAY_LAST) ||
           (type >= SDL_EVENT_WINDOW_FIRST && type <= SDL_EVENT_WINDOW_LAST) ||
           type == SDL_EVENT_RENDER_TARGETS_RESET || type == SDL_EVENT_RENDER_DEVICE_RESET ||
           type == SDL_EVENT_RENDER_DEVICE_LOST || type == SDL_EVENT_DID_ENTER_FOREGROUND;
}

void handle_finger_down(const SDL_TouchFingerEvent& finger) {
    int32_t slot = touch_slot_for_finger(finger.fingerID);
    if (slot < 0) {
        for (int32_t s = 0; s < kHostTouchSlots; ++s) {
            if (!g_input.touches[s].occupied) {
                g_input.touches[s].occupied = 1;
                g_input.touches[s].finger_id = finger.fingerID;
                slot = s;
                break;
            }
        }
    }
    if (slot < 0) {
        g_input.dropped_pointer_count += 1;
        return;
    }
    HostPointer* p = &g_input.pointers[slot + 1];
    p->is_down = 1;
    p->went_down = 1;
    set_touch_position(slot + 1, finger);
}

void handle_finger_up(const SDL_TouchFingerEvent& finger) {
    const int32_t slot = touch_slot_for_finger(finger.fingerID);
    if (slot < 0) return;
    g_input.touches[slot].occupied = 0;
    g_input.touches[slot].finger_id = 0;
    HostPointer* p = &g_input.pointers[slot + 1];
    p->is_down = 0;
    p->went_up = 1;
    set_touch_position(slot + 1, finger);
}

}  // namespace

void set_pointer_position(int32_t p, float x, float y) {
    if (p < 0 || p >= kHostPointerCount) return;
    const DisplayMetrics* m = gfx_display_metrics();
    HostPointer* ptr = &g_input.pointers[p];
    ptr->x_logical = clamp_to(x, static_cast<float>(m->logical_width));
    ptr->y_logical = clamp_to(y, static_cast<float>(m->logical_height));
    if (g_input.norm_width > 0 && g_input.norm_height > 0) {
        ptr->x_normalized = clamp_unit((ptr->x_logical - static_cast<float>(g_input.norm_x)) /
                                       static_cast<float>(g_input.norm_width));
        ptr->y_normalized = clamp_unit((ptr->y_logical - static_cast<float>(g_input.norm_y)) /
                                       static_cast<float>(g_input.norm_height));
    } else {
        ptr->x_normalized = 0.0f;
        ptr->y_normalized = 0.0f;
    }
}

int32_t touch_slot_for_finger(uint64_t finger_id) {
    for (int32_t s = 0; s < kHostTouchSlots; ++s) {
        if (g_input.touches[s].occupied && g_input.touches[s].finger_id == finger_id) return s;
    }
    return -1;
}

void pump_handle_event(const SDL_Event* event) {
    if (may_change_display(event->type)) gfx_mark_display_changed();
    switch (event->type) {
        case SDL_EVENT_QUIT:
            log_info("Kavrin quit requested: SDL_EVENT_QUIT");
            g_input.quit = 1;
            break;
        case SDL_EVENT_KEY_DOWN: {
            const int32_t sc = static_cast<int32_t>(event->key.scancode);
            if (sc >= 0 && sc < kHostKeyCount) g_input.key_latch[sc] = 1;
            if (event->key.key == SDLK_ESCAPE) {
                log_info("Kavrin quit requested: Escape key");
                g_input.quit = 1;
            } else if (event->key.key == SDLK_F3 && !event->key.repeat) {
                gfx_toggle_perf_overlay();
            }
            break;
        }
        case SDL_EVENT_KEY_UP: {
            const int32_t sc = static_cast<int32_t>(event->key.scancode);
            if (sc >= 0 && sc < kHostKeyCount) g_input.key_latch[sc] = 0;
            break;
        }
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            if (event->button.button == SDL_BUTTON_LEFT) g_input.pointers[0].went_down = 1;
            break;
        case SDL_EVENT_MOUSE_BUTTON_UP:
            if (event->button.button == SDL_BUTTON_LEFT) g_input.pointers[0].went_up = 1;
            break;
        case SDL_EVENT_FINGER_DOWN:
            handle_finger_down(event->tfinger);
            break;
        // A touch the system cancels ends like a lifted finger; otherwise
        // its slot would stay taken for good, and a few cancels would leave
        // no slot for a new touch.
        case SDL_EVENT_FINGER_UP:
        case SDL_EVENT_FINGER_CANCELED:
            handle_finger_up(event->tfinger);
            break;
        case SDL_EVENT_FINGER_MOTION: {
            const int32_t slot = touch_slot_for_finger(event->tfinger.fingerID);
            if (slot >= 0) set_touch_position(slot + 1, event->tfinger);
            break;
        }
        case SDL_EVENT_WINDOW_RESIZED:
        case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
        case SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED:
        case SDL_EVENT_WINDOW_SAFE_AREA_CHANGED:
            redo_metrics_after_window_change();
            break;
        case SDL_EVENT_WINDOW_MINIMIZED:
            g_input.minimized = 1;
            break;
        case SDL_EVENT_WINDOW_RESTORED:
            g_input.minimized = 0;
            redo_metrics_after_window_change();
            break;
        case SDL_EVENT_WILL_ENTER_BACKGROUND:
            gfx_restore_enter_background();
            break;
        case SDL_EVENT_DID_ENTER_FOREGROUND:
            gfx_restore_leave_background();
            break;
        case SDL_EVENT_RENDER_TARGETS_RESET:
            gfx_restore_render_reset(RESTORE_REASON_TARGETS_RESET);
            break;
        case SDL_EVENT_RENDER_DEVICE_RESET:
            gfx_restore_render_reset(RESTORE_REASON_DEVICE_RESET);
            break;
        default:
            break;
    }
}

void pump_events() {
    if (gfx_window() == nullptr) return;
    // Measured again only when an event of an earlier frame (or start-up)
    // may have changed what the queries answer; the events of this frame
    // that change the window measure at once, below.
    const bool measure = gfx_display_may_have_changed() != 0;
    if (measure) gfx_update_display_metrics();

    for (int32_t p = 0; p < kHostPointerCount; ++p) {
        HostPointer* ptr = &g_input.pointers[p];
        g_input.prev_x[p] = ptr->x_logical;
        g_input.prev_y[p] = ptr->y_logical;
        ptr->dx_logical = 0.0f;
        ptr->dy_logical = 0.0f;
        ptr->went_down = 0;
        ptr->went_up = 0;
        ptr->id = p;
    }
    g_input.dropped_pointer_count = 0;
    memset(g_input.key_latch, -1, sizeof g_input.key_latch);

    if (measure) gfx_refresh_display_metrics();
    follow_safe_area();

    SDL_Event event;
    while (SDL_PollEvent(&event)) pump_handle_event(&event);

    // The mouse position and button come from the state after the queue is
    // drained, so a click inside one frame reads went_down, went_up and not
    // down.
    float mx = 0.0f;
    float my = 0.0f;
    const SDL_MouseButtonFlags buttons = SDL_GetMouseState(&mx, &my);
    float x = 0.0f;
    float y = 0.0f;
    window_to_logical(mx, my, &x, &y);
    set_pointer_position(0, x, y);
    g_input.pointers[0].is_down = (buttons & SDL_BUTTON_LMASK) != 0 ? 1 : 0;

    for (int32_t p = 0; p < kHostPointerCount; ++p) {
        HostPointer* ptr = &g_input.pointers[p];
        ptr->dx_logical = ptr->x_logical - g_input.prev_x[p];
        ptr->dy_logical = ptr->y_logical - g_input.prev_y[p];
    }

    // Pointers up to the highest active touch, free slots below it included.
    int32_t count = 1;
    for (int32_t s = kHostTouchSlots - 1; s >= 0; --s) {
        const HostPointer& ptr = g_input.pointers[s + 1];
        if (g_input.touches[s].occupied || ptr.went_down || ptr.went_up) {
            count = 2 + s;
            break;
        }
    }
    g_input.pointer_count = count;
}

int32_t pump_events_once() {
    if (!g_input.pump_latch) {
        pump_events();
        g_input.pump_latch = 1;
    }
    return g_input.quit ? 1 : 0;
}

// Graphics pumps through the latch too, when it draws a frame that has not
// pumped yet; it reaches the pump only through this hook, installed with
// the pump itself.
[[maybe_unused]] const bool g_frame_pump_installed = (gfx_set_frame_pump(pump_events_once), true);
