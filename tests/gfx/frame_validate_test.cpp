/*
 * Feeds hand-built frames to the validator, the tracer and the submit call, and checks what each
 * answers. A table pairs a builder with the code its frame must get; a rejected frame must trace
 * to 0 and an accepted one to something else. For the submit tests a fixture diverts SDL's log
 * output into a list of strings, so that the lines can be counted and compared, and resets the
 * global graphics state before and after. The last test changes one aspect of a frame at a time to
 * see whether the trace follows.
 */
#include "gfx/contract/frame_validate.h"

#include <SDL3/SDL_log.h>
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "gfx/frame/frame_submit.h"
#include "gfx/device/gfx_state.h"
#include "tests/gfx/test_frame.h"

namespace {

// A quiet NaN given by its bits, so the value does not depend on how an expression is evaluated.
const float kNaN = std::bit_cast<float>(0x7FC00000u);

// One row of the table: build alters a fresh frame, code is the validator's expected answer with 0
// for an accepted frame, and what labels a failed expectation.
struct FrameCase {
    const char* what;
    std::function<void(TestFrame&)> build;
    int32_t code;
};

// The table covers every failure code with the frame that most plainly
// shows it, and the passing neighbours of the boundaries.
const std::vector<FrameCase>& frame_cases() {
    // Built on the first call and kept, so the returned reference stays valid for the caller's
    // loop.
    static const std::vector<FrameCase> cases = {
        {"empty complete frame", [](TestFrame&) {}, 0},
        {"magic bytes reversed", [](TestFrame& f) { f.word(GFX_HDR_MAGIC) = 0x31465847; }, 3},
        {"version 9", [](TestFrame& f) { f.word(GFX_HDR_VERSION) = 9; }, 4},
        {"version 7 incomplete", [](TestFrame& f) {
             f.word(GFX_HDR_VERSION) = 7;
             // Clearing the flags must not cause a rejection: an incomplete frame is still a valid
             // one, and version 7 is accepted beside 8.
             f.word(GFX_HDR_FLAGS) = 0;
         }, 0},
        {"negative clip count wins over excessive lines", [](TestFrame& f) {
             // Two faults at once: the answer must be 5 and not 6, so the sign of the counts is
             // judged before their upper limits.
             f.word(GFX_HDR_LINE_COUNT) = 20000;
             f.word(GFX_HDR_CLIP_COUNT) = -1;
         }, 5},
        {"10000 lines and 1 rectangle", [](TestFrame& f) {
             // Together 10001 entries, one more than the 9999 + 1 = 10000 of the next case, which
             // passes.
             f.word(GFX_HDR_LINE_COUNT) = 10000;
             f.word(GFX_HDR_RECT_COUNT) = 1;
         }, 6},
        {"9999 lines and 1 rectangle", [](TestFrame& f) {
             f.word(GFX_HDR_LINE_COUNT) = 9999;
             f.word(GFX_HDR_RECT_COUNT) = 1;
         }, 0},
        {"257 clip rectangles", [](TestFrame& f) { f.word(GFX_HDR_CLIP_COUNT) = 257; }, 6},
        {"65537 text bytes", [](TestFrame& f) { f.word(GFX_HDR_TEXT_BYTES) = 65537; }, 6},
        {"order count 16657", [](TestFrame& f) { f.word(GFX_HDR_ORDER_COUNT) = 16657; }, 6},
        {"text span 10+5 in 16 bytes", [](TestFrame& f) {
             // The span ends at 10 + 5 = 15, below the 16 bytes. With 15 bytes the same span is
             // refused, so offset plus length must stay strictly below the byte count.
             f.word(GFX_HDR_TEXT_BYTES) = 16;
             f.text(1, 10, 5);
         }, 0},
        {"text span 10+5 in 15 bytes", [](TestFrame& f) {
             f.word(GFX_HDR_TEXT_BYTES) = 15;
             f.text(1, 10, 5);
         }, 7},
        {"text offset at the byte count", [](TestFrame& f) {
             // Even an empty span fails here, because 4 + 0 is not below 4.
             f.word(GFX_HDR_TEXT_BYTES) = 4;
             f.text(1, 4, 0);
         }, 7},
        {"cached text -7", [](TestFrame& f) { f.text(1, -7, 0); }, 0},
        {"cached text with a length", [](TestFrame& f) { f.text(1, -7, 1); }, 7},
        {"cached text INT32_MIN", [](TestFrame& f) { f.text(1, INT32_MIN, 0); }, 7},
        {"pop with index 3", [](TestFrame& f) { f.order(ORDER_CLIP_POP, 3); }, 8},
        {"pop first", [](TestFrame& f) { f.pop(); }, 9},
        {"push push pop", [](TestFrame& f) {
             // Two pushes and one pop leave a clip open at the end of the list, which is as wrong
             // as popping an empty stack.
             f.push(f.clip(0, 0, 5, 5));
             f.push(0);
             f.pop();
         }, 9},
        {"push beyond the clip count", [](TestFrame& f) {
             f.clip(0, 0, 5, 5);
             // The one clip rectangle has index 0, so index 1 is the first that does not exist.
             f.order(ORDER_CLIP_PUSH, 1);
             f.pop();
         }, 8},
        {"257 nested pushes", [](TestFrame& f) {
             f.clip(0, 0, 5, 5);
             // The pushes are never popped, yet the answer is 8 and not 9: the push past the depth
             // limit is found before the end of the list is reached. The next case shows that 256
             // levels are allowed.
             for (int32_t i = 0; i < 257; ++i) f.push(0);
         }, 8},
        {"256 nested pushes and pops", [](TestFrame& f) {
             f.clip(0, 0, 5, 5);
             for (int32_t i = 0; i < 256; ++i) f.push(0);
             for (int32_t i = 0; i < 256; ++i) f.pop();
         }, 0},
        {"line entry beyond the lines", [](TestFrame& f) { f.order(ORDER_LINE, 0); }, 8},
        {"kind 0", [](TestFrame& f) { f.order(0, 0); }, 8},
        {"kind 7", [](TestFrame& f) {
             // The line makes index 0 a real one, so that the kind alone is at fault.
             f.line(0, 0, 1, 1, 1, 1, 1, 1);
             f.order(7, 0);
         }, 8},
        {"negative entry", [](TestFrame& f) {
             // The word is written directly, together with the count, to get an entry whose sign
             // bit is set.
             f.word(GFX_HDR_ORDER_COUNT) = 1;
             f.i32[GFX_I32_ORDER_BASE] = -1;
         }, 8},
        {"run with count 0", [](TestFrame& f) {
             f.instance();
             f.run(0, 0);
         }, 10},
        {"run starting at the instance count", [](TestFrame& f) {
             f.instance();
             // With one instance the valid first index is 0, so a run that starts at 1 lies wholly
             // outside.
             f.run(1, 1);
         }, 10},
        {"run with a reserved parameter", [](TestFrame& f) {
             f.instance();
             f.run(0, 1);
             f.i32[gfx_run_i32(0) + GFX_RUN_PASS] = 1;
         }, 10},
        {"run clip beyond the clip count", [](TestFrame& f) {
             f.instance();
             // The third argument is the clip index; no clip has been added, so 0 is already too
             // large. The next case adds one and passes.
             f.run(0, 1, 0);
         }, 10},
        {"run with clip", [](TestFrame& f) {
             f.instance();
             f.clip(0, 0, 4, 4);
             f.run(0, 1, 0);
         }, 0},
        {"mirrored instance", [](TestFrame& f) {
             // A negative scale is a legal mirror image and must not be taken for a bad size.
             f.f32[gfx_instance_f32(f.instance()) + GFX_INSTANCE_SCALE_X] = -1;
         }, 0},
        {"instance source (0, 0, 10, 0)", [](TestFrame& f) {
             // Only the width is set. A source left all zero passes, as the mirrored instance
             // shows, but one with a width and no height does not.
             f.f32[gfx_instance_f32(f.instance()) + GFX_INSTANCE_SRC_W] = 10;
         }, 11},
        {"instance rotation NaN", [](TestFrame& f) {
             f.f32[gfx_instance_f32(f.instance()) + GFX_INSTANCE_ROTATION] = kNaN;
         }, 11},
        {"instance outside any run, handle 0", [](TestFrame& f) {
             // No run refers to this instance, and it is judged all the same.
             f.i32[gfx_instance_i32(f.instance()) + GFX_INSTANCE_HANDLE] = 0;
         }, 11},
        {"a bad run is found before a bad instance", [](TestFrame& f) {
             f.i32[gfx_instance_i32(f.instance()) + GFX_INSTANCE_HANDLE] = 0;
             // The run asks for two instances where one exists, and that one has handle 0. The
             // answer 10 fixes the order: runs first, then instances.
             f.run(0, 2);
         }, 10},
        {"lines and rectangles values are not checked", [](TestFrame& f) {
             // NaN and a negative width pass in lines and rectangles, unlike the NaN rotation of
             // an instance above.
             f.line(kNaN, 0, 1, 1, kNaN, 1, 1, 1);
             f.rect(0, 0, -5, kNaN, 1, 1, 1, 1);
         }, 0},
    };
    return cases;
}

// Each case gets a new frame, so no change leaks into the next. The tracer is held to the same
// verdict: 0 stands for a rejected frame, so an accepted one must never trace to 0.
TEST(FrameValidateTest, FramesAreJudgedByTheFirstFailure) {
    for (const FrameCase& c : frame_cases()) {
        TestFrame f;
        c.build(f);
        EXPECT_EQ(gfx_validate_frame(f.i32.data(), f.f32.data()), c.code) << c.what;
        EXPECT_EQ(gfx_trace_frame(f.i32.data(), f.f32.data(), f.u8.data()) == 0, c.code != 0) << c.what;
    }
    TestFrame f;
    EXPECT_EQ(gfx_validate_frame(nullptr, f.f32.data()), 1);
    EXPECT_EQ(gfx_validate_frame(f.i32.data(), nullptr), 2);
    // With both buffers absent the integer buffer is reported, as it is tested first.
    EXPECT_EQ(gfx_validate_frame(nullptr, nullptr), 1);
}

class RejectionLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        *gfx_state() = GfxState{};
        // The values 3 and 4 are the ones rejection() writes into its expected line; change them
        // together.
        gfx_state()->surface_generation = 3;
        gfx_state()->renderer_generation = 4;
        gfx_frame_state_reset();
        // The previous function and its data must be fetched before they are replaced, or TearDown
        // has nothing to put back.
        SDL_GetLogOutputFunction(&previous_, &previous_data_);
        SDL_SetLogOutputFunction(
            [](void* data, int, SDL_LogPriority, const char* message) {
                // The lambda has to be captureless to serve as an SDL callback, so the list
                // arrives through the data pointer. push_back copies the text into a string of its
                // own.
                static_cast<std::vector<std::string>*>(data)->push_back(message);
            },
            &lines_);
    }
    void TearDown() override {
        // SDL holds a pointer to lines_, which dies with the fixture, so the old function must be
        // back before then.
        SDL_SetLogOutputFunction(previous_, previous_data_);
        gfx_frame_state_reset();
        *gfx_state() = GfxState{};
    }

    std::vector<std::string> lines_;
    SDL_LogOutputFunction previous_ = nullptr;
    void* previous_data_ = nullptr;
};

std::string rejection(const char* stage, const char* failure, int32_t magic, int32_t version) {
    return std::string("Kavrin renderer rejected frame: stage=") + stage + " failure=" + failure +
           " magic=" + std::to_string(magic) + " version=" + std::to_string(version) +
           " backend=sdl surface_generation=3 renderer_generation=4";
}

TEST_F(RejectionLogTest, EachFailureKindIsLoggedOnceWithItsWords) {
    struct Case {
        std::function<void(TestFrame&)> build;
        const char* stage;
        const char* failure;
    };
    const Case cases[] = {
        {[](TestFrame& f) { f.word(GFX_HDR_MAGIC) = 0x31465847; }, "command_header", "invalid_magic"},
        {[](TestFrame& f) { f.word(GFX_HDR_VERSION) = 9; }, "command_header", "unsupported_version"},
        {[](TestFrame& f) { f.word(GFX_HDR_RUN_COUNT) = -2; }, "command_counts", "negative_count"},
        {[](TestFrame& f) { f.word(GFX_HDR_TEXT_COUNT) = 2049; }, "command_counts", "excessive_count"},
        {[](TestFrame& f) { f.text(1, 0, 3); }, "text_span", "invalid_text_span"},
        {[](TestFrame& f) { f.order(ORDER_RECT, 0); }, "order_reference", "invalid_order_reference"},
        {[](TestFrame& f) { f.pop(); }, "clip_stack", "invalid_clip_stack"},
        {[](TestFrame& f) { f.run(0, 1); }, "sprite_run", "invalid_sprite_run"},
        {[](TestFrame& f) { f.i32[gfx_instance_i32(f.instance()) + 2] = 5; }, "sprite_instance",
         "invalid_sprite_instance"},
    };
    // The state is not reset between cases, so a kind already logged must not silence the other
    // kinds.
    for (const Case& c : cases) {
        TestFrame f;
        c.build(f);
        // Three submits of the same bad frame must yield one line.
        for (int32_t repeat = 0; repeat < 3; ++repeat) gfx_submit_frame(f.i32.data(), f.f32.data(), f.u8.data());
        ASSERT_EQ(lines_.size(), 1u) << c.failure;
        EXPECT_EQ(lines_[0], rejection(c.stage, c.failure, f.word(GFX_HDR_MAGIC), f.word(GFX_HDR_VERSION)));
        lines_.clear();
        // Nothing of a rejected frame is written back.
        EXPECT_EQ(f.word(GFX_HDR_LOGICAL_W), 0);
    }
    TestFrame f;
    // Three submits, two lines: the last lacks both buffers, which counts as a missing integer
    // buffer and has been logged already. Without that buffer magic and version are given as 0;
    // without the float buffer they are still read from the header.
    gfx_submit_frame(nullptr, f.f32.data(), f.u8.data());
    gfx_submit_frame(f.i32.data(), nullptr, f.u8.data());
    gfx_submit_frame(nullptr, nullptr, nullptr);
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_EQ(lines_[0], rejection("command_header", "missing_i32_buffer", 0, 0));
    EXPECT_EQ(lines_[1], rejection("command_header", "missing_f32_buffer", GFX_CONTRACT_MAGIC, 8));
    EXPECT_STREQ(gfx_contract_failure_name(12), "unknown_validation_failure");
    EXPECT_STREQ(gfx_contract_failure_stage(-1), "none");
}

TEST_F(RejectionLogTest, TheFirstAcceptedFrameLogsItsTrace) {
    // This frame is neither rejected nor traced in the log, and it must not use up the one trace
    // line meant for the accepted frame after it.
    TestFrame discarded(0);
    gfx_submit_frame(discarded.i32.data(), discarded.f32.data(), discarded.u8.data());
    EXPECT_TRUE(lines_.empty());

    TestFrame f;
    gfx_submit_frame(f.i32.data(), f.f32.data(), f.u8.data());
    gfx_submit_frame(f.i32.data(), f.f32.data(), f.u8.data());
    ASSERT_EQ(lines_.size(), 1u);
    // (0xCCF7ED9D ^ 6) x 0x502C3F11: the start value and the complete tag.
    EXPECT_EQ(lines_[0], "Kavrin render contract v8 trace=3868453963 flags=2 lines=0 rects=0 sprites=0 text=0");
}

TEST(FrameTraceTest, TheTraceFollowsThePaintersOrder) {
    auto two_lines = [](bool swapped) {
        TestFrame f;
        // The final false keeps line() from adding its own order entry; both frames then hold the
        // same lines and differ in the two entries below alone.
        f.line(0, 0, 1, 1, 1, 0, 0, 1, false);
        f.line(0, 0, 2, 2, 0, 1, 0, 1, false);
        f.order(ORDER_LINE, swapped ? 1 : 0);
        f.order(ORDER_LINE, swapped ? 0 : 1);
        return gfx_trace_frame(f.i32.data(), f.f32.data(), f.u8.data());
    };
    EXPECT_NE(two_lines(false), two_lines(true));

    // Text bytes count only inside the span; bytes after it do not.
    auto text = [](uint8_t inside, uint8_t after) {
        TestFrame f;
        f.word(GFX_HDR_TEXT_BYTES) = 8;
        // The span covers bytes 0 to 2 of 8, so byte 1 lies inside it and byte 5 after it, though
        // still within the text bytes.
        f.text(1, 0, 3);
        f.u8[1] = inside;
        f.u8[5] = after;
        return gfx_trace_frame(f.i32.data(), f.f32.data(), f.u8.data());
    };
    EXPECT_NE(text('a', 0), text('b', 0));
    EXPECT_EQ(text('a', 0), text('a', 'z'));

    // The fixed order of a frame without an order list is its own.
    TestFrame ordered;
    ordered.line(0, 0, 1, 1, 1, 1, 1, 1);
    TestFrame fixed;
    fixed.line(0, 0, 1, 1, 1, 1, 1, 1, false);
    // Neither frame has text, so the byte buffer may be null.
    EXPECT_EQ(gfx_trace_frame(ordered.i32.data(), ordered.f32.data(), nullptr),
              gfx_trace_frame(fixed.i32.data(), fixed.f32.data(), nullptr));
}

}  // namespace
