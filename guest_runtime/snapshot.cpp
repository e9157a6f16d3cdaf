#include "guest_runtime/snapshot.h"

#include <bit>
#include <cstring>
#include <limits>

#include "guest_runtime/state_globals.h"

// The image stores i32 and f32 elements as their little-endian bit patterns
// and the game's globals are copied into it as they lie in memory: the build
// must be little-endian with IEEE-754 single precision (these facts are part
// of the build's replay identity).
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(kv_f32) == 4 && sizeof(kv_i32) == 4 && sizeof(kv_u8) == 1);
static_assert(std::numeric_limits<float>::is_iec559);

namespace {

#define KV_SNAP_BYTES(n) constexpr int32_t kSnapshotBytes = n;
#include "guest_runtime/state_snapshot.def"

// Writing: i32, f32 and u8 elements are their bytes; a bool is one byte.
void put(uint8_t* out, const kv_i32* v, size_t n) { snapshot_copy_bytes(out, v, 4 * n); }
void put(uint8_t* out, const kv_f32* v, size_t n) { snapshot_copy_bytes(out, v, 4 * n); }
void put(uint8_t* out, const kv_u8* v, size_t n) { snapshot_copy_bytes(out, v, n); }
void put_bool(uint8_t* out, const kv_bool* v, size_t n) {
    for (size_t k = 0; k < n; ++k) out[k] = v[k] != 0 ? 1 : 0;
}

void get(kv_i32* v, const uint8_t* in, size_t n) { snapshot_copy_bytes(v, in, 4 * n); }
void get(kv_f32* v, const uint8_t* in, size_t n) { snapshot_copy_bytes(v, in, 4 * n); }
void get(kv_u8* v, const uint8_t* in, size_t n) { snapshot_copy_bytes(v, in, n); }
void get_bool(kv_bool* v, const uint8_t* in, size_t n) {
    for (size_t k = 0; k < n; ++k) v[k] = in[k] != 0 ? 1 : 0;
}

// A scalar is an array of one; the type picks bool's one-byte form.
template <typename T>
const T* elements(const T& scalar) {
    return &scalar;
}
template <typename T, size_t N>
const T* elements(const T (&array)[N]) {
    return array;
}
template <typename T>
T* elements(T& scalar) {
    return &scalar;
}
template <typename T, size_t N>
T* elements(T (&array)[N]) {
    return array;
}
constexpr size_t count_of(size_t count) { return count == 0 ? 1 : count; }

void write_all(uint8_t* out) {
#define KV_SNAP(type, ident, offset, count) write_##type(out + (offset), elements(ident), count_of(count));
#define write_i32 put
#define write_f32 put
#define write_u8 put
#define write_bool put_bool
#include "guest_runtime/state_snapshot.def"
#undef write_i32
#undef write_f32
#undef write_u8
#undef write_bool
}

void restore_all(const uint8_t* in) {
#define KV_SNAP(type, ident, offset, count) read_##type(elements(ident), in + (offset), count_of(count));
#define read_i32 get
#define read_f32 get
#define read_u8 get
#define read_bool get_bool
#include "guest_runtime/state_snapshot.def"
#undef read_i32
#undef read_f32
#undef read_u8
#undef read_bool
}

}  // namespace

void snapshot_copy_bytes(void* destination, const void* source, size_t n) {
    if (n == 0) return;
    auto* d = static_cast<uint8_t*>(destination);
    const auto* s = static_cast<const uint8_t*>(source);
    const bool overlap = d < s + n && s < d + n;
    if (n < 16 || overlap) {
        for (size_t i = 0; i < n; ++i) d[i] = s[i];
    } else {
        memcpy(d, s, n);
    }
}

extern "C" {

__attribute__((visibility("default"), used)) int32_t kavrin_replay_state_snapshot_size() { return kSnapshotBytes; }

__attribute__((visibility("default"), used)) int32_t kavrin_replay_state_snapshot_write(uint8_t* buffer,
                                                                                          int32_t length) {
    if (buffer == nullptr || length < kSnapshotBytes) return -kSnapshotBytes;
    write_all(buffer);
    return kSnapshotBytes;
}

__attribute__((visibility("default"), used)) int32_t kavrin_replay_state_snapshot_restore(const uint8_t* buffer,
                                                                                            int32_t length) {
    if (buffer == nullptr || length != kSnapshotBytes) return -kSnapshotBytes;
    restore_all(buffer);
    return kSnapshotBytes;
}

}  // extern "C"
