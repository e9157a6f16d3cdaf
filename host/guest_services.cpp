#include "host/guest_services.h"

#include <cstdlib>
#include <cstring>

#include "gfx/text/cached_text.h"
#include "gfx/text/fonts.h"
#include "gfx/sprites/sprites.h"
#include "host/prefs.h"
#include "host/registry.h"

namespace {

// A text resolved by name (registry_text): a buffer up to its .length or
// a string constant whole, owned until the holder goes out of scope.
struct ResolvedText {
    char* text;
    explicit ResolvedText(NameKey key) : text(registry_text(key)) {}
    ~ResolvedText() { free(text); }
    ResolvedText(const ResolvedText&) = delete;
    ResolvedText& operator=(const ResolvedText&) = delete;
};

NameKey scalar_field_key(NameKey record, const char* field) {
    return name_key_continue(name_key_continue(record, "."), field);
}

bool record_index_refused(int32_t index, int32_t count) { return index >= 0 && index >= count; }

// offset + position in 64 bits, clamped to the i32 range, so that no sum
// of two i32 can wrap around to a valid index.
int32_t clamped_position(int32_t offset, int32_t position) {
    const int64_t p = static_cast<int64_t>(offset) + position;
    if (p > INT32_MAX) return INT32_MAX;
    if (p < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(p);
}

// A copy destination, stored into exactly as registry_set_int_at would:
// in place through the view where that needs no new storage, else through
// the registry, after which the view is taken again.
struct Destination {
    NameKey key;
    RegistryIntView view;

    void store(int32_t position, int32_t unit) { registry_view_set_int_at(&view, key, 0, position, unit); }
};

constexpr GuestResourceOps kGfxResourceOps = {
    gfx_load_sprite,  gfx_release_sprite,    kavrin_load_font,       gfx_text_width,
    gfx_cache_text,   gfx_cached_text_width, gfx_cached_text_height,
};

GuestResourceOps g_ops = kGfxResourceOps;

}  // namespace

GuestResourceOps guest_resource_ops() { return g_ops; }

void guest_set_resource_ops(const GuestResourceOps* ops) { g_ops = ops != nullptr ? *ops : kGfxResourceOps; }

int32_t guest_load_font(NameKey path, int32_t size) {
    const ResolvedText p(path);
    if (p.text == nullptr) return 0;
    return g_ops.load_font(p.text, size);
}

float guest_measure_text(int32_t font, NameKey text) {
    const ResolvedText t(text);
    if (t.text == nullptr) return 0.0f;
    return g_ops.text_width(font, t.text);
}

int32_t guest_request_sprite(NameKey record, int32_t index, int32_t count, NameKey path,
                             int32_t width, int32_t height) {
    if (width < 1 || height < 1 || record_index_refused(index, count)) return 0;
    const ResolvedText p(path);
    if (p.text == nullptr) return 0;
    const int32_t handle = g_ops.load_sprite(p.text, width, height);
    if (handle == 0) return 0;
    // Read after the load and released after the store: reloading the same
    // file and size hands back the same sprite with one more reference,
    // and releasing the old reference last keeps it alive throughout.
    const int32_t previous = record_get_i32(record, index, "sprite_ref");
    record_set_i32(record, index, count, "sprite_ref", handle);
    record_set_i32(record, index, count, "width", width);
    record_set_i32(record, index, count, "height", height);
    if (previous != 0) g_ops.release_sprite(previous);
    return 1;
}

int32_t guest_request_label(NameKey record, int32_t index, int32_t count, int32_t font, NameKey text) {
    if (font < 1 || record_index_refused(index, count)) return 0;
    const ResolvedText t(text);
    if (t.text == nullptr) return 0;
    const size_t n = strlen(t.text);
    if (n > INT32_MAX) return 0;
    if (!utf8_is_valid(reinterpret_cast<const uint8_t*>(t.text), static_cast<int32_t>(n))) return 0;
    const int32_t handle = g_ops.cache_text(font, t.text);
    if (handle <= 0) return 0;
    // The label held before is not given back: cached runs are shared by
    // equal font and text and live as long as their font.
    record_set_i32(record, index, count, "font", font);
    record_set_i32(record, index, count, "handle", handle);
    record_set_f32(record, index, count, "width", g_ops.cached_text_width(handle));
    record_set_f32(record, index, count, "height", g_ops.cached_text_height(handle));
    return 1;
}

void guest_copy_text(NameKey destination, int32_t destination_offset, NameKey source,
                     int32_t source_offset, int32_t n) {
    if (n <= 0) return;
    const RegistryIntView array = registry_int_view(source, 0);
    Destination dst{destination, registry_int_view(destination, 0)};
    const char* constant = registry_string_text(source);
    if (!array.has_i32 && !array.has_u8 && constant != nullptr) {
        const size_t length = strlen(constant);
        for (int32_t l = 0; l < n; ++l) {
            const int32_t at = clamped_position(source_offset, l);
            const int32_t unit =
                at >= 0 && static_cast<size_t>(at) < length ? static_cast<uint8_t>(constant[at]) : 0;
            dst.store(clamped_position(destination_offset, l), unit);
        }
        return;
    }
    // Read everything before storing anything, so that a copy within one
    // buffer behaves as a move.
    int32_t* units = static_cast<int32_t*>(malloc(static_cast<size_t>(n) * sizeof(int32_t)));
    if (units == nullptr) return;
    for (int32_t j = 0; j < n; ++j) units[j] = registry_view_int_at(array, clamped_position(source_offset, j));
    for (int32_t k = 0; k < n; ++k) dst.store(clamped_position(destination_offset, k), units[k]);
    free(units);
}

int32_t guest_pref_read_text(NameKey app_id, NameKey key, NameKey destination, int32_t max) {
    if (max <= 0) return -1;
    const ResolvedText app(app_id);
    const ResolvedText pref(key);
    uint8_t* buffer = static_cast<uint8_t*>(malloc(static_cast<size_t>(max)));
    if (app.text == nullptr || pref.text == nullptr || buffer == nullptr) {
        free(buffer);
        return -1;
    }
    const int32_t n = pref_read_text(app.text, pref.text, buffer, max);
    const int32_t result = store_ascii_bytes(destination, buffer, n, max);
    free(buffer);
    return result;
}

int32_t guest_pref_read_int(NameKey app_id, NameKey key, int32_t fallback) {
    const ResolvedText app(app_id);
    const ResolvedText pref(key);
    if (app.text == nullptr || pref.text == nullptr) return fallback;
    return pref_read_int(app.text, pref.text, fallback);
}

// Off while a replay runs: a replay must leave the player's progress and
// settings as they were. A write then reports success without touching a
// file (the game never reads a preference back within one run, so nothing
// it computes changes).
static bool g_pref_writes_enabled = true;

int32_t guest_pref_write_text(NameKey app_id, NameKey key, NameKey text, int32_t length) {
    const ResolvedText app(app_id);
    const ResolvedText pref(key);
    const ResolvedText t(text);
    if (app.text == nullptr || pref.text == nullptr || t.text == nullptr || length < 0) return 0;
    // The resolved text ends at its buffer's .length; a longer length
    // would read past the copy, so it fails here (as its terminating NUL
    // would fail the byte check) and nothing is written.
    if (static_cast<size_t>(length) > strlen(t.text)) return 0;
    if (!g_pref_writes_enabled) return 1;
    return pref_write_text(app.text, pref.text, reinterpret_cast<const uint8_t*>(t.text), length);
}

int32_t guest_pref_write_int(NameKey app_id, NameKey key, int32_t value) {
    const ResolvedText app(app_id);
    const ResolvedText pref(key);
    if (app.text == nullptr || pref.text == nullptr) return 0;
    if (!g_pref_writes_enabled) return 1;
    return pref_write_int(app.text, pref.text, value);
}

void guest_set_pref_writes_enabled(int32_t enabled) { g_pref_writes_enabled = enabled != 0; }

int32_t record_get_i32(NameKey record, int32_t index, const char* field) {
    if (index < 0) return registry_i32(scalar_field_key(record, field));
    return registry_int_at(record, name_key(field), index);
}

void record_set_i32(NameKey record, int32_t index, int32_t count, const char* field, int32_t value) {
    if (index < 0) {
        registry_set_i32(scalar_field_key(record, field), value);
    } else if (index < count) {
        registry_set_int_at(record, name_key(field), index, value);
    }
}

void record_set_f32(NameKey record, int32_t index, int32_t count, const char* field, float value) {
    if (index < 0) {
        registry_set_f32(scalar_field_key(record, field), value);
    } else if (index < count) {
        registry_set_f32_at(record, name_key(field), index, value);
    }
}

int32_t store_ascii_bytes(NameKey destination, const uint8_t* bytes, int32_t n, int32_t max) {
    if (n < 0 || n > max) return -1;
    if (n > 0 && bytes == nullptr) return -1;
    for (int32_t i = 0; i < n; ++i) {
        if (!pref_text_byte_ok(bytes[i])) return -1;
        registry_set_int_at(destination, 0, i, bytes[i]);
    }
    return n;
}
