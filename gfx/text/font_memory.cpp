/*
 * Works out byte counts for the font budget, widening each side to 64 bits before multiplying so
 * large sides cannot overflow.
 */
#include "gfx/text/font_memory.h"

uint64_t gfx_font_atlas_bytes(int32_t side) {
    if (side <= 0) return 0;
    return 4 * static_cast<uint64_t>(side) * static_cast<uint64_t>(side);
}

int32_t gfx_font_atlas_band_rows(int32_t side) {
    if (side <= 0) return 1;
    // At side 4096 a row takes 16384 bytes, so 64 rows fit; at 256, 1024 would fit and side caps
    // them.
    const uint64_t rows = kFontAtlasBandBytes / (4 * static_cast<uint64_t>(side));
    if (rows < 1) return 1;
    return rows < static_cast<uint64_t>(side) ? static_cast<int32_t>(rows) : side;
}

uint64_t gfx_font_bake_bytes(int32_t side) {
    if (side <= 0) return 0;
    const uint64_t coverage = static_cast<uint64_t>(side) * static_cast<uint64_t>(side);
    return coverage + 4 * static_cast<uint64_t>(side) * static_cast<uint64_t>(gfx_font_atlas_band_rows(side));
}
