// The sprite table's storage: records that may move when it grows, the
// handles naming them and the limit on their number.
#include "gfx/sprites/sprite_table.h"

#include <cstdlib>
#include <cstring>

#include "gfx/admission/env_integer.h"

namespace {

// The handle's low 20 bits hold index + 1, and 0 there means no record. The last index, 1048574,
// fills them as 0xFFFFF; one more would carry into the generation bits.
constexpr int32_t kMaxRecords = GFX_SPRITE_MAX_INDEX + 1;  // 1,048,575
constexpr int32_t kMaxConfiguredSprites = 1073741823;
constexpr int32_t kFirstCapacity = 256;

struct SpriteTable {
    SpriteRecord* records;  // null until the first load
    int32_t capacity;       // records allocated
    int32_t live;           // records in use
    // A flag apart from the limit, because a limit of 0 is itself a valid reading (unset).
    int32_t limit_read;     // KAVRIN_GFX_MAX_SPRITES read
    int32_t limit;          // as configured (0: unset)
};

SpriteTable g_table;

int32_t configured_limit() {
    if (!g_table.limit_read) {
        g_table.limit_read = 1;
        g_table.limit = static_cast<int32_t>(gfx_env_integer("KAVRIN_GFX_MAX_SPRITES", 0, 0, kMaxConfiguredSprites));
    }
    return g_table.limit;
}

// Both an unset limit and one beyond the handle range give 1,048,575; a setting of 300 stays 300.
int32_t effective_limit() {
    const int32_t v = configured_limit();
    return v == 0 || v > kMaxRecords ? kMaxRecords : v;
}

}  // namespace

int32_t gfx_sprite_handle(int32_t index) {
    if (index < 0 || index > GFX_SPRITE_MAX_INDEX) return 0;
    const SpriteRecord* const r = index < g_table.capacity ? &g_table.records[index] : nullptr;
    const uint32_t generation = r != nullptr ? r->generation : 0;
    // Index 5 at generation 3 gives 6 + 3 * 1048576 = 3145734. Eleven generation bits end at bit
    // 30, so the sign bit stays clear and a handle is positive.
    return (index + 1) | static_cast<int32_t>((generation & GFX_SPRITE_GENERATION_MASK) << GFX_SPRITE_GENERATION_SHIFT);
}

SpriteRecord* gfx_sprite_from_handle(int32_t handle) {
    if (handle <= 0) return nullptr;
    const int32_t i = handle & GFX_SPRITE_INDEX_MASK;
    if (i == 0 || i - 1 >= g_table.capacity || g_table.records == nullptr) return nullptr;
    SpriteRecord* const r = &g_table.records[i - 1];
    if (!r->in_use) return nullptr;
    // The handle is positive here, so the shift brings in no sign bits, and the whole upper part
    // must equal the stored generation.
    if (static_cast<uint32_t>(handle >> GFX_SPRITE_GENERATION_SHIFT) != r->generation) return nullptr;
    return r;
}

SpriteRecord* gfx_sprite_record(int32_t index) {
    if (index < 0 || index >= g_table.capacity) return nullptr;
    return &g_table.records[index];
}

int32_t gfx_sprite_capacity() { return g_table.capacity; }
int32_t gfx_sprite_live_count() { return g_table.live; }

int32_t gfx_sprite_index_of(const SpriteRecord* record) {
    if (record == nullptr || g_table.records == nullptr) return -1;
    if (record < g_table.records || record >= g_table.records + g_table.capacity) return -1;
    return static_cast<int32_t>(record - g_table.records);
}

int32_t gfx_sprite_table_limit() { return effective_limit(); }
int32_t gfx_sprite_configured_limit() { return configured_limit(); }

int32_t gfx_reserve_sprites(int32_t n) {
    if (g_table.capacity >= n) return 1;
    const int32_t limit = effective_limit();
    if (n > limit) return 0;
    // Capacity doubles from 256 but stops at the limit: with a limit of 1000 it goes 256, 512,
    // 1000. The loop ends because n is already known to be within the limit.
    int64_t capacity = g_table.capacity > 0 ? g_table.capacity : (limit < kFirstCapacity ? limit : kFirstCapacity);
    while (capacity < n) capacity = capacity > limit / 2 ? limit : capacity * 2;
    // On failure realloc leaves the old block intact, so the table keeps its records and capacity.
    void* const grown = realloc(g_table.records, static_cast<size_t>(capacity) * sizeof(SpriteRecord));
    if (grown == nullptr) return 0;
    g_table.records = static_cast<SpriteRecord*>(grown);
    for (int64_t i = g_table.capacity; i < capacity; ++i) {
        memset(&g_table.records[i], 0, sizeof(SpriteRecord));
        // Page 0 is a real atlas page, so a zeroed record needs -1 to say it has none.
        g_table.records[i].page = -1;
    }
    g_table.capacity = static_cast<int32_t>(capacity);
    return 1;
}

void gfx_sprite_count_live(int32_t delta) {
    const int32_t live = g_table.live + delta;
    g_table.live = live > 0 ? live : 0;
}

void gfx_sprite_table_release() {
    free(g_table.records);
    // Zeroing the capacity as well makes later lookups return null, and clearing limit_read has
    // the environment read again.
    g_table = SpriteTable{};
}
