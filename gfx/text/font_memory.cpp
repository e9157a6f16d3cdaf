#include "gfx/text/font_memory.h"

#include "gfx/text/font_files.h"
#include "gfx/text/fonts.h"

uint64_t gfx_font_atlas_bytes(int32_t side) {
    if (side <= 0) return 0;
    return 4 * static_cast<uint64_t>(side) * static_cast<uint64_t>(side);
}

int32_t gfx_font_atlas_band_rows(int32_t side) {
    if (side <= 0) return 1;
    const uint64_t rows = kFontAtlasBandBytes / (4 * static_cast<uint64_t>(side));
    if (rows < 1) return 1;
    return rows < static_cast<uint64_t>(side) ? static_cast<int32_t>(rows) : side;
}

uint64_t gfx_font_bake_bytes(int32_t side) {
    if (side <= 0) return 0;
    const uint64_t coverage = static_cast<uint64_t>(side) * static_cast<uint64_t>(side);
    return coverage + 4 * static_cast<uint64_t>(side) * static_cast<uint64_t>(gfx_font_atlas_band_rows(side));
}

uint64_t gfx_font_memory_held() {
    uint64_t held = gfx_font_files_bytes();
    for (int32_t s = 0; s < kFontSlots; ++s) {
        const FontSlot* f = gfx_font_slot(s);
        if (f->in_use && f->atlas != nullptr) held += gfx_font_atlas_bytes(f->atlas_side);
    }
    return held;
}
