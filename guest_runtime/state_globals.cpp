#include "guest_runtime/state_globals.h"

#include <cstring>

// Every global is exported from the executable under its state name, with
// the size of its full storage, so tools can find game state by name.
#define KV_EXPORT __attribute__((visibility("default"), used))
#define KV_SCALAR(type, ident, path, exp, init, snap) KV_EXPORT kv_##type ident = init;
#define KV_ARRAY(type, ident, path, field, exp, cap, snap) KV_EXPORT kv_##type ident[cap] = {};
#include "guest_runtime/state_inventory.def"

void state_globals_reset() {
#define KV_SCALAR(type, ident, path, exp, init, snap) ident = init;
#define KV_ARRAY(type, ident, path, field, exp, cap, snap) memset(ident, 0, sizeof ident);
#include "guest_runtime/state_inventory.def"
}
