// The package provenance manifest, logged once at graphics start-up.
#pragma once

#include <cstdint>

// The largest manifest logged, in bytes.
constexpr int32_t GFX_PROVENANCE_MAX_BYTES = 1048576;

void gfx_log_provenance();
