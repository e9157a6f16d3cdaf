// The state snapshot (game side) against the state descriptor (host side):
// both are generated from the inventory, and these tests hold them to each
// other through the registry, which finds every global by its name.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "guest_runtime/bind.h"
#include "guest_runtime/snapshot.h"
#include "guest_runtime/state_globals.h"
#include "host/registry.h"
#include "replay/state_descriptor.h"
#include "replay/sha256.h"
#include "replay/state_hash.h"

namespace {

constexpr int32_t kBytes = 176292;

class SnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        state_globals_reset();
        registry_reset();
        bind_globals();
    }
    void TearDown() override {
        registry_reset();
        state_globals_reset();
    }
    std::vector<uint8_t> write() {
        std::vector<uint8_t> out(kBytes);
        EXPECT_EQ(kavrin_replay_state_snapshot_write(out.data(), kBytes), kBytes);
        return out;
    }
};

// The storage of element k of a descriptor entry, found by name.
uint8_t* storage_of(const StateDescriptorEntry& e, uint64_t k) {
    const bool f32 = strcmp(e.type, "f32") == 0;
    const bool u8 = strcmp(e.type, "u8") == 0;
    const uint32_t type = f32 ? REGISTRY_F32 : u8 ? REGISTRY_U8 : REGISTRY_I32;
    if (strcmp(e.kind, "scalar") == 0) {
        ScalarRegistration* s = registry_scalar_slot(name_key(e.path), type, 0);
        return s != nullptr && s->bound ? static_cast<uint8_t*>(s->value.variable) : nullptr;
    }
    const NameKey field = e.field[0] ? name_key(e.field) : 0;
    ArrayRegistration* a = registry_array_slot(name_key(e.path), field, type, 0);
    if (a == nullptr || a->storage == nullptr || k >= a->capacity) return nullptr;
    return static_cast<uint8_t*>(a->storage) + k * (u8 ? 1 : 4);
}

TEST_F(SnapshotTest, DescriptorShapeAndTellingRows) {
    const StateDescriptor* d = replay_state_descriptor();
    EXPECT_EQ(d->required_bytes, 176292u);
    EXPECT_EQ(d->count, 445u);
    EXPECT_EQ(kavrin_replay_state_snapshot_size(), kBytes);
    const struct {
        const char* path;
        const char* field;
        const char* type;
        uint64_t offset;
    } rows[] = {
        {"app.input.down", "", "bool", 0},
        {"app.input.x", "", "f32", 12},
        {"app.resources.initialized", "", "bool", 484},
        {"app.resources.obstacle_fieldstone.height", "", "i32", 485},
        {"text.max_length", "", "i32", 1148},
        {"app.levels", "calm_budget", "i32", 1152},
        {"app.world.sheep", "active", "bool", 142100},
        {"text", "", "u8", 176100},
    };
    for (const auto& row : rows) {
        bool found = false;
        for (uint64_t i = 0; i < d->count; ++i) {
            const StateDescriptorEntry& e = d->entries[i];
            if (strcmp(e.path, row.path) == 0 && strcmp(e.field, row.field) == 0) {
                found = true;
                EXPECT_STREQ(e.type, row.type) << row.path;
                EXPECT_EQ(e.offset, row.offset) << row.path;
            }
        }
        EXPECT_TRUE(found) << row.path;
    }
    const StateDescriptorEntry& last = d->entries[d->count - 1];
    EXPECT_EQ(last.offset + last.count * last.width, 176292u);
    // The host-facing globals stay out.
    for (uint64_t i = 0; i < d->count; ++i) {
        const std::string path = d->entries[i].path;
        EXPECT_FALSE(path.starts_with("runtime_frame") || path.starts_with("host_") || path.starts_with("gfx_") ||
                     path.ends_with("sprite_writer.token"))
            << path;
    }
}

// Every element of every entry lies at its descriptor offset: a distinct
// pattern stored through the registry comes out of the writer where the
// descriptor says, and the restore puts it back there.
TEST_F(SnapshotTest, EveryElementAtItsDescriptorOffset) {
    const StateDescriptor* d = replay_state_descriptor();
    std::mt19937 noise(7);
    std::vector<uint8_t> expected(kBytes);
    for (uint64_t i = 0; i < d->count; ++i) {
        const StateDescriptorEntry& e = d->entries[i];
        for (uint64_t k = 0; k < e.count; ++k) {
            uint8_t* at = storage_of(e, k);
            ASSERT_NE(at, nullptr) << e.path << " " << e.field << "[" << k << "]";
            uint8_t* out = expected.data() + e.offset + k * e.width;
            if (strcmp(e.type, "bool") == 0) {
                const int32_t v = static_cast<int32_t>(noise() % 3);  // 2 is written as 1
                memcpy(at, &v, 4);
                out[0] = v != 0;
            } else {
                for (uint8_t j = 0; j < e.width; ++j) at[j] = out[j] = static_cast<uint8_t>(noise());
            }
        }
    }
    EXPECT_EQ(write(), expected);
    state_globals_reset();
    ASSERT_EQ(kavrin_replay_state_snapshot_restore(expected.data(), kBytes), kBytes);
    EXPECT_EQ(write(), expected);
}

TEST_F(SnapshotTest, LengthsAndNullBuffers) {
    std::vector<uint8_t> buffer(kBytes + 1, 0xAB);
    EXPECT_EQ(kavrin_replay_state_snapshot_write(buffer.data(), kBytes - 1), -kBytes);
    EXPECT_EQ(kavrin_replay_state_snapshot_write(buffer.data(), -5), -kBytes);
    EXPECT_EQ(kavrin_replay_state_snapshot_write(nullptr, kBytes), -kBytes);
    EXPECT_EQ(buffer, std::vector<uint8_t>(kBytes + 1, 0xAB));
    EXPECT_EQ(kavrin_replay_state_snapshot_write(buffer.data(), kBytes + 1), kBytes);
    EXPECT_EQ(buffer[kBytes], 0xAB);

    app_world_tick = 77;
    std::vector<uint8_t> other(kBytes + 1, 0x01);
    for (int32_t length : {kBytes + 1, kBytes - 1, 0, -kBytes}) {
        EXPECT_EQ(kavrin_replay_state_snapshot_restore(other.data(), length), -kBytes) << length;
    }
    EXPECT_EQ(kavrin_replay_state_snapshot_restore(nullptr, kBytes), -kBytes);
    EXPECT_EQ(app_world_tick, 77);
}

TEST_F(SnapshotTest, ValuesSurviveBitForBit) {
    app_input_down = 5;  // a bool holding 5 is the byte 1
    app_input_x = std::bit_cast<float>(0x7fa12345u);  // a NaN with a payload
    app_input_y = -0.0f;
    app_world_sheep_x[499] = 3.5f;  // beyond any flock's count
    app_world_active_count = 0;
    std::vector<uint8_t> image = write();
    EXPECT_EQ(image[0], 1);
    image[1] = 2;  // app.input.escape_edge: a bool byte 2 restores as 1
    host_i32[3] = 9;
    gfx_cmd_i32[0] = 11;
    state_globals_reset();
    host_i32[3] = 9;
    gfx_cmd_i32[0] = 11;
    ASSERT_EQ(kavrin_replay_state_snapshot_restore(image.data(), kBytes), kBytes);
    EXPECT_EQ(app_input_down, 1);
    EXPECT_EQ(app_input_escape_edge, 1);
    EXPECT_EQ(std::bit_cast<uint32_t>(app_input_x), 0x7fa12345u);
    EXPECT_EQ(std::bit_cast<uint32_t>(app_input_y), 0x80000000u);
    EXPECT_EQ(app_world_sheep_x[499], 3.5f);
    EXPECT_EQ(host_i32[3], 9);  // host-facing globals are never touched
    EXPECT_EQ(gfx_cmd_i32[0], 11);
    image[1] = 1;
    EXPECT_EQ(write(), image);
}

TEST_F(SnapshotTest, RandomImagesWriteBackIdentically) {
    const StateDescriptor* d = replay_state_descriptor();
    std::mt19937 noise(11);
    for (int round = 0; round < 4; ++round) {
        std::vector<uint8_t> image(kBytes);
        for (uint8_t& b : image) b = static_cast<uint8_t>(noise());
        ASSERT_EQ(kavrin_replay_state_snapshot_restore(image.data(), kBytes), kBytes);
        const std::vector<uint8_t> first = write();
        ASSERT_EQ(kavrin_replay_state_snapshot_restore(first.data(), kBytes), kBytes);
        EXPECT_EQ(write(), first);
        // Only the bool bytes change, each to 0 or 1.
        for (uint64_t i = 0; i < d->count; ++i) {
            const StateDescriptorEntry& e = d->entries[i];
            const bool is_bool = strcmp(e.type, "bool") == 0;
            for (uint64_t k = 0; k < e.count * e.width; ++k) {
                const uint64_t at = e.offset + k;
                ASSERT_EQ(first[at], is_bool ? (image[at] != 0) : image[at]) << e.path << " " << e.field;
            }
        }
    }
}

TEST_F(SnapshotTest, CopyBytesHandlesOverlapAscending) {
    uint8_t b[40];
    for (int i = 0; i < 40; ++i) b[i] = static_cast<uint8_t>(i);
    snapshot_copy_bytes(b + 1, b, 20);  // ascending byte copy smears the first byte
    for (int i = 0; i <= 20; ++i) EXPECT_EQ(b[i], 0) << i;
    uint8_t c[32] = {}, src[32];
    for (int i = 0; i < 32; ++i) src[i] = static_cast<uint8_t>(i + 1);
    snapshot_copy_bytes(c, src, 0);
    EXPECT_EQ(c[0], 0);
    snapshot_copy_bytes(c, src, 32);
    EXPECT_EQ(memcmp(c, src, 32), 0);
}

// The simulation state hash: its first bytes as written, names without an
// index for scalars, unused slots counted, bools above 1 refused.
TEST_F(SnapshotTest, StateHash) {
    const StateDescriptor* d = replay_state_descriptor();
    std::vector<uint8_t> image(kBytes, 0);
    char a[65], b[65];
    ASSERT_EQ(state_hash_of_snapshot(d, image.data(), a), 1);

    // A one-entry descriptor gives the stream the example spells out.
    const StateDescriptorEntry one[] = {{"scalar", "app.input.down", "", "bool", 0, 1, 1},
                                        {"collection", "app.world.neighbor_ids", "", "i32", 1, 2, 4}};
    const StateDescriptor small{9, one, 2};
    const uint8_t bytes[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(state_hash_of_snapshot(&small, bytes, a), 1);
    std::string stream("kavrin.simulation-state.v1", 27);
    const auto u64 = [&](uint64_t v) {
        for (int i = 0; i < 8; ++i) stream.push_back(static_cast<char>(v >> (8 * i)));
    };
    u64(14);
    stream += "app.input.down";
    stream += '\x04';
    stream += '\x00';
    for (int i = 0; i < 2; ++i) {
        const std::string name = "app.world.neighbor_ids[" + std::to_string(i) + "].";
        u64(name.size());
        stream += name;
        stream += '\x01';
        stream.append(reinterpret_cast<const char*>(bytes + 1 + 4 * i), 4);
    }
    Sha256 sha;
    sha256_init(&sha);
    sha256_update(&sha, stream.data(), stream.size());
    sha256_final_text(&sha, b);
    EXPECT_STREQ(a, b);

    // An unused sheep slot changes the digest; a bool byte of 2 fails it.
    ASSERT_EQ(state_hash_of_snapshot(d, image.data(), a), 1);
    image[142100 + 499] = 1;  // app.world.sheep.active[499]
    ASSERT_EQ(state_hash_of_snapshot(d, image.data(), b), 1);
    EXPECT_STRNE(a, b);
    image[142100 + 499] = 2;
    EXPECT_EQ(state_hash_of_snapshot(d, image.data(), b), 0);
    image[142100 + 499] = 0;
    image[485] = 2;  // the same byte in an i32 hashes normally
    EXPECT_EQ(state_hash_of_snapshot(d, image.data(), b), 1);
}

// The build's whole descriptor over two images, with each block function:
// the digests are those the stream gave before its records were gathered
// into large feeds, so recordings made then still verify.
TEST_F(SnapshotTest, StateHashOfFullImagesIsFixed) {
    const StateDescriptor* d = replay_state_descriptor();
    std::vector<uint8_t> zero(kBytes, 0);
    std::vector<uint8_t> noise(kBytes);
    uint32_t x = 0x9e3779b9u;
    for (uint8_t& b : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    for (uint64_t e = 0; e < d->count; ++e) {
        if (strcmp(d->entries[e].type, "bool") != 0) continue;
        for (uint64_t i = 0; i < d->entries[e].count; ++i) noise[d->entries[e].offset + i] &= 1;
    }
    const Sha256Engine chosen = sha256_engine();
    for (const Sha256Engine engine : {Sha256Engine::portable, Sha256Engine::x86_sha}) {
        if (!sha256_select_engine(engine)) continue;
        char digest[65];
        ASSERT_EQ(state_hash_of_snapshot(d, zero.data(), digest), 1);
        EXPECT_STREQ(digest, "1620484e6223c5b195b5185b984f29dc567aaf3e190d25c93f17d737c7afa819");
        ASSERT_EQ(state_hash_of_snapshot(d, noise.data(), digest), 1);
        EXPECT_STREQ(digest, "005289a77bb8e71a9a5677c2dabad17ee174f0b139361d36870ccdc2229f3bc0");
    }
    sha256_select_engine(chosen);
}

// Element names of any length, short ones and ones too long to be gathered
// with their parts at a fixed size, give the stream element by element;
// indices cross digit boundaries.
TEST_F(SnapshotTest, StateHashStreamForLongNamesAndManyIndices) {
    // 63 and 64: the head around its fixed size; 122 and 124 the tail
    // (the field is half the path).
    for (const size_t path_length : {3, 63, 64, 122, 124, 9000, 20000}) {
        const std::string path(path_length, 'p');
        const std::string field(path_length / 2, 'f');
        const uint64_t count = path_length == 3 ? 1001 : 12;
        const StateDescriptorEntry entries[] = {{"scalar", path.c_str(), "", "i32", 0, 1, 4},
                                                {"collection", path.c_str(), field.c_str(), "u8", 4, count, 1}};
        const StateDescriptor small{4 + count, entries, 2};
        std::vector<uint8_t> bytes(4 + count);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
        std::string stream("kavrin.simulation-state.v1", 27);
        const auto element = [&](const std::string& name, uint8_t tag, const uint8_t* value, size_t width) {
            const uint64_t length = name.size();
            for (int i = 0; i < 8; ++i) stream.push_back(static_cast<char>(length >> (8 * i)));
            stream += name;
            stream.push_back(static_cast<char>(tag));
            stream.append(reinterpret_cast<const char*>(value), width);
        };
        element(path, 1, bytes.data(), 4);
        for (uint64_t i = 0; i < count; ++i) {
            element(path + "[" + std::to_string(i) + "]." + field, 5, bytes.data() + 4 + i, 1);
        }
        Sha256 sha;
        sha256_init(&sha);
        sha256_update(&sha, stream.data(), stream.size());
        char expected[65], actual[65];
        sha256_final_text(&sha, expected);
        ASSERT_EQ(state_hash_of_snapshot(&small, bytes.data(), actual), 1);
        EXPECT_STREQ(actual, expected) << path_length;
    }
}

}  // namespace
