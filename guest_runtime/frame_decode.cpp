/*
 * Copies the host's frame lanes into registry entries under one record's key, and posts window
 * requests back to the host. Plain fields are driven by tables that pair a key suffix with a lane,
 * while pointers and keys are written by index. The two request functions share one set of
 * host_req variables, so a later request overwrites an earlier one.
 */
#include "guest_runtime/frame_decode.h"

#include "guest_runtime/state_globals.h"
#include "host/guest_api/host_frame_lanes.h"
#include "host/guest_api/host_requests.h"
#include "host/guest_api/registry_api.h"

namespace {

using namespace host_lane;

// Any non-zero lane, negative ones included, becomes exactly 1: both 256 and -3 give 1.
int32_t flag(int32_t lane) { return host_i32[lane] != 0 ? 1 : 0; }

// One row of a decode table. The path keeps its leading dot because it is appended to the record's
// key as it stands.
struct I32Field {
    const char* path;  // continues the record's key
    int32_t lane;
    int32_t boolean;   // 1: decoded as lane != 0
};

struct F32Field {
    const char* path;
    int32_t lane;
};

constexpr I32Field kI32Fields[] = {
    {".time_ms", kTimeMs, 0},
    {".time_us", kTimeUs, 0},
    {".tick_index", kTickIndex, 0},
    {".version", kVersion, 0},
    {".flags", kFlags, 0},
    {".tick_hz", kTickHz, 0},
    {".window_focused", kWindowFocused, 1},
    {".window_minimized", kWindowMinimized, 1},
    {".quit_requested", kQuitRequested, 1},
};

// Written after the pointer count, which needs clamping and so is in neither table.
constexpr I32Field kDisplayI32Fields[] = {
    {".dropped_pointer_count", kDroppedPointerCount, 0},
    {".display.resized", kDisplayResized, 1},
    {".display.screen_width_px", kScreenWidthPx, 0},
    {".display.screen_height_px", kScreenHeightPx, 0},
    {".display.native_width_px", kNativeWidthPx, 0},
    {".display.native_height_px", kNativeHeightPx, 0},
    {".display.drawable_width_px", kDrawableWidthPx, 0},
    {".display.drawable_height_px", kDrawableHeightPx, 0},
};

constexpr F32Field kDisplayF32Fields[] = {
    {".display.logical_width", kLogicalWidth},
    {".display.logical_height", kLogicalHeight},
    {".display.safe_x", kSafeX},
    {".display.safe_y", kSafeY},
    {".display.safe_width", kSafeWidth},
    {".display.safe_height", kSafeHeight},
    {".display.available_width", kAvailableWidth},
    {".display.available_height", kAvailableHeight},
    {".display.content_scale", kContentScale},
    {".display.raster_scale", kRasterScale},
};

constexpr I32Field kGenerationFields[] = {
    {".display.generation", kDisplayGeneration, 0},
    {".display.density_generation", kDensityGeneration, 0},
};

// n counts rows, not bytes, hence the sizeof divisions at the calls.
void set_i32_fields(NameKey record, const I32Field* fields, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const int32_t v = fields[i].boolean ? flag(fields[i].lane) : host_i32[fields[i].lane];
        registry_set_i32(name_key_continue(record, fields[i].path), v);
    }
}

}  // namespace

// Only the record key decides where the values go; index and count are ignored.
void decode_runtime_frame(NameKey record, int32_t index, int32_t count) {
    (void)index;
    (void)count;
    set_i32_fields(record, kI32Fields, static_cast<int32_t>(sizeof kI32Fields / sizeof kI32Fields[0]));

    const NameKey pointer_count = name_key_continue(record, ".pointer_count");
    registry_set_i32(pointer_count, host_i32[kPointerCount]);
    // The count is stored raw, read back and then clamped to 0..kPointerCapacity. At most one of
    // the two corrections applies: -3 ends as 0, and kPointerCapacity + 1 ends as
    // kPointerCapacity.
    const int32_t n = registry_i32(pointer_count);
    if (n < 0) registry_set_i32(pointer_count, 0);
    if (n > kPointerCapacity) registry_set_i32(pointer_count, kPointerCapacity);

    set_i32_fields(record, kDisplayI32Fields,
                   static_cast<int32_t>(sizeof kDisplayI32Fields / sizeof kDisplayI32Fields[0]));
    for (const F32Field& f : kDisplayF32Fields) {
        registry_set_f32(name_key_continue(record, f.path), host_f32[f.lane]);
    }
    set_i32_fields(record, kGenerationFields,
                   static_cast<int32_t>(sizeof kGenerationFields / sizeof kGenerationFields[0]));

    const NameKey pointers = name_key_continue(record, ".pointers");
    constexpr NameKey kId = name_key("id");
    constexpr NameKey kIsDown = name_key("is_down");
    constexpr NameKey kWentDown = name_key("went_down");
    constexpr NameKey kWentUp = name_key("went_up");
    // f indexes both this table and a pointer's float lanes, so the names must stay in lane order
    // and kPointerF32Stride must not exceed 6.
    constexpr NameKey kF32Names[6] = {name_key("x_logical"),  name_key("y_logical"),
                                      name_key("dx_logical"), name_key("dy_logical"),
                                      name_key("x_normalized"), name_key("y_normalized")};
    // Every slot is written whatever the pointer count says, so entries past the count are
    // overwritten too instead of keeping an earlier frame's values.
    for (int32_t p = 0; p < kPointerCapacity; ++p) {
        registry_set_int_at(pointers, kId, p, host_i32[pointer_i32(p, kPointerId)]);
        registry_set_int_at(pointers, kIsDown, p, flag(pointer_i32(p, kPointerIsDown)));
        registry_set_int_at(pointers, kWentDown, p, flag(pointer_i32(p, kPointerWentDown)));
        registry_set_int_at(pointers, kWentUp, p, flag(pointer_i32(p, kPointerWentUp)));
        for (int32_t f = 0; f < kPointerF32Stride; ++f) {
            registry_set_f32_at(pointers, kF32Names[f], p, host_f32[pointer_f32(p, f)]);
        }
    }

    const NameKey keys = name_key_continue(record, ".keys");
    // The view is obtained once and reused for every key. The 0 is the field key of an array
    // without a field name.
    RegistryIntView key_lanes = registry_int_view(keys, 0);
    for (int32_t k = 0; k < kKeyCount; ++k) {
        registry_view_set_int_at(&key_lanes, keys, 0, k, host_i32[kKeysFirst + k]);
    }
}

// Reads the bound globals, not the lanes, and needs both sides positive: 1920 by 0 is not ready.
int32_t display_ready() {
    return runtime_frame_display_screen_width_px > 0 && runtime_frame_display_screen_height_px > 0 ? 1 : 0;
}

// The title is ignored. Returns 1, where the logical size request returns 0.
int32_t host_request_window(int32_t width, int32_t height, NameKey title) {
    (void)title;
    host_req_flags = HOST_REQUEST_WINDOWED;
    host_req_window_w_px = width;
    host_req_window_h_px = height;
    // The sequence number changes after the request's other values are set, and it changes even
    // when the same size is asked for twice. Adding as unsigned avoids signed overflow: 2147483647
    // goes on to -2147483648.
    host_req_seq = static_cast<int32_t>(static_cast<uint32_t>(host_req_seq) + 1u);
    return 1;
}

int32_t host_request_logical_size(int32_t width, int32_t height) {
    // Assigned, not or-ed in, so this replaces a windowed request. The size goes in the same two
    // variables, and the flag alone tells the two kinds apart.
    host_req_flags = HOST_REQUEST_LOGICAL_MAXIMIZE;
    host_req_window_w_px = width;
    host_req_window_h_px = height;
    host_req_seq = static_cast<int32_t>(static_cast<uint32_t>(host_req_seq) + 1u);
    return 0;
}
