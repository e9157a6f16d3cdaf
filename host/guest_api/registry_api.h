// The state registry as the game module sees it: binding its globals at
// bind time, and the name-based accessors that the game's code and the host
// services share. This header is part of the door between host and game.
#pragma once

#include <cstdint>

#include "host/guest_api/name_key.h"

// Element types of registered arrays and scalars.
enum RegistryType : uint32_t {
    REGISTRY_I32 = 1,
    REGISTRY_F32 = 2,
    REGISTRY_U8 = 4,
};

// Size kinds read by registry_length / written by registry_set_length.
enum RegistryLengthKind : int32_t {
    REGISTRY_LENGTH = 1,      // ".length": elements or bytes in use
    REGISTRY_MAX_LENGTH = 2,  // ".max_length": capacity
    REGISTRY_CHAR_LENGTH = 3, // ".char_length": UTF-8 characters in use
};

// Registration (the bind entry).
void bind_i32_scalar(NameKey key, int32_t* variable);
void bind_f32_scalar(NameKey key, float* variable);
void bind_i32_array(NameKey key, NameKey field, int32_t* storage, int64_t capacity);
void bind_f32_array(NameKey key, NameKey field, float* storage, int64_t capacity);
void bind_u8_array(NameKey key, NameKey field, uint8_t* storage, int64_t capacity);
void register_string(NameKey key, const char* text);
void registry_clear_strings();

// Reads; absent names read 0, 0.0 or none.
int32_t registry_i32(NameKey key);
int32_t registry_int_at(NameKey key, NameKey field, int32_t index);
int32_t registry_length(NameKey key, int32_t kind);
// A malloc'd NUL-terminated copy of a text buffer (up to its .length) or of
// a string constant; null when there is none. The caller frees it.
char* registry_text(NameKey key);

// Writes; a name the game did not register becomes host-owned storage.
void registry_set_i32(NameKey key, int32_t value);
void registry_set_f32(NameKey key, float value);
void registry_set_int_at(NameKey key, NameKey field, int32_t index, int32_t value);
void registry_set_f32_at(NameKey key, NameKey field, int32_t index, float value);
void registry_set_length(NameKey key, int32_t kind, int32_t value);

// The element arrays behind (key, field) as registry_int_at and
// registry_set_int_at pick them, looked up once for a run of accesses.
// Valid until a registration, a reset or a store that had to go through
// registry_set_int_at (which may create or grow an array): take it again
// after any of those.
struct RegistryIntView {
    int32_t has_i32;        // 1: an i32 array has the name (it is preferred)
    int32_t has_u8;         // 1: a u8 array has the name
    int32_t* i32;           // may be null while i32_capacity is 0
    uint64_t i32_capacity;
    uint8_t* u8;            // may be null while u8_capacity is 0
    uint64_t u8_capacity;
};
RegistryIntView registry_int_view(NameKey key, NameKey field);

// Element index as registry_int_at reads it: the i32 array within its
// capacity, else the u8 array within its capacity, else 0.
inline int32_t registry_view_int_at(const RegistryIntView& v, int32_t index) {
    if (index < 0) return 0;
    const uint64_t i = static_cast<uint64_t>(index);
    if (v.has_i32 && i < v.i32_capacity) return v.i32[i];
    if (v.has_u8 && i < v.u8_capacity) return v.u8[i];
    return 0;
}

// Stores as registry_set_int_at would, where that needs no new storage: 1
// when done (stored, or dropped as registry_set_int_at drops it), 0 when
// the caller must call registry_set_int_at and then take the view again.
inline int32_t registry_view_store(const RegistryIntView& v, int32_t index, int32_t value) {
    if (index < 0) return 1;
    const uint64_t i = static_cast<uint64_t>(index);
    if (v.has_i32) {
        if (i >= v.i32_capacity) return 0;  // an unbound array grows, a bound one drops it
        v.i32[i] = value;
        return 1;
    }
    if (!v.has_u8) return 0;  // a new i32 array
    if (i < v.u8_capacity) v.u8[i] = static_cast<uint8_t>(value & 0xFF);
    return 1;
}

// registry_set_int_at through the view of (key, field): in place where
// the view can, else through the registry, taking the view again. 1 when
// it was taken again (other views of the same call may be stale too).
inline int32_t registry_view_set_int_at(RegistryIntView* view, NameKey key, NameKey field, int32_t index,
                                        int32_t value) {
    if (registry_view_store(*view, index, value)) return 0;
    registry_set_int_at(key, field, index, value);
    *view = registry_int_view(key, field);
    return 1;
}

// The borrowed text of a string constant, or null; the registry does not
// copy constants, so this stays valid while the game's text does.
const char* registry_string_text(NameKey key);
