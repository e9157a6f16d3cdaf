// The parse bound of a replay file: the densest content a replay may hold
// fits below it at every size, content denser than any replay fails at it,
// and a recording of a change on every tick loads and verifies whole.
#include <gtest/gtest.h>

#include <string>

#include "replay/initial_state.h"
#include "replay/input_feed.h"
#include "replay/json_budget.h"
#include "replay/replay_reader.h"
#include "replay/verify.h"
#include "tests/replay/dense_replay.h"

namespace {

std::string repeated_array(const std::string& element, int count) {
    std::string s = "[";
    for (int i = 0; i < count; ++i) s += (i ? "," : "") + element;
    return s + "]";
}

TEST(ReplayJsonBound, TheDensestReplayContentFitsBelowIt) {
    // An f32 change with one-digit slot and bits is the most a replay's
    // bytes can hold; the bound's factor is taken from it.
    for (const int count : {1, 1000, 100000}) {
        const std::string text = repeated_array("{\"slot\":0,\"bits\":1}", count);
        const ReplayJsonParse p = replay_json_parse(text.data(), text.size());
        ASSERT_EQ(p.failure, ReplayJsonFailure::none) << count;
        EXPECT_NE(p.root, nullptr);
        EXPECT_EQ(p.end, text.data() + text.size());
        EXPECT_LE(p.held, p.bound);
        // Beyond the array's own node: under 11 bytes held per byte.
        EXPECT_LT(static_cast<double>(p.held - sizeof(cJSON)) / static_cast<double>(text.size()), 11.0) << count;
        replay_json_release(p.arena);
    }
    EXPECT_EQ(replay_json_bound(268435456), uint64_t{268435456} * kReplayJsonBytesPerTextByte + kReplayJsonBytesFixed);
}

TEST(ReplayJsonBound, ContentDenserThanAnyReplayFailsAtIt) {
    const struct {
        std::string text;
        ReplayJsonFailure failure;
    } cases[] = {
        {repeated_array("0", 1000000), ReplayJsonFailure::bound},          // 64 bytes held per 2 of text
        {repeated_array("[]", 500000), ReplayJsonFailure::bound},          // and per 3
        {std::string(100000, '[') + std::string(100000, ']'), ReplayJsonFailure::syntax},  // cJSON's depth limit
    };
    for (const auto& k : cases) {
        const ReplayJsonParse p = replay_json_parse(k.text.data(), k.text.size());
        EXPECT_EQ(p.failure, k.failure) << k.text.substr(0, 8);
        EXPECT_EQ(p.root, nullptr);
        EXPECT_EQ(p.arena, nullptr);
        EXPECT_LE(p.held, p.bound);
    }
}

TEST(ReplayJsonBound, ARecordingThatChangesEveryTickVerifies) {
    const std::string text = dense::replay(3000);
    ReplayContext c;
    replay_init(&c);
    ASSERT_EQ(replay_load(&c, reinterpret_cast<const uint8_t*>(text.data()), text.size(), &dense::build().identity,
                          &tiny::build().descriptor),
              0)
        << c.receipt.diagnostic;
    const SnapshotOps ops = tiny::ops();
    int32_t status = replay_apply_initial_state(&c, &ops);
    int32_t i32[8];
    float f32[4];
    uint64_t t = 0;
    while (status == 0) {
        ++t;
        status = replay_input_for_tick(&c, t, i32, 8, f32, 4);
        if (status == 0) status = replay_verify_tick(&c, t);
        if (t == 1500) {
            EXPECT_EQ(i32[4], 1500);
            EXPECT_EQ(i32[0], 25000);
        }
    }
    EXPECT_EQ(status, 1) << c.receipt.diagnostic;
    EXPECT_EQ(t, 3000u);
    EXPECT_STREQ(c.receipt.code, "replay_complete");
    replay_destroy(&c);
}

}  // namespace
