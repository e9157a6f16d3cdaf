#include "replay/state_hash_stream.h"

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "replay/sha256.h"

namespace {

constexpr char kStateDomain[] = "kavrin.simulation-state.v1";  // fed with its NUL

// No build's state comes near this; a descriptor that would need more is
// refused rather than allocated.
constexpr uint64_t kStreamBytesMax = uint64_t{1} << 32;

// Each element is fed as: its name's length (u64), the name, a type tag
// byte, and its snapshot bytes as they stand.
uint8_t type_tag(const char* type) {
    if (strcmp(type, "i32") == 0) return 1;
    if (strcmp(type, "f32") == 0) return 2;
    if (strcmp(type, "f64") == 0) return 3;
    if (strcmp(type, "bool") == 0) return 4;
    if (strcmp(type, "u8") == 0) return 5;
    if (strcmp(type, "u16") == 0) return 6;
    return 7;
}

// The decimal text of an element index, counted up one at a time: a carry
// instead of a division per element.
struct DecimalCounter {
    char digits[20] = {'0'};  // most significant first
    size_t length = 1;

    void increment() {
        size_t k = length;
        while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
        if (k > 0) {
            digits[k - 1] = static_cast<char>(digits[k - 1] + 1);
            return;
        }
        memmove(digits + 1, digits, length);
        digits[0] = '1';
        length += 1;
    }
};

void put_u64(uint8_t* out, uint64_t value) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// What an entry's records share: the name without its index digits, and
// the bytes of a record beside the name (length, tag, value).
struct EntryShape {
    bool collection;
    size_t path_length;
    size_t field_length;
    uint64_t name_base;    // name bytes less the index digits
    uint64_t record_base;  // record bytes less the index digits
};

EntryShape shape_of(const StateDescriptorEntry& entry) {
    EntryShape s{};
    s.collection = strcmp(entry.kind, "collection") == 0;
    s.path_length = strlen(entry.path);
    s.field_length = strlen(entry.field);
    // "path" for a scalar; "path[", the digits, "]." and "field" otherwise.
    s.name_base = s.path_length + (s.collection ? 3 + s.field_length : 0);
    s.record_base = 8 + s.name_base + 1 + entry.width;
    return s;
}

// The elements [first, end) of a collection whose indices have `digits`
// digits: 0..9 have one, 10..99 two, and so on.
struct DigitSpan {
    uint64_t first;
    uint64_t end;
    uint64_t digits;
};

// Calls span(DigitSpan) for each stretch of an entry's elements whose
// records have one length, in element order (one stretch for a scalar).
template <typename Span>
void for_each_span(const StateDescriptorEntry& entry, bool collection, Span&& span) {
    if (entry.count == 0) return;
    if (!collection) {
        span(DigitSpan{0, 1, 0});
        return;
    }
    uint64_t first = 0;
    uint64_t end = 10;
    for (uint64_t digits = 1; first < entry.count; ++digits) {
        span(DigitSpan{first, end < entry.count ? end : entry.count, digits});
        first = end;
        end = end > UINT64_MAX / 10 ? UINT64_MAX : end * 10;
    }
}

// The stream's length and number of runs for a descriptor; false when the
// stream would exceed kStreamBytesMax.
bool measure_stream(const StateDescriptor* descriptor, uint64_t* length, uint64_t* runs) {
    uint64_t bytes = sizeof kStateDomain;
    uint64_t spans = 0;
    bool fits = true;
    for (uint64_t e = 0; e < descriptor->count && fits; ++e) {
        const StateDescriptorEntry& entry = descriptor->entries[e];
        const EntryShape shape = shape_of(entry);
        for_each_span(entry, shape.collection, [&](const DigitSpan& span) {
            const uint64_t record = shape.record_base + span.digits;
            const uint64_t n = span.end - span.first;
            if (!fits || record > kStreamBytesMax || n > (kStreamBytesMax - bytes) / record) {
                fits = false;
                return;
            }
            bytes += n * record;
            spans += 1;
        });
    }
    *length = bytes;
    *runs = spans;
    return fits;
}

// Writes every record of the stream with its value bytes zero, and the
// runs that say where the values go.
void lay_out_stream(const StateDescriptor* descriptor, StateHashStream* stream) {
    uint8_t* const base = stream->bytes;
    uint8_t* at = base;
    memcpy(at, kStateDomain, sizeof kStateDomain);
    at += sizeof kStateDomain;
    StateHashRun* run = stream->runs;
    for (uint64_t e = 0; e < descriptor->count; ++e) {
        const StateDescriptorEntry& entry = descriptor->entries[e];
        const EntryShape shape = shape_of(entry);
        const uint8_t tag = type_tag(entry.type);
        const bool is_bool = strcmp(entry.type, "bool") == 0;
        DecimalCounter index;
        for_each_span(entry, shape.collection, [&](const DigitSpan& span) {
            const uint64_t record = shape.record_base + span.digits;
            const uint64_t value_at = 8 + shape.name_base + span.digits + 1;
            *run++ = StateHashRun{entry.offset + span.first * entry.width, static_cast<uint64_t>(at - base) + value_at,
                                  record, span.end - span.first, entry.width, static_cast<uint8_t>(is_bool)};
            for (uint64_t i = span.first; i < span.end; ++i, index.increment()) {
                put_u64(at, shape.name_base + span.digits);
                uint8_t* name = at + 8;
                memcpy(name, entry.path, shape.path_length);
                name += shape.path_length;
                if (shape.collection) {
                    *name++ = '[';
                    memcpy(name, index.digits, index.length);
                    name += index.length;
                    *name++ = ']';
                    *name++ = '.';
                    memcpy(name, entry.field, shape.field_length);
                    name += shape.field_length;
                }
                *name++ = tag;
                memset(name, 0, entry.width);
                at += record;
            }
        });
    }
}

// The values of one run into their places, each a fixed-size move.
template <size_t Width>
void place_values(uint8_t* to, const uint8_t* from, uint64_t count, uint64_t stride) {
    for (uint64_t k = 0; k < count; ++k, to += stride, from += Width) memcpy(to, from, Width);
}

// The same for bools, returning every value's bits or-ed together: above 1
// exactly when some value is.
uint8_t place_bools(uint8_t* to, const uint8_t* from, uint64_t count, uint64_t stride) {
    uint8_t bits = 0;
    for (uint64_t k = 0; k < count; ++k, to += stride) {
        bits |= from[k];
        *to = from[k];
    }
    return bits;
}

// Places n values of a run from `from` on; the bools' bits or-ed together
// (0 for other types).
uint8_t place_run(const StateHashRun& run, uint8_t* to, const uint8_t* from, uint64_t n) {
    switch (run.width) {
        case 1:
            if (run.is_bool) return place_bools(to, from, n, run.stride);
            place_values<1>(to, from, n, run.stride);
            return 0;
        case 2: place_values<2>(to, from, n, run.stride); return 0;
        case 4: place_values<4>(to, from, n, run.stride); return 0;
        case 8: place_values<8>(to, from, n, run.stride); return 0;
        default:
            for (uint64_t k = 0; k < n; ++k) memcpy(to + k * run.stride, from + k * run.width, run.width);
            return 0;
    }
}

// The stream is written and read whole at every checkpoint, long after the
// last one left it in the caches: on 2 MiB pages its few megabytes need a
// handful of page-table entries instead of hundreds, which halves the cost
// of placing the values. Where the system has no such pages it is plain
// memory; free() releases either.
uint8_t* allocate_stream(uint64_t length) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uint64_t kHugePage = uint64_t{2} << 20;
    if (length >= kHugePage / 2) {
        const uint64_t rounded = (length + kHugePage - 1) / kHugePage * kHugePage;
        if (void* p = aligned_alloc(kHugePage, rounded)) {
            madvise(p, rounded, MADV_HUGEPAGE);  // advice only: a refusal leaves small pages
            return static_cast<uint8_t*>(p);
        }
    }
#endif
    return static_cast<uint8_t*>(malloc(length));
}

}  // namespace

int32_t state_hash_stream_build(StateHashStream* stream, const StateDescriptor* descriptor) {
    memset(stream, 0, sizeof *stream);
    uint64_t length = 0;
    uint64_t runs = 0;
    if (!measure_stream(descriptor, &length, &runs)) return 0;
    stream->bytes = allocate_stream(length);
    stream->runs = static_cast<StateHashRun*>(malloc((runs > 0 ? runs : 1) * sizeof(StateHashRun)));
    if (stream->bytes == nullptr || stream->runs == nullptr) {
        state_hash_stream_release(stream);
        return 0;
    }
    stream->length = length;
    stream->run_count = runs;
    lay_out_stream(descriptor, stream);
    return 1;
}

void state_hash_stream_release(StateHashStream* stream) {
    free(stream->bytes);
    free(stream->runs);
    memset(stream, 0, sizeof *stream);
}

int32_t state_hash_stream_digest(StateHashStream* stream, const uint8_t* snapshot, char out[65]) {
    // The values are placed a piece at a time, each piece hashed as soon as
    // it is whole: a checkpoint finds the stream long gone from the caches,
    // and a piece's lines fetched for its values are still at hand when the
    // hash reads them, while the fetch of the next overlaps the hashing. A
    // piece is a whole number of blocks, so every feed hashes in place.
    constexpr uint64_t kPieceBytes = 1024;
    uint8_t bool_bits = 0;
    Sha256 sha;
    sha256_init(&sha);
    uint64_t r = 0;
    uint64_t k = 0;  // the next element of run r to place
    for (uint64_t hashed = 0; hashed < stream->length;) {
        const uint64_t end = stream->length - hashed > kPieceBytes ? hashed + kPieceBytes : stream->length;
        // Every value that starts within the piece; one that runs past its
        // end is placed whole, ahead of the next piece.
        while (r < stream->run_count) {
            const StateHashRun& run = stream->runs[r];
            const uint64_t at = run.target + k * run.stride;
            if (at >= end) break;
            const uint64_t fit = (end - at + run.stride - 1) / run.stride;
            const uint64_t n = fit < run.count - k ? fit : run.count - k;
            bool_bits |= place_run(run, stream->bytes + at, snapshot + run.source + k * run.width, n);
            k += n;
            if (k == run.count) {
                r += 1;
                k = 0;
            }
        }
        sha256_update(&sha, stream->bytes + hashed, end - hashed);
        hashed = end;
    }
    if (bool_bits > 1) return 0;
    sha256_final_text(&sha, out);
    return 1;
}

