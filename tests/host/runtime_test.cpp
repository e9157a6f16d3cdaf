/*
 * Takes the runtime through init, frame and shutdown with a scripted game in place of the real
 * one. Init runs the bind entry and then main; each frame runs tick and then render, and a nonzero
 * result from main or tick stops the run. The scripted entries take no arguments, so they receive
 * their orders and report their calls through the shared g_script. Each test may alter the
 * configuration or the entry table before calling init.
 */
#include <gtest/gtest.h>

#include <string>

#include "guest_runtime/bind.h"
#include "guest_runtime/state_globals.h"
#include "host/registry.h"
#include "host/runtime.h"

namespace {

// A scripted game: the real bind entry, and main/tick/render that count
// their calls and answer what the test asks.
struct Script {
    // A nonzero value makes init return HOST_STOP and becomes the last code.
    int32_t main_result;
    int32_t tick_result_at;  // tick call number (1-based) that returns tick_result; 0 never
    int32_t tick_result;
    int main_calls, tick_calls, render_calls;
    // Elements 0 and 767 combined with OR, so it is 0 only when both were zero.
    int32_t host_i32_seen_at_main;
};
Script g_script;

int32_t scripted_main() {
    ++g_script.main_calls;
    g_script.host_i32_seen_at_main = host_i32[0] | host_i32[767];
    return g_script.main_result;
}
int32_t scripted_tick() {
    ++g_script.tick_calls;
    // The counter is raised first, so it is at least 1 here and a tick_result_at of 0 never
    // matches.
    return g_script.tick_calls == g_script.tick_result_at ? g_script.tick_result : 0;
}
int32_t scripted_render() {
    ++g_script.render_calls;
    return 0;
}

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears the counters and orders left by the previous test.
        g_script = Script{};
        state_globals_reset();
        host_i32[0] = 55;  // the main entry must see zeroed host buffers
        config = RuntimeConfig{};
        config.width = 1280;
        config.height = 720;
        config.title = "Woldrun";
        // No snapshot: these runs play no replay.
        entries = EntryTable{bind_globals, scripted_main, scripted_tick, scripted_render, nullptr, nullptr, nullptr};
    }
    // Also runs after a failed init and after a test that has already shut down, so shutdown must
    // accept a runtime that is not up.
    void TearDown() override { mobile_runtime_shutdown(); }
    RuntimeConfig config;
    EntryTable entries;
};

TEST_F(RuntimeTest, WrongStateCallsChangeNothing) {
    EXPECT_EQ(mobile_runtime_frame(), HOST_NOT_INITIALIZED);
    ASSERT_EQ(mobile_runtime_init(&config, &entries), HOST_CONTINUE);
    EXPECT_EQ(mobile_runtime_init(&config, &entries), HOST_ALREADY_INITIALIZED);
    // The refused second init must not run main again.
    EXPECT_EQ(g_script.main_calls, 1);
    // SetUp left 55 in the first element, so 0 shows that the buffers are cleared before main
    // runs.
    EXPECT_EQ(g_script.host_i32_seen_at_main, 0);
    // The host buffers are the game's own globals.
    EXPECT_EQ(mobile_runtime_buffers()->host_i32, host_i32);
    EXPECT_EQ(mobile_runtime_buffers()->gfx_cmd_u8, gfx_cmd_u8);
}

TEST_F(RuntimeTest, InvalidConfigurations) {
    // Each attempt breaks one thing in an otherwise valid setup. A failed init must leave the
    // runtime down, or the next attempt would answer HOST_ALREADY_INITIALIZED instead of
    // HOST_FAILED.
    RuntimeConfig bad = config;
    bad.width = 0;
    EXPECT_EQ(mobile_runtime_init(&bad, &entries), HOST_FAILED);
    EntryTable missing = entries;
    missing.render = nullptr;
    EXPECT_EQ(mobile_runtime_init(&config, &missing), HOST_FAILED);
    bad = config;
    bad.replay_len = 4;  // a length without data
    EXPECT_EQ(mobile_runtime_init(&bad, &entries), HOST_FAILED);
    static const uint8_t data[1] = {'{'};
    bad = config;
    bad.replay_data = data;
    bad.replay_len = 1;  // data without the snapshot operations
    EXPECT_EQ(mobile_runtime_init(&bad, &entries), HOST_FAILED);
    EXPECT_EQ(mobile_runtime_frame(), HOST_NOT_INITIALIZED);
}

TEST_F(RuntimeTest, MainEntryStopLeavesTheRuntimeInitialised) {
    g_script.main_result = 3;
    testing::internal::CaptureStderr();
    EXPECT_EQ(mobile_runtime_init(&config, &entries), HOST_STOP);
    // Graphics start-up logs its own lines first.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Kavrin mobile main entry requested stop with code 3\n"),
              std::string::npos);
    EXPECT_EQ(mobile_runtime_phase(), ENTRY_PHASE_MAIN);
    EXPECT_EQ(mobile_runtime_last_code(), 3);
    EXPECT_STREQ(entry_phase_name(mobile_runtime_phase()), "main");
    // A stop is not a failure: the runtime stays up and needs a shutdown before another init.
    EXPECT_EQ(mobile_runtime_init(&config, &entries), HOST_ALREADY_INITIALIZED);
    mobile_runtime_shutdown();
    // Shutdown clears the code, which was still 3 after the stop.
    EXPECT_EQ(mobile_runtime_last_code(), 0);
}

TEST_F(RuntimeTest, TickStopSkipsTheRender) {
    g_script.tick_result_at = 3;
    g_script.tick_result = 2;
    ASSERT_EQ(mobile_runtime_init(&config, &entries), HOST_CONTINUE);
    EXPECT_EQ(mobile_runtime_frame(), HOST_CONTINUE);
    EXPECT_EQ(mobile_runtime_frame(), HOST_CONTINUE);
    // Capture starts after init, which keeps the graphics start-up lines out and allows an exact
    // comparison.
    testing::internal::CaptureStderr();
    EXPECT_EQ(mobile_runtime_frame(), HOST_STOP);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Kavrin mobile tick entry requested stop with code 2\n");
    EXPECT_EQ(g_script.tick_calls, 3);
    // Ticks 1 and 2 return 0 and are each followed by a render; tick 3 returns 2, so its render is
    // skipped.
    EXPECT_EQ(g_script.render_calls, 2);
    EXPECT_EQ(mobile_runtime_phase(), ENTRY_PHASE_TICK);
    EXPECT_EQ(mobile_runtime_last_code(), 2);
}

TEST_F(RuntimeTest, FailedRegistrationUndoesInitialisation) {
    entries.bind = [] {
        // Static because the registry keeps these addresses after the bind entry returns.
        static int32_t s[600];
        // The keys run from 1 to 513, one more than the array table holds.
        for (int i = 0; i < 513; ++i) bind_i32_array(static_cast<NameKey>(i + 1), 0, &s[i], 1);
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(mobile_runtime_init(&config, &entries), HOST_FAILED);
    // The registry reports the refused array during binding, and the runtime adds its own line
    // once it sees the failure.
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "Kavrin mobile AOT could not provision array registration 513\n"
                  "Kavrin mobile runtime could not bind all guest globals\n"),
              std::string::npos);
    EXPECT_EQ(mobile_runtime_frame(), HOST_NOT_INITIALIZED);
    // The 512 arrays that did fit are removed as well.
    EXPECT_EQ(registry_array_count(), 0);
}

TEST_F(RuntimeTest, UnboundHostBuffersAreProvisionedByTheHost) {
    // A game that registers nothing still gets zeroed host-owned buffers.
    entries.bind = [] {};
    ASSERT_EQ(mobile_runtime_init(&config, &entries), HOST_CONTINUE);
    const GuestBuffers* b = mobile_runtime_buffers();
    ASSERT_NE(b->gfx_cmd_f32, nullptr);
    // The pointer must differ from the game's global, which was never registered here.
    EXPECT_NE(b->host_i32, host_i32);
    EXPECT_EQ(mobile_runtime_frame(), HOST_CONTINUE);
}

}  // namespace
