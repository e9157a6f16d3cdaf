/*
 * Builds, on first use, one static identity record together with the two lists of observed
 * host-frame lanes it points to. The constant tables supply replay names and families; build()
 * expands them into slots, has the finished lists hashed into the input usage text, then fills the
 * record with that text and the build's constants. replay_identity() runs build() once and
 * afterwards hands out the same pointer. Everything the record points to has static storage, so a
 * shallow copy of it stays valid.
 */
#include "replay/identity.h"

#include <cstdio>

#include "host/guest_api/host_frame_lanes.h"
#include "replay/build_identity.h"
#include "replay/state_hash.h"

namespace {

constexpr uint32_t kObservedI32 = 564;
constexpr uint32_t kObservedF32 = 58;

// Paths are built once into this storage: "keys[511]" and
// "pointers[7].x_normalized" are the longest of their kinds.
constexpr int kPathBytes = 32;

// The slots and the identity hold pointers into this same struct, so it must stay in place: a
// copied Tables would still point at the original's paths and lists. input_usage has room for 64
// hex digits and the terminator.
struct Tables {
    ObservedSlot i32[kObservedI32];
    ObservedSlot f32[kObservedF32];
    char i32_paths[kObservedI32][kPathBytes];
    char f32_paths[kObservedF32][kPathBytes];
    char input_usage[65];
    ReplayIdentity identity;
    bool built;
};
Tables g_tables;

struct NamedLane {
    int32_t lane;
    const char* path;
    const char* family;
};

// The observed i32 lanes before the keys, in lane order. Lanes 11-13 and
// 22-25 carry no "display." prefix in a replay, unlike 30 and 31.
constexpr NamedLane kI32Head[] = {
    {host_lane::kTimeMs, "time_ms", "i32"},
    {host_lane::kPointerCount, "pointer_count", "i32"},
    {host_lane::kDroppedPointerCount, "dropped_pointer_count", "i32"},
    {host_lane::kQuitRequested, "quit_requested", "i32"},
    {host_lane::kTickIndex, "tick_index", "i32"},
    {host_lane::kDisplayResized, "resized", "display"},
    {host_lane::kScreenWidthPx, "screen_width_px", "display"},
    {host_lane::kScreenHeightPx, "screen_height_px", "display"},
    {host_lane::kVersion, "version", "i32"},
    {host_lane::kFlags, "flags", "i32"},
    {host_lane::kTickHz, "tick_hz", "i32"},
    {host_lane::kWindowFocused, "window_focused", "i32"},
    {host_lane::kWindowMinimized, "window_minimized", "i32"},
    {host_lane::kTimeUs, "time_us", "i32"},
    {host_lane::kNativeWidthPx, "native_width_px", "display"},
    {host_lane::kNativeHeightPx, "native_height_px", "display"},
    {host_lane::kDrawableWidthPx, "drawable_width_px", "display"},
    {host_lane::kDrawableHeightPx, "drawable_height_px", "display"},
    {host_lane::kDisplayGeneration, "display.generation", "display"},
    {host_lane::kDensityGeneration, "display.density_generation", "display"},
};

constexpr const char* kPointerI32Fields[host_lane::kPointerStride] = {"id", "is_down", "went_down", "went_up"};
constexpr const char* kPointerF32Fields[host_lane::kPointerF32Stride] = {
    "x_logical", "y_logical", "dx_logical", "dy_logical", "x_normalized", "y_normalized"};
// No lane numbers are stored here: the position in this list decides the lane. The 48 pointer
// lanes come first, so content_scale gets lane 48 and available_height lane 57; reordering the
// names would relabel the lanes.
constexpr const char* kDisplayF32[] = {
    "display.content_scale", "display.raster_scale", "display.logical_width", "display.logical_height",
    "display.safe_x",        "display.safe_y",       "display.safe_width",    "display.safe_height",
    "display.available_width", "display.available_height"};

constexpr uint32_t kHeadCount = sizeof kI32Head / sizeof kI32Head[0];
constexpr uint32_t kDisplayF32Count = sizeof kDisplayF32 / sizeof kDisplayF32[0];
// Ties the array sizes to what build() appends, since its loops have no bounds check of their own:
// 20 head lanes + 512 keys + 8 pointers * 4 fields = 564, and below 8 * 6 + 10 = 58.
static_assert(kHeadCount + host_lane::kKeyCount + host_lane::kPointerCapacity * host_lane::kPointerStride ==
              kObservedI32);
static_assert(host_lane::kPointerCapacity * host_lane::kPointerF32Stride + kDisplayF32Count == kObservedF32);

void build() {
    Tables& t = g_tables;
    uint32_t n = 0;
    // Appends one slot and returns its path buffer for the caller to fill. The slot stores the
    // buffer's address, so the text may be written afterwards. The position n and the lane differ
    // wherever the observed lanes leave gaps.
    const auto add_i32 = [&](int32_t lane, const char* family) -> char* {
        t.i32[n] = ObservedSlot{n, static_cast<uint32_t>(lane), t.i32_paths[n], family};
        return t.i32_paths[n++];
    };
    for (const NamedLane& h : kI32Head) snprintf(add_i32(h.lane, h.family), kPathBytes, "%s", h.path);
    for (int32_t k = 0; k < host_lane::kKeyCount; ++k) {
        snprintf(add_i32(host_lane::kKeysFirst + k, "keyboard"), kPathBytes, "keys[%d]", k);
    }
    for (int32_t p = 0; p < host_lane::kPointerCapacity; ++p) {
        for (int32_t j = 0; j < host_lane::kPointerStride; ++j) {
            snprintf(add_i32(host_lane::pointer_i32(p, j), "pointer"), kPathBytes, "pointers[%d].%s", p,
                     kPointerI32Fields[j]);
        }
    }
    uint32_t m = 0;
    for (int32_t p = 0; p < host_lane::kPointerCapacity; ++p) {
        for (int32_t j = 0; j < host_lane::kPointerF32Stride; ++j, ++m) {
            // Unlike the i32 list, this one has no gaps, so m serves as both position and lane:
            // field j of pointer p lands at 6 * p + j, and pointer 7's y_normalized at 47.
            t.f32[m] = ObservedSlot{m, m, t.f32_paths[m], "pointer"};
            snprintf(t.f32_paths[m], kPathBytes, "pointers[%d].%s", p, kPointerF32Fields[j]);
        }
    }
    for (uint32_t d = 0; d < kDisplayF32Count; ++d, ++m) {
        t.f32[m] = ObservedSlot{m, m, t.f32_paths[m], "display"};
        snprintf(t.f32_paths[m], kPathBytes, "%s", kDisplayF32[d]);
    }
    // Must follow the loops above, because the digest is taken over the completed lists.
    input_usage_hash_of_slots(t.i32, kObservedI32, t.f32, kObservedF32, t.input_usage);

    // Filled by position, so the order must match ReplayIdentity's fields; two swapped digest
    // texts would still compile.
    t.identity = ReplayIdentity{
        "0.1.0",
        "nightly-20261002-377",
        WOLDRUN_SOURCE_SHA256,
        WOLDRUN_STATE_LAYOUT_SHA256,
        WOLDRUN_COMPILER_LAYOUT_SHA256,
        WOLDRUN_ASSET_MANIFEST_SHA256,
        static_cast<uint32_t>(host_lane::kSchemaVersion),
        static_cast<uint32_t>(host_lane::kI32Lanes),
        static_cast<uint32_t>(host_lane::kF32Lanes),
        t.input_usage,
        60,
        "simulation_after_tick",
        "input_only_no_external_observations",
        0,
        t.i32,
        kObservedI32,
        t.f32,
        kObservedF32,
    };
    t.built = true;
}

}  // namespace

const ReplayIdentity* replay_identity() {
    if (!g_tables.built) build();
    return &g_tables.identity;
}
