// Host-side view of the state registry: lifecycle, provisioning of host
// buffers by name, and the lookups the host services use.
#pragma once

#include <cstdint>

#include "host/guest_api/registry_api.h"
#include "host/base/utf8.h"  // registry_length counts .char_length with utf8_char_count

struct ScalarRegistration {
    NameKey key;
    uint32_t type;   // REGISTRY_I32 or REGISTRY_F32
    int32_t bound;   // 1: the value lives in a game variable
    union {
        int32_t i32;
        float f32;
        void* variable;  // when bound
    } value;
};

struct ArrayRegistration {
    NameKey key;
    NameKey field;     // 0 for a plain array
    uint32_t type;     // REGISTRY_I32, REGISTRY_F32 or REGISTRY_U8
    int32_t bound;     // 1: the storage belongs to the game
    uint64_t capacity; // elements
    void* storage;     // may be null while capacity is 0
};

struct StringConstant {
    NameKey key;
    const char* text;  // borrowed from the game
};

constexpr int32_t kRegistryMaxArrays = 512;
constexpr int32_t kRegistryInitialScalars = 2048;
constexpr int32_t kRegistryInitialStrings = 512;
constexpr int64_t kRegistryMaxReserve = 1048576;

void registry_reset();
// 1 while no scalar or array registration has failed since the last reset.
int32_t registry_ok();
// Bytes per element of a RegistryType; 0 for anything else.
int32_t registry_type_width(uint32_t type);

// The f32 reads (the game reads its own f32 state directly); absent names
// read 0.0.
float registry_f32(NameKey key);
float registry_f32_at(NameKey key, NameKey field, int32_t index);

ScalarRegistration* registry_scalar_slot(NameKey key, uint32_t type, int32_t create);
ArrayRegistration* registry_array_slot(NameKey key, NameKey field, uint32_t type, int32_t create);
void* registry_reserve(ArrayRegistration* array, int64_t n);

int32_t* registry_provision_i32(NameKey key, NameKey field, int64_t n);
float* registry_provision_f32(NameKey key, NameKey field, int64_t n);
uint8_t* registry_provision_u8(NameKey key, NameKey field, int64_t n);

// Counts of live records, for diagnostics and tests.
int32_t registry_scalar_count();
int32_t registry_array_count();
int32_t registry_string_count();
// The string constant at position i in registration order, null past the
// end.
const StringConstant* registry_string_at(int32_t i);
