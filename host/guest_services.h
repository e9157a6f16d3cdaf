// Host side of the game services (declared for the game in
// host/guest_api/services_api.h).
#pragma once

#include <cstdint>

#include "host/guest_api/services_api.h"

// Stores an i32 field of a record: the scalar record.field for index < 0,
// element index of (record, field) for 0 <= index < count, else nothing.
void record_set_i32(NameKey record, int32_t index, int32_t count, const char* field,
                    int32_t value);
