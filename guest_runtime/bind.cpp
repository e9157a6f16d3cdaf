// The bind entry: registers every global and string constant of the
// inventory with the host's state registry.
#include "guest_runtime/bind.h"

#include "guest_runtime/state_globals.h"
#include "host/guest_api/registry_api.h"

namespace {

// Overloading on the variable's own type picks the registry call, so the macros below can ignore
// their type argument. A type without an overload here fails to compile unless it converts to one.
void bind_scalar(NameKey key, kv_f32* v) { bind_f32_scalar(key, v); }
void bind_scalar(NameKey key, kv_i32* v) { bind_i32_scalar(key, v); }
void bind_array(NameKey key, NameKey field, kv_f32* v, int64_t n) { bind_f32_array(key, field, v, n); }
void bind_array(NameKey key, NameKey field, kv_i32* v, int64_t n) { bind_i32_array(key, field, v, n); }
void bind_array(NameKey key, NameKey field, kv_u8* v, int64_t n) { bind_u8_array(key, field, v, n); }

// Key 0 stands for an array with no field name; the frame decoder passes the same 0 for its keys
// array.
constexpr NameKey field_key(const char* field) { return field[0] == '\0' ? 0 : name_key(field); }

}  // namespace

void bind_globals() {
#define KV_SCALAR(type, ident, path, exp, init, snap) bind_scalar(name_key(path), &ident);
#include "guest_runtime/state_inventory.def"
#define KV_ARRAY(type, ident, path, field, exp, cap, snap) \
    bind_array(name_key(path), field_key(field), ident, cap);
#include "guest_runtime/state_inventory.def"
    // Clearing has to come before the registrations below, which fill the list again.
    registry_clear_strings();
#define KV_STRING(text) register_string(name_key(text), text);
#include "guest_runtime/state_inventory.def"
}
