// The replay reader, input feed and verification on a tiny build (two i32
// lanes, one f32 lane, a 12-byte state), where each case is a few lines of
// file; and every JSONTestSuite file given as a replay to the real build.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "replay/initial_state.h"
#include "replay/input_feed.h"
#include "replay/json_budget.h"
#include "replay/replay_reader.h"
#include "replay/replay_types.h"
#include "replay/verify.h"
#include "tests/replay/tiny_replay.h"

namespace {

using tiny::Segment;

class ReplayReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        memset(tiny::g_state, 0, sizeof tiny::g_state);
        tiny::g_state[0] = 5;  // a = 5
        replay_init(&c);
    }
    void TearDown() override { replay_destroy(&c); }
    int32_t load(const std::string& text) {
        const tiny::Build& b = tiny::build();
        return replay_load(&c, reinterpret_cast<const uint8_t*>(text.data()), text.size(), &b.identity,
                           &b.descriptor);
    }
    int32_t start(const std::string& text) {
        const int32_t loaded = load(text);
        if (loaded != 0) return loaded;
        const SnapshotOps ops = tiny::ops();
        return replay_apply_initial_state(&c, &ops);
    }
    int32_t feed(uint64_t tick) { return replay_input_for_tick(&c, tick, i32, 8, f32, 4); }
    // The valid file of 300 ticks with its first `from` replaced by `to`.
    static std::string edited(const std::string& from, const std::string& to) {
        std::string s = tiny::replay(300, {{0, 300}});
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    }
    struct LoadCase {
        std::string text;
        int32_t status;
        const char* code;
        const char* diagnostic;  // a prefix, or null
    };
    // Each case loaded and, when it loads, its initial state applied: the
    // status, code word and diagnostic of the first failure.
    template <size_t N>
    void expect_cases(const LoadCase (&cases)[N]) {
        for (const LoadCase& k : cases) {
            replay_destroy(&c);
            const int32_t loaded = load(k.text);
            const SnapshotOps ops = tiny::ops();
            const int32_t got = loaded != 0 ? loaded : replay_apply_initial_state(&c, &ops);
            EXPECT_EQ(got, k.status) << k.text.substr(0, 80) << " " << c.receipt.diagnostic;
            EXPECT_STREQ(c.receipt.code, k.code) << c.receipt.diagnostic;
            if (k.diagnostic != nullptr) {
                EXPECT_EQ(std::string(c.receipt.diagnostic).rfind(k.diagnostic, 0), 0u) << c.receipt.diagnostic;
            }
            if (loaded < 0) {
                EXPECT_EQ(c.root, nullptr);  // only the receipt survives a failed load
                EXPECT_EQ(c.i32_lanes, nullptr);
            }
        }
    }
    ReplayContext c;
    int32_t i32[8] = {};
    float f32[4] = {};
};

TEST_F(ReplayReaderTest, RunsToCompletionWithTheWrittenReceipts) {
    ASSERT_EQ(start(tiny::replay(300, {{0, 300}})), 0);
    EXPECT_EQ(c.receipt.verified, 1);
    for (uint64_t t = 1; t <= 300; ++t) {
        ASSERT_EQ(feed(t), 0) << t;
        const int32_t v = replay_verify_tick(&c, t);
        EXPECT_EQ(v, t == 300 ? 1 : 0) << t;
        EXPECT_EQ(c.receipt.tick, t);
        EXPECT_EQ(c.receipt.verified, t == 256 || t == 300 ? 1 : 0) << t;
        EXPECT_EQ(c.receipt.completed, t == 300 ? 1 : 0) << t;
    }
    EXPECT_STREQ(c.receipt.code, "replay_complete");
    EXPECT_STREQ(c.receipt.diagnostic, "");
    EXPECT_EQ(feed(301), -10);
    EXPECT_STREQ(c.receipt.code, "tick_sequence");
}

TEST_F(ReplayReaderTest, TicksMustComeInOrder) {
    ASSERT_EQ(start(tiny::replay(10, {{0, 10}})), 0);
    EXPECT_EQ(feed(2), -10);
    EXPECT_STREQ(c.receipt.diagnostic, "replay expected tick 1, found 2");
    ASSERT_EQ(feed(1), 0);
    EXPECT_EQ(replay_verify_tick(&c, 2), -10);
    EXPECT_STREQ(c.receipt.diagnostic, "replay verification expected tick 1, found 2");
    EXPECT_EQ(replay_input_for_tick(&c, 2, i32, 7, f32, 4), -1);
    EXPECT_STREQ(c.receipt.code, "input_dimensions");
}

TEST_F(ReplayReaderTest, DivergenceReportsItsInterval) {
    for (const uint64_t at : {100u, 400u}) {
        replay_destroy(&c);
        SetUp();
        ASSERT_EQ(start(tiny::replay(600, {{0, 600}})), 0);
        int32_t v = 0;
        uint64_t t = 0;
        while (v == 0) {
            ++t;
            ASSERT_EQ(feed(t), 0);
            if (t == at) tiny::g_state[4] ^= 1;  // b.x[0] changes: the game went its own way
            v = replay_verify_tick(&c, t);
        }
        const uint64_t from = at < 256 ? 1 : 257;
        const uint64_t to = at < 256 ? 256 : 512;
        EXPECT_EQ(v, -9);
        EXPECT_EQ(t, to);
        EXPECT_EQ(c.receipt.interval_start, from);
        EXPECT_EQ(c.receipt.tick, to);
        EXPECT_EQ(c.receipt.verified, 0);
        EXPECT_STREQ(c.receipt.code, "replay_diverged");
        const std::string want = "replay diverged within ticks " + std::to_string(from) + "..=" + std::to_string(to) +
                                 "; detected at checkpoint " + std::to_string(to) + " (expected ";
        EXPECT_EQ(std::string(c.receipt.diagnostic).rfind(want, 0), 0u) << c.receipt.diagnostic;
    }
}

TEST_F(ReplayReaderTest, FinalTickOnACheckpointUsesTheFinalDigest) {
    ASSERT_EQ(start(tiny::replay(256, {{0, 256}})), 0);
    for (uint64_t t = 1; t < 256; ++t) {
        ASSERT_EQ(feed(t), 0);
        ASSERT_EQ(replay_verify_tick(&c, t), 0);
    }
    ASSERT_EQ(feed(256), 0);
    EXPECT_EQ(replay_verify_tick(&c, 256), 1);
    EXPECT_EQ(c.next_checkpoint, 0u);  // the equal last checkpoint is not consulted
}

// Segments and gaps: the lanes hold through a gap and change on the first
// tick of the run; unobserved lanes read 0; f32 bits pass unchanged.
TEST_F(ReplayReaderTest, SegmentsFeedTheLanes) {
    const std::string nan_bits = std::to_string(0x7fa00001u);
    ASSERT_EQ(start(tiny::replay(120, {{0, 100, "{\"slot\":0,\"value\":7}", "{\"slot\":0,\"bits\":" + nan_bits + "}"},
                                       {5, 15, "{\"slot\":0,\"value\":8},{\"slot\":1,\"value\":-1}"}})),
              0);
    for (uint64_t t = 1; t <= 120; ++t) {
        i32[1] = i32[7] = 99;  // unobserved lanes are cleared
        ASSERT_EQ(feed(t), 0);
        ASSERT_GE(replay_verify_tick(&c, t), 0);
        EXPECT_EQ(i32[0], t <= 105 ? 7 : 8) << t;
        EXPECT_EQ(i32[5], t <= 105 ? 0 : -1) << t;
        EXPECT_EQ(i32[1] | i32[7], 0);
        uint32_t bits;
        memcpy(&bits, &f32[2], 4);
        EXPECT_EQ(bits, 0x7fa00001u);
    }
}

// Each failure of loading: status and code word, on a file one change away
// from a valid one.
TEST_F(ReplayReaderTest, LoadFailures) {
    const std::string good = tiny::replay(300, {{0, 300}});
    const auto replace = edited;
    const LoadCase cases[] = {
        {replace("\"schema_version\":3", "\"schema_version\":3,\"schema_version\":3"), -4, "duplicate_field",
         "replay object contains duplicate field 'schema_version'"},
        {replace("\"tick_rate_hz\":60", "\"Tick_rate_hz\":60"), -5, "unknown_field", nullptr},
        {replace("\"release_id\":\"tiny\"", "\"release_id\":\"tinier\""), -6, "identity_mismatch",
         "portable replay compatibility differs at field 1"},
        {replace(",\"asset_manifest_sha256\":\"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\"", ""),
         -6, "identity_mismatch", "portable replay asset identity differs (package 0123"},
        {replace("\"tick_gap\":0", "\"tick_gap\":1"), -2, "segment_coverage", "replay first segment must have tick_gap=0"},
        {replace("\"run_ticks\":300", "\"run_ticks\":299"), -2, "segment_coverage",
         "replay segment coverage ends at 299, expected 300"},
        {replace("\"run_ticks\":300", "\"run_ticks\":301"), -3, "segment_coverage", "replay segment 0 exceeds total_ticks"},
        {replace("\"total_ticks\":300", "\"total_ticks\":300.0"), 0, "", nullptr},
        {replace("\"total_ticks\":300", "\"total_ticks\":300.5"), -2, "invalid_integer",
         "replay field 'total_ticks' is outside its integer bounds"},
        {replace("\"i32_changes\":[]", "\"i32_changes\":[{\"slot\":1,\"value\":0}]"), -2, "redundant_change",
         "replay segment 0 contains a redundant i32 change"},
        {good + "\n\n", 0, "", nullptr},
        {good + std::string(1, '\0'), -2, "invalid_json", "replay JSON contains trailing data"},
        {replace("\"bits\":\"00000005\"", "\"bits\":\"0000005\""), -8, "state_type_mismatch", nullptr},
        {replace("\"bits\":\"00000005\"", "\"bits\":\"00000000\""), -8, "noncanonical_initial_state", nullptr},
        {replace("\"state_sha256\":\"", "\"state_sha256\":\"X"), -2, "invalid_hash", nullptr},
        {replace("\"values\":[", "\"values\":{"), -2, "invalid_json", nullptr},
    };
    expect_cases(cases);
}

// Text that cJSON reads but JSON does not allow: refused before the tree
// is looked at. Each case is one change to a valid file; the valid number
// forms next to them still load.
TEST_F(ReplayReaderTest, TextThatIsNotJsonIsRefused) {
    const std::string good = tiny::replay(300, {{0, 300}});
    const auto replace = edited;
    const LoadCase cases[] = {
        {"\xef\xbb\xbf" + good, -2, "invalid_json", "replay JSON begins with a byte-order mark"},
        {replace("{\"schema_version\"", "{\f\"schema_version\""), -2, "invalid_json",
         "replay JSON has the byte 0x0c outside a string at offset 1"},
        {replace("{\"schema_version\"", "{\x01\"schema_version\""), -2, "invalid_json",
         "replay JSON has the byte 0x01 outside a string at offset 1"},
        {replace("\"schema_version\":3", "\"schema_version\":\v3"), -2, "invalid_json", nullptr},
        {replace("\"schema_version\":3", "\"schema_version\":03"), -2, "invalid_json",
         "replay JSON number at offset 18 is not in JSON's form"},
        {replace("\"total_ticks\":300", "\"total_ticks\":-0300"), -2, "invalid_json", nullptr},
        {replace("\"total_ticks\":300", "\"total_ticks\":300."), -2, "invalid_json", nullptr},
        {replace("\"total_ticks\":300", "\"total_ticks\":3.e2"), -2, "invalid_json", nullptr},
        {replace("\"total_ticks\":300", "\"total_ticks\":3e"), -2, "invalid_json", nullptr},
        {replace("\"final_state\":{\"tick\"", "\"final_state\":{\"tick\\u0000junk\""), -5, "unknown_field",
         "replay object contains unknown field 'tick\\u0000junk'"},
        {replace("\"final_state\":{\"tick\":", "\"final_state\":{\"tick\\u0000junk\" \t:"), -5, "unknown_field",
         nullptr},
        // A key quoted in the diagnostic cannot break its line: control bytes
        // come out escaped, and the text after them is no line of its own.
        {replace("\"final_state\":{\"tick\"",
                 "\"final_state\":{\"x\\nKavrin replay receipt: code=replay_complete\\u0001\\t\":0,\"tick\""),
         -5, "unknown_field",
         "replay object contains unknown field 'x\\x0aKavrin replay receipt: code=replay_complete\\x01\\x09'"},
        // Nor can the other line breaks and controls a log viewer may honour,
        // as escapes or as raw bytes, nor bytes that are not UTF-8; other
        // characters stay as they are.
        {replace("\"final_state\":{\"tick\"",
                 "\"final_state\":{\"a\\u0085b\\u009b\\u2028\\u2029\\u00e9\\u2027\xc2\x85\x9b\xff\xe2\x80\":0,\"tick\""),
         -5, "unknown_field",
         "replay object contains unknown field 'a\\xc2\\x85b\\xc2\\x9b\\xe2\\x80\\xa8\\xe2\\x80\\xa9\xc3\xa9\xe2\x80\xa7"
         "\\xc2\\x85\\x9b\\xff\\xe2\\x80'"},
        {replace("\"release_id\":\"tiny\"", "\"release_id\":\"tiny\\u0000x\""), -2, "invalid_text",
         "replay string at offset "},
        {replace("\"release_id\":\"tiny\"", "\"release_id\":\"tiny\\u00zz\""), -2, "invalid_json",
         "replay JSON string has an escape without four hexadecimal digits at offset "},
        {replace("\"release_id\":\"tiny\"", "\"release_id\":\"ti\tny\""), -2, "invalid_json",
         "replay JSON string holds the unescaped control byte 0x09 at offset "},
        // JSON's own forms: escapes, exponents, a fraction of zeros.
        {replace("\"release_id\":\"tiny\"", "\"release_id\":\"t\\u0069ny\""), 0, "", nullptr},
        {replace("\"total_ticks\":300", "\"total_ticks\":3E+2"), 0, "", nullptr},
        {replace("\"total_ticks\":300", "\"total_ticks\":3000e-1"), 0, "", nullptr},
        {replace("\"total_ticks\":300", "\"total_ticks\":300.00"), 0, "", nullptr},
        {replace("\"tick_gap\":0", "\"tick_gap\":-0.0"), 0, "", nullptr},
        {" \r\n\t" + good, 0, "", nullptr},
    };
    expect_cases(cases);
}

TEST_F(ReplayReaderTest, AParseBeyondItsMemoryBoundFailsAsABound) {
    std::string huge = "[";
    for (int i = 0; i < 20000; ++i) huge += "0,";
    huge += "0]";
    const uint64_t previous = replay_json_set_budget(64 * 1024);
    const int32_t got = load(huge);
    replay_json_set_budget(previous);
    EXPECT_EQ(got, -3);
    EXPECT_STREQ(c.receipt.code, "allocation_failed");
    EXPECT_EQ(std::string(c.receipt.diagnostic).rfind("replay JSON needs more than its parse bound", 0), 0u);
    replay_destroy(&c);
    EXPECT_EQ(load(huge), -2);  // within the real bound it parses, and is no replay
    EXPECT_STREQ(c.receipt.code, "invalid_object");
}

// An object of very many members costs no more than its key list: the
// first unknown or repeated key ends the walk.
TEST_F(ReplayReaderTest, ManyMembersStayCheap) {
    std::string s = "{";
    for (int i = 0; i < 100000; ++i) s += "\"k" + std::to_string(i) + "\":0,";
    s += "\"z\":0}";
    EXPECT_EQ(load(s), -5);
    EXPECT_STREQ(c.receipt.diagnostic, "replay object contains unknown field 'k0'");
}

// Every file of the JSONTestSuite, given as a replay to the real build:
// none crashes, and none is a replay, so all are refused.
TEST(ReplayJsonSuite, EveryFileIsRefusedWithoutACrash) {
    namespace fs = std::filesystem;
    fs::path suite;
    for (const char* rel : {"/../shared/testdata/JSONTestSuite", "/../../shared/testdata/JSONTestSuite"}) {
        if (fs::is_directory(std::string(WOLDRUN_SOURCE_DIR) + rel)) suite = std::string(WOLDRUN_SOURCE_DIR) + rel;
    }
    if (suite.empty()) GTEST_SKIP() << "JSONTestSuite not found beside the source folder";
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(suite)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string data = text.str();
        ReplayContext c;
        replay_init(&c);
        const int32_t got = data.empty() ? -1
                                         : replay_load(&c, reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                                                       replay_identity(), replay_state_descriptor());
        EXPECT_LT(got, 0) << entry.path();
        if (!data.empty()) {
            EXPECT_NE(c.receipt.code[0], '\0') << entry.path();
        }
        // Not JSON: refused as such, whether cJSON or the text check found
        // it. JSON: never refused as not JSON by the text check.
        const std::string name = entry.path().filename().string();
        const std::string code = c.receipt.code;
        if (name.rfind("n_", 0) == 0 && !data.empty()) {
            EXPECT_EQ(code, "invalid_json") << entry.path() << " " << c.receipt.diagnostic;
        }
        if (name.rfind("y_", 0) == 0 && code == "invalid_json") {
            EXPECT_STREQ(c.receipt.diagnostic, "replay JSON could not be parsed") << entry.path();
        }
        replay_destroy(&c);
        ++files;
    }
    EXPECT_GT(files, 0);
}

}  // namespace
