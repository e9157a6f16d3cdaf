// Host side of the game services (declared for the game in
// host/guest_api/services_api.h).
#pragma once

#include <cstdint>

#include "host/guest_api/services_api.h"
#include "host/base/utf8.h"  // labels are refused unless utf8_is_valid

// Stores an f32 field: the scalar record.field for index < 0, element index
// of (record, field) for 0 <= index < count, else nothing.
void record_set_f32(NameKey record, int32_t index, int32_t count, const char* field, float value);

// Stores n bytes as elements 0.. of the destination: n, or -1 when n < 0,
// n > max or a byte is outside 20..126 (the bytes before it are stored).
int32_t store_ascii_bytes(NameKey destination, const uint8_t* bytes, int32_t n, int32_t max);

// The graphics resources the services call, replaceable as a whole so that
// tests can watch the order of loads, stores and releases. Each field
// defaults to the gfx function of the same name.
struct GuestResourceOps {
    int32_t (*load_sprite)(const char* path, int32_t width, int32_t height);
    void (*release_sprite)(int32_t handle);
    int32_t (*load_font)(const char* path, int32_t size);
    float (*text_width)(int32_t font, const char* text);
    int32_t (*cache_text)(int32_t font, const char* text);
    float (*cached_text_width)(int32_t handle);
    float (*cached_text_height)(int32_t handle);
};

// The ops the services use now.
GuestResourceOps guest_resource_ops();
// Replaces them; null restores the gfx functions.
void guest_set_resource_ops(const GuestResourceOps* ops);

// Preference writes of the game go to their files (1, the default) or do
// nothing and report success (0: while a replay runs).
void guest_set_pref_writes_enabled(int32_t enabled);
