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

// The borrowed text of a string constant, or null; the registry does not
// copy constants, so this stays valid while the game's text does.
const char* registry_string_text(NameKey key);
