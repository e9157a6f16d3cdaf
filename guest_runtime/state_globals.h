// The game module's globals, declared from the inventory. Each one is its own
// exported data symbol (kavrin_state_scalar__<path> / kavrin_state_array__<path>),
// and the game's code reads and writes them directly by their C++ names: the
// dotted path with "." written as "_" (app.world.sheep.x -> app_world_sheep_x).
#pragma once

#include <cstdint>

// The named capacities of the host-facing buffers that the inventory uses.
#include "gfx/contract/render_contract.h"
#include "host/guest_api/host_frame_lanes.h"

using kv_i32 = int32_t;
using kv_bool = int32_t;  // 0 or 1
using kv_f32 = float;
using kv_u8 = uint8_t;

#define KV_SCALAR(type, ident, path, exp, init, snap) \
    extern kv_##type ident __asm__("kavrin_state_scalar__" exp);
#define KV_ARRAY(type, ident, path, field, exp, cap, snap) \
    extern kv_##type ident[cap] __asm__("kavrin_state_array__" exp);
#include "guest_runtime/state_inventory.def"

// Capacities by identifier, so loops can be bounded by the storage they walk.
namespace kv_capacity {
#define KV_ARRAY(type, ident, path, field, exp, cap, snap) constexpr int32_t ident = cap;
#include "guest_runtime/state_inventory.def"
}  // namespace kv_capacity

// Counts in the inventory.
constexpr int32_t kStateScalarCount = 0
#define KV_SCALAR(type, ident, path, exp, init, snap) +1
#include "guest_runtime/state_inventory.def"
    ;
constexpr int32_t kStateArrayCount = 0
#define KV_ARRAY(type, ident, path, field, exp, cap, snap) +1
#include "guest_runtime/state_inventory.def"
    ;
constexpr int32_t kStateStringCount = 0
#define KV_STRING(text) +1
#include "guest_runtime/state_inventory.def"
    ;

// Returns every global to its initial value (zero; capacities in the
// .max_length scalars), as at process start.
void state_globals_reset();
