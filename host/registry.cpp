/*
 * Keeps the game's named scalars, arrays and string constants in three tables, so that host code
 * can read and write them by hashed name. A record either points at memory the game bound or holds
 * host-owned storage, and the accessors hide which. Lookups go through a hash index beside the
 * table; a write to an absent name appends a record, while a read of one gives zero or null and
 * adds nothing. One global holds it all until registry_reset empties it. Failed scalar and array
 * creations latch a flag, so a run of void bind calls can be checked once with registry_ok.
 */
#include "host/registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// An open-addressing index over one table: each slot holds a record's
// position + 1, 0 is free, collisions probe to the next slot. Records are
// only ever appended and no two share a name (a lookup that misses is what
// creates one), so the one record an index finds is also the first that a
// scan of the table would meet. The slot count is a power of two at least
// twice the table's capacity, so a probe always reaches a free slot.
struct KeyIndex {
    int32_t* slots;  // null: no index, lookups scan the table
    uint32_t mask;   // slot count - 1
};

// Scalars and strings sit in tables that realloc may move as they grow, so a record pointer is
// good only until the next creation in that table. Array records sit in a fixed table and keep
// their address until reset.
struct Registry {
    ScalarRegistration* scalars;
    int32_t scalar_count;
    int32_t scalar_capacity;
    KeyIndex scalar_index;
    ArrayRegistration arrays[kRegistryMaxArrays];
    int32_t array_count;
    int32_t array_slots[2 * kRegistryMaxArrays];  // the array table's index, always present
    StringConstant* strings;
    int32_t string_count;
    int32_t string_capacity;
    KeyIndex string_index;
    int32_t failed;  // latched by the first failed scalar or array registration
};

// Static storage starts zeroed, and all zero is a valid empty registry with every index slot free.
Registry g_registry;

constexpr uint32_t kArrayIndexMask = 2 * kRegistryMaxArrays - 1;
static_assert((kArrayIndexMask & (kArrayIndexMask + 1)) == 0, "the array index is a power of two");

// Names are FNV-1a hashes already; the mix spreads the field and type into
// the low bits that pick the slot.
uint32_t slot_hash(NameKey key, NameKey field, uint32_t type) {
    uint32_t h = key ^ (field * 0x85EBCA77u) ^ (type * 0xC2B2AE3Du);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    return h;
}

// These three must pass slot_hash the same arguments as find_scalar, find_array and find_string
// do; a record filed under another hash would be missed and then created twice.
uint32_t scalar_hash(const ScalarRegistration& s) { return slot_hash(s.key, 0, s.type); }
uint32_t array_hash(const ArrayRegistration& a) { return slot_hash(a.key, a.field, a.type); }
uint32_t string_hash(const StringConstant& c) { return slot_hash(c.key, 0, 0); }

void index_insert(int32_t* slots, uint32_t mask, uint32_t hash, int32_t position) {
    // At least one slot must be free or the loop would not end. With mask 1023 and hash 2047 the
    // probe starts at slot 1023 and, if that is taken, wraps to slot 0.
    uint32_t s = hash & mask;
    while (slots[s] != 0) s = (s + 1) & mask;
    slots[s] = position + 1;
}

// The position of the record the index holds for hash that match accepts,
// or -1.
template <typename Match>
int32_t index_find(const int32_t* slots, uint32_t mask, uint32_t hash, Match match) {
    for (uint32_t s = hash & mask;; s = (s + 1) & mask) {
        const int32_t v = slots[s];
        // A free slot ends the search: inserts take the first free slot of their run and single
        // entries are not removed, so no match can lie beyond it.
        if (v == 0) return -1;
        if (match(v - 1)) return v - 1;
    }
}

// Builds the index anew for a table of capacity records, count in use.
// When the slots cannot be allocated the index is dropped and lookups scan,
// which answers the same.
template <typename T, typename Hash>
void rebuild_index(KeyIndex* index, const T* table, int32_t count, int32_t capacity, Hash hash) {
    free(index->slots);
    *index = KeyIndex{nullptr, 0};
    uint64_t n = 1;
    while (n < 2 * static_cast<uint64_t>(capacity)) n *= 2;
    // The slot count must fit in 32 bits for the mask, and its byte size in size_t.
    if (n > UINT32_MAX || n > SIZE_MAX / sizeof(int32_t)) return;
    int32_t* slots = static_cast<int32_t*>(calloc(static_cast<size_t>(n), sizeof(int32_t)));
    if (slots == nullptr) return;
    const uint32_t mask = static_cast<uint32_t>(n - 1);
    for (int32_t i = 0; i < count; ++i) index_insert(slots, mask, hash(table[i]), i);
    *index = KeyIndex{slots, mask};
}

void report_failure(const char* what, size_t number) {
    if (g_registry.failed) return;
    g_registry.failed = 1;
    fprintf(stderr, "Kavrin mobile AOT could not provision %s registration %zu\n", what, number);
    fflush(stderr);
}

// Grows a table by doubling; the new records are zeroed. Returns 0 when the
// size would overflow or the allocation fails, leaving the table as it was.
template <typename T>
int grow_table(T** table, int32_t* capacity, int32_t initial) {
    // Doubling in 64 bits lets the range check see an overflow: from 2048 the sizes run 4096, 8192
    // and on to 1073741824, and the next step, 2147483648, exceeds INT32_MAX.
    int64_t next = *capacity == 0 ? initial : static_cast<int64_t>(*capacity) * 2;
    if (next > INT32_MAX || static_cast<uint64_t>(next) > SIZE_MAX / sizeof(T)) return 0;
    T* grown = static_cast<T*>(realloc(*table, static_cast<size_t>(next) * sizeof(T)));
    if (grown == nullptr) return 0;
    memset(grown + *capacity, 0, static_cast<size_t>(next - *capacity) * sizeof(T));
    *table = grown;
    *capacity = static_cast<int32_t>(next);
    return 1;
}

ArrayRegistration* find_array(NameKey key, NameKey field, uint32_t type) {
    ArrayRegistration* const arrays = g_registry.arrays;
    const int32_t i = index_find(g_registry.array_slots, kArrayIndexMask, slot_hash(key, field, type),
                                 [&](int32_t p) {
                                     const ArrayRegistration& a = arrays[p];
                                     return a.key == key && a.field == field && a.type == type;
                                 });
    return i < 0 ? nullptr : &arrays[i];
}

ScalarRegistration* find_scalar(NameKey key, uint32_t type) {
    ScalarRegistration* const scalars = g_registry.scalars;
    const KeyIndex& index = g_registry.scalar_index;
    if (index.slots != nullptr) {
        const int32_t i = index_find(index.slots, index.mask, slot_hash(key, 0, type), [&](int32_t p) {
            return scalars[p].key == key && scalars[p].type == type;
        });
        return i < 0 ? nullptr : &scalars[i];
    }
    for (int32_t i = 0; i < g_registry.scalar_count; ++i) {
        if (scalars[i].key == key && scalars[i].type == type) return &scalars[i];
    }
    return nullptr;
}

StringConstant* find_string(NameKey key) {
    StringConstant* const strings = g_registry.strings;
    const KeyIndex& index = g_registry.string_index;
    if (index.slots != nullptr) {
        const int32_t i = index_find(index.slots, index.mask, slot_hash(key, 0, 0),
                                     [&](int32_t p) { return strings[p].key == key; });
        return i < 0 ? nullptr : &strings[i];
    }
    for (int32_t i = 0; i < g_registry.string_count; ++i) {
        if (strings[i].key == key) return &strings[i];
    }
    return nullptr;
}

// Derives the name a size is kept under by continuing the key's hash over a suffix, so the length
// of "score" is the i32 scalar "score.length". An unknown kind gives 0, which callers take as no
// name.
NameKey size_key(NameKey key, int32_t kind) {
    switch (kind) {
        case REGISTRY_LENGTH: return name_key_continue(key, ".length");
        case REGISTRY_MAX_LENGTH: return name_key_continue(key, ".max_length");
        case REGISTRY_CHAR_LENGTH: return name_key_continue(key, ".char_length");
        default: return 0;
    }
}

void bind_array(NameKey key, NameKey field, uint32_t type, void* storage, int64_t capacity) {
    // An empty or null array is ignored without latching a failure, and an earlier record of that
    // name stays as it was.
    if (storage == nullptr || capacity <= 0) return;
    ArrayRegistration* a = registry_array_slot(key, field, type, 1);
    if (a == nullptr) return;
    // A host-owned buffer made earlier under this name is released, its contents not copied over.
    // Storage already bound belongs to the game and must not be freed; a new record holds null,
    // which free accepts.
    if (!a->bound) free(a->storage);
    a->bound = 1;
    a->storage = storage;
    a->capacity = static_cast<uint64_t>(capacity);
}

void* provision(NameKey key, NameKey field, uint32_t type, int64_t n) {
    // Asks for at least n elements. An existing array that is large enough is returned with its
    // contents, even one the game bound; a smaller bound one gives null.
    if (n <= 0) return nullptr;
    ArrayRegistration* a = registry_array_slot(key, field, type, 1);
    return registry_reserve(a, n);
}

int32_t* scalar_i32_ptr(ScalarRegistration* s) {
    return s->bound ? static_cast<int32_t*>(s->value.variable) : &s->value.i32;
}

float* scalar_f32_ptr(ScalarRegistration* s) {
    return s->bound ? static_cast<float*>(s->value.variable) : &s->value.f32;
}

}  // namespace

int32_t registry_type_width(uint32_t type) {
    switch (type) {
        case REGISTRY_I32: return 4;
        case REGISTRY_F32: return 4;
        case REGISTRY_U8: return 1;
        default: return 0;
    }
}

// Frees what the host allocated and leaves bound storage and string texts to the game. Zeroing the
// struct also empties the array index and clears the failure latch. Host-owned pointers from the
// provision calls dangle afterwards, so callers that cached them must drop them.
void registry_reset() {
    for (int32_t i = 0; i < g_registry.array_count; ++i) {
        if (!g_registry.arrays[i].bound) free(g_registry.arrays[i].storage);
    }
    free(g_registry.scalars);
    free(g_registry.strings);
    free(g_registry.scalar_index.slots);
    free(g_registry.string_index.slots);
    memset(&g_registry, 0, sizeof g_registry);
}

// A created record is zeroed, so it reads 0 until it is written or bound. Null means absent
// without create, or out of memory with it, and the second case latches the failure.
ScalarRegistration* registry_scalar_slot(NameKey key, uint32_t type, int32_t create) {
    ScalarRegistration* found = find_scalar(key, type);
    if (found != nullptr || !create) return found;
    Registry& r = g_registry;
    if (r.scalar_count == r.scalar_capacity) {
        if (!grow_table(&r.scalars, &r.scalar_capacity, kRegistryInitialScalars)) {
            report_failure("scalar", static_cast<size_t>(r.scalar_count) + 1);
            return nullptr;
        }
        // The old index was sized for the old capacity, so it is rebuilt before the new record
        // goes in, which keeps at least half of its slots free. A build that failed earlier is
        // also retried here.
        rebuild_index(&r.scalar_index, r.scalars, r.scalar_count, r.scalar_capacity, scalar_hash);
    }
    const int32_t position = r.scalar_count++;
    ScalarRegistration* s = &r.scalars[position];
    memset(s, 0, sizeof *s);
    s->key = key;
    s->type = type;
    if (r.scalar_index.slots != nullptr) {
        index_insert(r.scalar_index.slots, r.scalar_index.mask, scalar_hash(*s), position);
    }
    return s;
}

// Works like registry_scalar_slot over a fixed table: the 513th distinct combination of key, field
// and type fails, while existing records are still found.
ArrayRegistration* registry_array_slot(NameKey key, NameKey field, uint32_t type, int32_t create) {
    ArrayRegistration* found = find_array(key, field, type);
    if (found != nullptr || !create) return found;
    if (g_registry.array_count == kRegistryMaxArrays) {
        report_failure("array", static_cast<size_t>(kRegistryMaxArrays) + 1);
        return nullptr;
    }
    const int32_t position = g_registry.array_count++;
    ArrayRegistration* a = &g_registry.arrays[position];
    memset(a, 0, sizeof *a);
    a->key = key;
    a->field = field;
    a->type = type;
    index_insert(g_registry.array_slots, kArrayIndexMask, array_hash(*a), position);
    return a;
}

void* registry_reserve(ArrayRegistration* array, int64_t n) {
    if (array == nullptr || n < 1 || n > kRegistryMaxReserve) return nullptr;
    if (array->capacity >= static_cast<uint64_t>(n)) return array->storage;
    if (array->bound) return nullptr;  // bound arrays never grow
    const size_t width = static_cast<size_t>(registry_type_width(array->type));
    // Grows to exactly n and may move the block, so earlier pointers to it become invalid. For an
    // i32 array going from 4 to 10 elements it asks for 40 bytes and clears the last 24, keeping
    // the first 16.
    void* grown = realloc(array->storage, static_cast<size_t>(n) * width);
    if (grown == nullptr) return nullptr;
    memset(static_cast<uint8_t*>(grown) + array->capacity * width, 0,
           (static_cast<size_t>(n) - array->capacity) * width);
    array->storage = grown;
    array->capacity = static_cast<uint64_t>(n);
    return grown;
}

// The union holds either a value or the pointer, so binding drops a value stored before it. The
// variable must outlive the registration, since reads and writes go straight to it.
void bind_i32_scalar(NameKey key, int32_t* variable) {
    ScalarRegistration* s = registry_scalar_slot(key, REGISTRY_I32, 1);
    if (s == nullptr) return;
    s->bound = 1;
    s->value.variable = variable;
}

void bind_f32_scalar(NameKey key, float* variable) {
    ScalarRegistration* s = registry_scalar_slot(key, REGISTRY_F32, 1);
    if (s == nullptr) return;
    s->bound = 1;
    s->value.variable = variable;
}

void bind_i32_array(NameKey key, NameKey field, int32_t* storage, int64_t capacity) {
    bind_array(key, field, REGISTRY_I32, storage, capacity);
}

void bind_f32_array(NameKey key, NameKey field, float* storage, int64_t capacity) {
    bind_array(key, field, REGISTRY_F32, storage, capacity);
}

void bind_u8_array(NameKey key, NameKey field, uint8_t* storage, int64_t capacity) {
    bind_array(key, field, REGISTRY_U8, storage, capacity);
}

// Keeps the caller's pointer, not a copy. Registering a name again replaces its text but keeps its
// position in the order registry_string_at lists.
void register_string(NameKey key, const char* text) {
    StringConstant* existing = find_string(key);
    if (existing != nullptr) {
        existing->text = text;
        return;
    }
    Registry& r = g_registry;
    if (r.string_count == r.string_capacity) {
        if (!grow_table(&r.strings, &r.string_capacity, kRegistryInitialStrings)) {
            return;  // dropped silently: a missing constant only degrades a label
        }
        rebuild_index(&r.string_index, r.strings, r.string_count, r.string_capacity, string_hash);
    }
    const int32_t position = r.string_count++;
    StringConstant* s = &r.strings[position];
    s->key = key;
    s->text = text;
    if (r.string_index.slots != nullptr) {
        index_insert(r.string_index.slots, r.string_index.mask, string_hash(*s), position);
    }
}

// Keeps the table's memory for reuse. The index has to be cleared with the count, because a
// leftover slot would lead lookups to records past string_count.
void registry_clear_strings() {
    Registry& r = g_registry;
    r.string_count = 0;
    if (r.string_index.slots != nullptr) {
        memset(r.string_index.slots, 0, (static_cast<size_t>(r.string_index.mask) + 1) * sizeof(int32_t));
    }
}

int32_t registry_ok() { return g_registry.failed ? 0 : 1; }

int32_t registry_i32(NameKey key) {
    ScalarRegistration* s = registry_scalar_slot(key, REGISTRY_I32, 0);
    return s == nullptr ? 0 : *scalar_i32_ptr(s);
}

float registry_f32(NameKey key) {
    ScalarRegistration* s = registry_scalar_slot(key, REGISTRY_F32, 0);
    return s == nullptr ? 0.0f : *scalar_f32_ptr(s);
}

// A name may have an i32 array and a u8 array at once, so both are reported. The view holds raw
// pointers, so it goes stale once either array is grown, rebound or reset.
RegistryIntView registry_int_view(NameKey key, NameKey field) {
    RegistryIntView v{};
    if (const ArrayRegistration* a = find_array(key, field, REGISTRY_I32)) {
        v.has_i32 = 1;
        v.i32 = static_cast<int32_t*>(a->storage);
        v.i32_capacity = a->capacity;
    }
    if (const ArrayRegistration* b = find_array(key, field, REGISTRY_U8)) {
        v.has_u8 = 1;
        v.u8 = static_cast<uint8_t*>(b->storage);
        v.u8_capacity = b->capacity;
    }
    return v;
}

int32_t registry_int_at(NameKey key, NameKey field, int32_t index) {
    if (index < 0) return 0;
    return registry_view_int_at(registry_int_view(key, field), index);
}

float registry_f32_at(NameKey key, NameKey field, int32_t index) {
    if (index < 0) return 0.0f;
    ArrayRegistration* a = find_array(key, field, REGISTRY_F32);
    if (a != nullptr && static_cast<uint64_t>(index) < a->capacity) {
        return static_cast<float*>(a->storage)[index];
    }
    return 0.0f;
}

// An explicit size scalar wins over the string constant's own length, even when it holds 0. For a
// constant, .length and .max_length both give the byte count, and .char_length counts characters.
int32_t registry_length(NameKey key, int32_t kind) {
    const NameKey sk = size_key(key, kind);
    if (sk == 0) return 0;
    ScalarRegistration* s = registry_scalar_slot(sk, REGISTRY_I32, 0);
    if (s != nullptr) return *scalar_i32_ptr(s);
    StringConstant* c = find_string(key);
    if (c != nullptr && c->text != nullptr) {
        if (kind == REGISTRY_CHAR_LENGTH) return utf8_char_count(c->text);
        const size_t n = strlen(c->text);
        return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
    }
    return 0;
}

// Builds a NUL-terminated copy that the caller must free. An array of this name takes precedence
// over a string constant, u8 before i32, and a bad length or byte in it gives null with no
// fallback to the constant.
char* registry_text(NameKey key) {
    ArrayRegistration* a = find_array(key, 0, REGISTRY_U8);
    if (a == nullptr) a = find_array(key, 0, REGISTRY_I32);
    if (a != nullptr) {
        // Taken from the scalar alone: without one the length is 0 and the result is an empty
        // string, whatever the capacity.
        const int32_t length = registry_i32(name_key_continue(key, ".length"));
        if (length < 0 || static_cast<uint64_t>(length) > a->capacity) return nullptr;
        char* out = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
        if (out == nullptr) return nullptr;
        for (int32_t i = 0; i < length; ++i) {
            const int32_t b = registry_int_at(key, 0, i);
            // Zero would end the C string early, and a value above 255, possible in an i32 array,
            // would lose bits in the cast.
            if (b < 1 || b > 255) {
                free(out);
                return nullptr;
            }
            out[i] = static_cast<char>(b);
        }
        out[length] = '\0';
        return out;
    }
    StringConstant* c = find_string(key);
    if (c == nullptr || c->text == nullptr) return nullptr;
    const size_t n = strlen(c->text);
    char* out = static_cast<char*>(malloc(n + 1));
    if (out == nullptr) return nullptr;
    memcpy(out, c->text, n + 1);
    return out;
}

const char* registry_string_text(NameKey key) {
    StringConstant* c = find_string(key);
    return c == nullptr ? nullptr : c->text;
}

void registry_set_i32(NameKey key, int32_t value) {
    ScalarRegistration* s = registry_scalar_slot(key, REGISTRY_I32, 1);
    if (s != nullptr) *scalar_i32_ptr(s) = value;
}

void registry_set_f32(NameKey key, float value) {
    ScalarRegistration* s = registry_scalar_slot(key, REGISTRY_F32, 1);
    if (s != nullptr) *scalar_f32_ptr(s) = value;
}

void registry_set_int_at(NameKey key, NameKey field, int32_t index, int32_t value) {
    if (index < 0) return;
    if (registry_view_store(registry_int_view(key, field), index, value)) return;
    // Past the end of the i32 array (which grows unless the game bound it),
    // or no array at all: an unbound i32 array of index + 1 elements.
    ArrayRegistration* a = registry_array_slot(key, field, REGISTRY_I32, 1);
    // Widened before adding 1, so an index of INT32_MAX does not overflow; registry_reserve
    // refuses it, as 1048575 is the largest index it serves. A refused write is dropped, though
    // the record itself remains.
    int32_t* storage = static_cast<int32_t*>(registry_reserve(a, static_cast<int64_t>(index) + 1));
    if (storage != nullptr) storage[index] = value;
}

void registry_set_f32_at(NameKey key, NameKey field, int32_t index, float value) {
    if (index < 0) return;
    ArrayRegistration* a = registry_array_slot(key, field, REGISTRY_F32, 1);
    // Within capacity this returns the current storage unchanged. Writing index 9 to a new array
    // gives it 10 elements, the first nine 0.0.
    float* storage = static_cast<float*>(registry_reserve(a, static_cast<int64_t>(index) + 1));
    if (storage != nullptr) storage[index] = value;
}

// Writes the size scalar without comparing it to the array's capacity; registry_text makes that
// comparison when it reads.
void registry_set_length(NameKey key, int32_t kind, int32_t value) {
    const NameKey sk = size_key(key, kind);
    if (sk == 0) return;
    registry_set_i32(sk, value);
}

int32_t* registry_provision_i32(NameKey key, NameKey field, int64_t n) {
    return static_cast<int32_t*>(provision(key, field, REGISTRY_I32, n));
}

float* registry_provision_f32(NameKey key, NameKey field, int64_t n) {
    return static_cast<float*>(provision(key, field, REGISTRY_F32, n));
}

uint8_t* registry_provision_u8(NameKey key, NameKey field, int64_t n) {
    return static_cast<uint8_t*>(provision(key, field, REGISTRY_U8, n));
}

int32_t registry_scalar_count() { return g_registry.scalar_count; }
int32_t registry_array_count() { return g_registry.array_count; }
int32_t registry_string_count() { return g_registry.string_count; }

// The result points into the table register_string may move, so do not hold it across a new
// registration.
const StringConstant* registry_string_at(int32_t i) {
    return i >= 0 && i < g_registry.string_count ? &g_registry.strings[i] : nullptr;
}
