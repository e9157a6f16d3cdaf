// The state hash's laid-out stream against the hash fed record by record,
// one element's length, name, tag and value at a time: the same digest for
// every state (states of real play, noise, descriptors of every type and
// index width) from one stream reused across them, since a digest must
// leave no trace of the values before it.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/courses/course_start.h"
#include "game/courses/course_table.h"
#include "game/world/world_step.h"
#include "guest_runtime/snapshot.h"
#include "guest_runtime/state_globals.h"
#include "replay/sha256.h"
#include "replay/state_descriptor.h"
#include "replay/state_hash.h"
#include "replay/state_hash_stream.h"
#include "tests/world/herding_script.h"

namespace {

// The hash as the text of its stream reads, fed one record at a time. 1 and
// the digest, or 0 at the first bool above 1.
int32_t record_by_record(const StateDescriptor& d, const uint8_t* snapshot, char out[65]) {
    static const char kDomain[] = "kavrin.simulation-state.v1";
    Sha256 sha;
    sha256_init(&sha);
    sha256_update(&sha, kDomain, sizeof kDomain);
    for (uint64_t e = 0; e < d.count; ++e) {
        const StateDescriptorEntry& entry = d.entries[e];
        const std::string type = entry.type;
        const uint8_t tag = type == "i32"    ? 1
                            : type == "f32"  ? 2
                            : type == "f64"  ? 3
                            : type == "bool" ? 4
                            : type == "u8"   ? 5
                            : type == "u16"  ? 6
                                             : 7;
        for (uint64_t i = 0; i < entry.count; ++i) {
            const std::string name = strcmp(entry.kind, "collection") == 0
                                         ? std::string(entry.path) + "[" + std::to_string(i) + "]." + entry.field
                                         : std::string(entry.path);
            const uint8_t* value = snapshot + entry.offset + i * entry.width;
            if (type == "bool" && value[0] > 1) return 0;
            sha256_update_u64(&sha, name.size());
            sha256_update(&sha, name.data(), name.size());
            sha256_update(&sha, &tag, 1);
            sha256_update(&sha, value, entry.width);
        }
    }
    sha256_final_text(&sha, out);
    return 1;
}

std::string reference_digest(const StateDescriptor& d, const uint8_t* snapshot) {
    char out[65];
    return record_by_record(d, snapshot, out) ? out : "refused";
}

std::string stream_digest(StateHashStream* stream, const uint8_t* snapshot) {
    char out[65];
    return state_hash_stream_digest(stream, snapshot, out) ? out : "refused";
}

class StateHashStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_install_hooks();
        ASSERT_EQ(state_hash_stream_build(&stream_, replay_state_descriptor()), 1);
    }
    void TearDown() override {
        state_hash_stream_release(&stream_);
        state_globals_reset();
    }
    std::vector<uint8_t> snapshot() {
        std::vector<uint8_t> out(static_cast<size_t>(kavrin_replay_state_snapshot_size()));
        EXPECT_EQ(kavrin_replay_state_snapshot_write(out.data(), static_cast<int32_t>(out.size())),
                  static_cast<int32_t>(out.size()));
        return out;
    }
    StateHashStream stream_{};
};

// The build's stream holds every record: 47,622 elements of 176,292 bytes
// of values, after the domain text, 2,474,182 bytes in all.
TEST_F(StateHashStreamTest, BuildStreamHoldsEveryRecord) {
    const StateDescriptor* d = replay_state_descriptor();
    uint64_t elements = 0;
    for (uint64_t e = 0; e < d->count; ++e) elements += d->entries[e].count;
    EXPECT_EQ(elements, 47622u);
    EXPECT_EQ(stream_.length, 2474182u);
    EXPECT_EQ(memcmp(stream_.bytes, "kavrin.simulation-state.v1", 27), 0);
    // The first record: app.input.down, a bool.
    const uint8_t length[8] = {14};
    EXPECT_EQ(memcmp(stream_.bytes + 27, length, 8), 0);
    EXPECT_EQ(memcmp(stream_.bytes + 35, "app.input.down\x04", 15), 0);
}

// Courses at their start and along a stretch of scripted play with barks:
// every state's digest is the record-by-record one, with each engine, and
// the states differ from one another.
TEST_F(StateHashStreamTest, StatesOfPlayHashAsRecordByRecord) {
    const StateDescriptor& d = *replay_state_descriptor();
    const Sha256Engine chosen = sha256_engine();
    std::vector<std::string> seen;
    for (const int32_t course : {0, 7, 29}) {
        state_globals_reset();
        init_course_table();
        start_level(course);
        HerdingScript script;
        script.bark_every = 90;
        for (int32_t tick = 0; tick <= 400; ++tick) {
            if (tick % 100 == 0 || tick == 1) {
                const std::vector<uint8_t> image = snapshot();
                const std::string expected = reference_digest(d, image.data());
                ASSERT_NE(expected, "refused");
                for (const Sha256Engine engine : {Sha256Engine::portable, Sha256Engine::x86_sha}) {
                    if (!sha256_select_engine(engine)) continue;
                    EXPECT_EQ(stream_digest(&stream_, image.data()), expected)
                        << "course " << course << " tick " << tick << " engine " << static_cast<int>(engine);
                }
                sha256_select_engine(chosen);
                for (const std::string& before : seen) EXPECT_NE(before, expected) << course << " " << tick;
                seen.push_back(expected);
            }
            herding_input(script);
            world_step();
        }
    }
}

// Noise of every byte value (bools kept to 0 and 1), then single elements
// changed in turn: the first and last of the snapshot, an unused sheep slot,
// an index across each digit boundary of the largest array.
TEST_F(StateHashStreamTest, NoiseAndSingleChangesHashAsRecordByRecord) {
    const StateDescriptor& d = *replay_state_descriptor();
    std::mt19937 noise(49);
    std::vector<uint8_t> image(d.required_bytes);
    for (int round = 0; round < 3; ++round) {
        for (uint8_t& b : image) b = static_cast<uint8_t>(noise());
        for (uint64_t e = 0; e < d.count; ++e) {
            if (strcmp(d.entries[e].type, "bool") != 0) continue;
            for (uint64_t i = 0; i < d.entries[e].count; ++i) image[d.entries[e].offset + i] &= 1;
        }
        EXPECT_EQ(stream_digest(&stream_, image.data()), reference_digest(d, image.data())) << round;
    }
    // app.world.neighbor_ids (5,000 i32): elements 9, 10, 99, 100, 999, 1000, 4999.
    uint64_t neighbors = 0;
    for (uint64_t e = 0; e < d.count; ++e) {
        if (strcmp(d.entries[e].path, "app.world.neighbor_ids") == 0) neighbors = d.entries[e].offset;
    }
    ASSERT_NE(neighbors, 0u);
    std::vector<uint64_t> offsets = {0, d.required_bytes - 1, 142100 + 499};
    for (const uint64_t i : {9, 10, 99, 100, 999, 1000, 4999}) offsets.push_back(neighbors + 4 * i + 3);
    std::string previous = stream_digest(&stream_, image.data());
    for (const uint64_t at : offsets) {
        image[at] ^= 1;
        const std::string now = stream_digest(&stream_, image.data());
        EXPECT_EQ(now, reference_digest(d, image.data())) << at;
        EXPECT_NE(now, previous) << at;
        previous = now;
    }
}

// A bool above 1 anywhere refuses the digest and writes nothing; the same
// stream then hashes the mended state as before.
TEST_F(StateHashStreamTest, BoolAboveOneRefusesAndTheStreamRecovers) {
    const StateDescriptor& d = *replay_state_descriptor();
    std::vector<uint8_t> image(d.required_bytes, 0);
    const std::string clean = reference_digest(d, image.data());
    ASSERT_EQ(stream_digest(&stream_, image.data()), clean);
    // app.input.down (the first byte), app.resources.initialized, the first
    // and last of app.world.sheep.active.
    for (const uint64_t at : {0, 484, 142100, 142100 + 499}) {
        for (const uint8_t bad : {2, 3, 128, 255}) {
            image[at] = bad;
            char out[65];
            memset(out, 'x', sizeof out);
            EXPECT_EQ(state_hash_stream_digest(&stream_, image.data(), out), 0) << at << " " << int{bad};
            EXPECT_EQ(out[0], 'x');
            EXPECT_EQ(out[64], 'x');
        }
        image[at] = 0;
        EXPECT_EQ(stream_digest(&stream_, image.data()), clean) << at;
    }
    // The same byte in an i32 (app.resources.obstacle_fieldstone.height) hashes.
    image[485] = 2;
    EXPECT_EQ(stream_digest(&stream_, image.data()), reference_digest(d, image.data()));
}

// Descriptors of every type and width, empty entries, plain arrays and
// collections whose counts end on either side of each power of ten, and
// names long and short: one stream each, over several images.
TEST(StateHashStreamShapes, EveryTypeAndIndexWidthHashesAsRecordByRecord) {
    struct Part {
        const char* kind;
        std::string path;
        std::string field;
        const char* type;
        uint64_t count;
        uint8_t width;
    };
    const std::string long_path(700, 'p');
    const std::vector<std::vector<Part>> shapes = {
        {},
        {{"scalar", "a", "", "bool", 1, 1}},
        {{"scalar", "a", "", "i32", 1, 4}, {"scalar", "b", "", "f64", 1, 8}, {"scalar", "c", "", "u16", 1, 2},
         {"collection", "d", "", "u8", 0, 1}, {"collection", "d", "x", "u32", 9, 4},
         {"collection", "e", "y", "bool", 10, 1}, {"collection", "f", "", "f32", 11, 4}},
        {{"collection", "g", "z", "u16", 99, 2}, {"collection", "h", "", "bool", 100, 1},
         {"collection", "i", "w", "f64", 101, 8}, {"collection", "j", "", "i32", 1000, 4},
         {"collection", "k", "v", "u8", 10001, 1}},
        {{"scalar", long_path, "", "u8", 1, 1}, {"collection", long_path, long_path, "i32", 12, 4},
         {"collection", long_path + "q", "", "bool", 3, 1}},
    };
    std::mt19937 noise(7);
    for (size_t s = 0; s < shapes.size(); ++s) {
        std::vector<StateDescriptorEntry> entries;
        uint64_t offset = 0;
        for (const Part& p : shapes[s]) {
            entries.push_back({p.kind, p.path.c_str(), p.field.c_str(), p.type, offset, p.count, p.width});
            offset += p.count * p.width;
        }
        const StateDescriptor d{offset, entries.data(), entries.size()};
        StateHashStream stream;
        ASSERT_EQ(state_hash_stream_build(&stream, &d), 1) << s;
        std::vector<uint8_t> image(offset > 0 ? offset : 1);
        for (int round = 0; round < 3; ++round) {
            for (uint8_t& b : image) b = static_cast<uint8_t>(noise());
            for (const StateDescriptorEntry& e : entries) {
                if (strcmp(e.type, "bool") != 0) continue;
                for (uint64_t i = 0; i < e.count; ++i) image[e.offset + i] &= 1;
            }
            const std::string expected = reference_digest(d, image.data());
            EXPECT_EQ(stream_digest(&stream, image.data()), expected) << s << " " << round;
            char out[65];
            ASSERT_EQ(state_hash_of_snapshot(&d, image.data(), out), 1);
            EXPECT_EQ(std::string(out), expected) << s << " " << round;
        }
        state_hash_stream_release(&stream);
        EXPECT_EQ(stream.bytes, nullptr);
    }
}

// A descriptor whose stream could not be held in memory is refused before
// anything is allocated.
TEST(StateHashStreamShapes, OversizedStreamIsRefused) {
    const StateDescriptorEntry huge[] = {{"collection", "a", "b", "u8", 0, uint64_t{1} << 30, 1}};
    const StateDescriptor d{uint64_t{1} << 30, huge, 1};
    StateHashStream stream;
    EXPECT_EQ(state_hash_stream_build(&stream, &d), 0);
    EXPECT_EQ(stream.bytes, nullptr);
    EXPECT_EQ(stream.runs, nullptr);
    char out[65];
    EXPECT_EQ(state_hash_of_snapshot(&d, nullptr, out), -1);
}

}  // namespace
