#include "guest_runtime/text.h"

#include "guest_runtime/maths.h"
#include "host/guest_api/registry_api.h"

namespace {

// A source text read byte by byte: a registered buffer, or a string
// constant borrowed from the registry.
struct TextSource {
    NameKey key;
    const char* constant;  // null when the source is a buffer
};

// A name is read as a buffer when it declares a capacity: every text
// buffer registers a positive ".max_length", a string constant has none.
// Only a name that is both (a hash collision between a path and a
// constant's text) needs the rule, and it then agrees with registry_text,
// which also prefers the buffer.
TextSource open_source(NameKey key) {
    const char* constant = registry_string_text(key);
    if (constant != nullptr && registry_i32(name_key_continue(key, ".max_length")) > 0) {
        constant = nullptr;
    }
    return TextSource{key, constant};
}

// The bytes of one text, its arrays looked up once per helper call. Reads
// and stores answer exactly as registry_int_at and registry_set_int_at
// would; a store that needs new storage goes through the registry and
// takes the view again (TextPair then takes its source's view again too).
struct TextBytes {
    NameKey key;
    RegistryIntView view;

    explicit TextBytes(NameKey k) : key(k), view(registry_int_view(k, 0)) {}
    void refresh() { view = registry_int_view(key, 0); }
    int32_t byte(int32_t i) const { return to_u8(registry_view_int_at(view, i)); }
    // true when the store went through the registry (other views are stale).
    bool store(int32_t i, int32_t byte) { return registry_view_set_int_at(&view, key, 0, i, byte) != 0; }
};

// A destination and a source of one call: a store that went through the
// registry may have created or moved the storage either of them reads.
struct TextPair {
    TextBytes dst;
    TextBytes src;

    TextPair(NameKey d, NameKey s) : dst(d), src(s) {}
    void store(int32_t i, int32_t byte) {
        if (dst.store(i, byte)) src.refresh();
    }
};

// For the copy loops, which read i = 0, 1, ... and stop at the first 0 byte:
// a constant is then only ever read up to its terminator, so indexing it
// directly stays inside the text.
int32_t next_source_byte(const TextSource& source, const TextBytes& bytes, int32_t i) {
    if (source.constant != nullptr) return static_cast<uint8_t>(source.constant[i]);
    return bytes.byte(i);
}

// Random access into a constant: walks to i so that no index can pass the
// terminator, whatever size scalars the name happens to have.
int32_t constant_byte_at(const char* text, int32_t i) {
    for (int32_t k = 0; k < i; ++k) {
        if (text[k] == '\0') return 0;
    }
    return static_cast<uint8_t>(text[i]);
}

void store_byte(NameKey dst, int32_t i, int32_t byte) {
    registry_set_int_at(dst, 0, i, byte);
}

int32_t cut_to_capacity(NameKey t, int32_t n) {
    if (n < 0) return 0;
    const int32_t capacity = text_capacity(t);
    if (capacity > 0 && n > capacity) return capacity;
    return n;
}

}  // namespace

int32_t text_length(NameKey t) {
    return cut_to_capacity(t, registry_length(t, REGISTRY_LENGTH));
}

int32_t text_capacity(NameKey t) {
    return max_i32(registry_length(t, REGISTRY_MAX_LENGTH), 0);
}

int32_t text_limit(NameKey t) {
    const int32_t capacity = text_capacity(t);
    return capacity > 0 ? capacity : text_length(t);
}

void text_set_length(NameKey t, int32_t n) {
    registry_set_length(t, REGISTRY_LENGTH, cut_to_capacity(t, n));
}

void text_set_char_length(NameKey t, int32_t n) {
    registry_set_length(t, REGISTRY_CHAR_LENGTH, cut_to_capacity(t, n));
}

void text_set_lengths(NameKey t, int32_t n) {
    text_set_length(t, n);
    text_set_char_length(t, n);
}

int32_t text_byte_at(NameKey t, int32_t i) {
    if (i < 0 || i >= text_capacity(t)) return 0;
    const TextSource source = open_source(t);
    if (source.constant != nullptr) return constant_byte_at(source.constant, i);
    return to_u8(registry_int_at(t, 0, i));
}

int32_t text_copy(NameKey dst, NameKey src, int32_t count) {
    const int32_t capacity = text_capacity(dst);
    if (capacity > 0 && capacity < count) count = capacity;
    if (count <= 0) return 0;

    const TextSource source = open_source(src);
    const int32_t source_limit = text_limit(src);
    TextPair texts(dst, src);
    int32_t i = 0;
    while (i < count - 1 && i < source_limit) {
        const int32_t byte = next_source_byte(source, texts.src, i);
        if (byte == 0) break;
        texts.store(i, byte);
        ++i;
    }
    texts.store(i, 0);
    // A copy starts a fresh text, so its character count is reset along
    // with its length (append, which extends a text, leaves it alone).
    text_set_lengths(dst, i);
    return i;
}

int32_t text_append(NameKey dst, NameKey src) {
    const int32_t start = text_length(dst);
    const int32_t limit = text_limit(dst);
    if (start >= limit || limit <= 0) return start;

    const TextSource source = open_source(src);
    const int32_t source_limit = text_limit(src);
    const int32_t room = limit - start - 1;  // one byte stays for the terminator
    TextPair texts(dst, src);
    int32_t i = 0;
    while (i < room && i < source_limit) {
        const int32_t byte = next_source_byte(source, texts.src, i);
        if (byte == 0) break;
        texts.store(start + i, byte);
        ++i;
    }
    texts.store(start + i, 0);
    text_set_length(dst, start + i);
    return start + i;
}

int32_t text_append_byte(NameKey dst, int32_t b) {
    const int32_t n = text_length(dst);
    const int32_t capacity = text_capacity(dst);
    const int32_t byte = to_u8(b);
    if (byte == 0) {
        if (n >= capacity) return n;
        store_byte(dst, n, 0);
        text_set_length(dst, n);
        return n;
    }
    // n + 2 <= capacity, written so that it cannot overflow.
    if (n >= capacity - 1) return n;
    TextBytes out(dst);
    out.store(n, byte);
    out.store(n + 1, 0);
    text_set_length(dst, n + 1);
    return n + 1;
}

int32_t text_write_int(NameKey dst, int32_t value, int32_t column) {
    // Digits are taken from the non-positive magnitude, which exists for
    // every i32 including the most negative one.
    const int32_t m = value > 0 ? -value : value;
    int32_t digits = 1;
    int32_t place = 1;  // 10^(digits - 1)
    for (int32_t rest = m; rest <= -10; rest /= 10) {
        ++digits;
        place *= 10;
    }

    const int32_t sign = value < 0 ? 1 : 0;
    const int32_t end = wrap_add_i32(wrap_add_i32(column, sign), digits);
    if (column < 0 || end >= text_capacity(dst) || end < column) return -1;

    TextBytes out(dst);
    int32_t at = column;
    if (value < 0) {
        out.store(at, '-');
        ++at;
    }
    for (int32_t p = place; p > 0; p /= 10) {
        // m / p is <= 0, so the remainder is 0 or negative and 48 minus it
        // is '0'..'9'.
        out.store(at, to_u8(48 - (m / p) % 10));
        ++at;
    }
    out.store(end, 0);
    text_set_length(dst, end);
    return end;
}

int32_t text_append_int(NameKey dst, int32_t value) {
    return text_write_int(dst, value, text_length(dst));
}

void text_clear(NameKey dst) {
    if (text_capacity(dst) <= 0) return;
    store_byte(dst, 0, 0);
    text_set_length(dst, 0);
}
