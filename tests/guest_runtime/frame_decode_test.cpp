/*
 * Checks how the host's flat integer and float lanes are decoded into the runtime's frame globals.
 * Each test writes lanes, runs the decoder and compares the globals: plain numbers must arrive
 * unchanged, flags become 0 or 1, and the pointer count is clamped. The last tests cover the
 * readiness check that reads the decoded screen size, and the opposite direction, where the guest
 * posts a window request for the host to pick up.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "guest_runtime/bind.h"
#include "guest_runtime/frame_decode.h"
#include "guest_runtime/state_globals.h"
#include "host/guest_api/host_frame_lanes.h"
#include "host/registry.h"

namespace {

using namespace host_lane;

class FrameDecodeTest : public ::testing::Test {
protected:
    // The globals must be bound again after the registry reset, since the decoder is given its
    // record by name.
    void SetUp() override {
        registry_reset();
        state_globals_reset();
        bind_globals();
    }
    void TearDown() override { registry_reset(); }
    void decode() { decode_runtime_frame(name_key("runtime_frame"), -1, 0); }
};

uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

TEST_F(FrameDecodeTest, EveryLaneReachesItsField) {
    // Distinct values per lane so a swapped lane shows.
    for (int32_t i = 0; i < kI32Lanes; ++i) host_i32[i] = 1000 + i;
    // Steps of 1.25 from 0.5 are exact in f32, so neighbouring lanes never round to the same
    // value.
    for (int32_t i = 0; i < kF32Lanes; ++i) host_f32[i] = 0.5f + static_cast<float>(i) * 1.25f;
    // The fill would put a value above 1000 here, which clamps to 8. A count within range shows
    // that it is copied as it is.
    host_i32[kPointerCount] = 3;
    decode();

    const struct {
        int32_t got;
        int32_t lane;
    } copies[] = {
        {runtime_frame_time_ms, kTimeMs},
        {runtime_frame_time_us, kTimeUs},
        {runtime_frame_tick_index, kTickIndex},
        {runtime_frame_version, kVersion},
        {runtime_frame_flags, kFlags},
        {runtime_frame_tick_hz, kTickHz},
        {runtime_frame_dropped_pointer_count, kDroppedPointerCount},
        {runtime_frame_display_screen_width_px, kScreenWidthPx},
        {runtime_frame_display_screen_height_px, kScreenHeightPx},
        {runtime_frame_display_native_width_px, kNativeWidthPx},
        {runtime_frame_display_native_height_px, kNativeHeightPx},
        {runtime_frame_display_drawable_width_px, kDrawableWidthPx},
        {runtime_frame_display_drawable_height_px, kDrawableHeightPx},
        {runtime_frame_display_generation, kDisplayGeneration},
        {runtime_frame_display_density_generation, kDensityGeneration},
    };
    for (const auto& c : copies) EXPECT_EQ(c.got, 1000 + c.lane) << "lane " << c.lane;

    const struct {
        float got;
        int32_t lane;
    } floats[] = {
        {runtime_frame_display_content_scale, kContentScale},
        {runtime_frame_display_raster_scale, kRasterScale},
        {runtime_frame_display_logical_width, kLogicalWidth},
        {runtime_frame_display_logical_height, kLogicalHeight},
        {runtime_frame_display_safe_x, kSafeX},
        {runtime_frame_display_safe_y, kSafeY},
        {runtime_frame_display_safe_width, kSafeWidth},
        {runtime_frame_display_safe_height, kSafeHeight},
        {runtime_frame_display_available_width, kAvailableWidth},
        {runtime_frame_display_available_height, kAvailableHeight},
    };
    for (const auto& f : floats) EXPECT_EQ(bits(f.got), bits(host_f32[f.lane])) << "lane " << f.lane;

    // Booleans normalise to 1.
    EXPECT_EQ(runtime_frame_window_focused, 1);
    EXPECT_EQ(runtime_frame_window_minimized, 1);
    EXPECT_EQ(runtime_frame_quit_requested, 1);
    EXPECT_EQ(runtime_frame_display_resized, 1);
    EXPECT_EQ(runtime_frame_pointer_count, 3);

    // All eight pointer slots are checked although the count is 3: the decoder fills them
    // regardless of the count. Each pointer has six consecutive floats, so pointer 2 starts at
    // float lane 12.
    for (int32_t p = 0; p < 8; ++p) {
        EXPECT_EQ(runtime_frame_pointers_id[p], 1000 + pointer_i32(p, kPointerId));
        EXPECT_EQ(runtime_frame_pointers_is_down[p], 1);
        EXPECT_EQ(runtime_frame_pointers_went_down[p], 1);
        EXPECT_EQ(runtime_frame_pointers_went_up[p], 1);
        const float* lanes = &host_f32[6 * p];
        EXPECT_EQ(bits(runtime_frame_pointers_x_logical[p]), bits(lanes[0]));
        EXPECT_EQ(bits(runtime_frame_pointers_y_logical[p]), bits(lanes[1]));
        EXPECT_EQ(bits(runtime_frame_pointers_dx_logical[p]), bits(lanes[2]));
        EXPECT_EQ(bits(runtime_frame_pointers_dy_logical[p]), bits(lanes[3]));
        EXPECT_EQ(bits(runtime_frame_pointers_x_normalized[p]), bits(lanes[4]));
        EXPECT_EQ(bits(runtime_frame_pointers_y_normalized[p]), bits(lanes[5]));
    }
    // Key values are copied raw, not reduced to 0 or 1, from integer lane 32 onwards: key 41 comes
    // from lane 73 and reads 1073.
    for (int32_t k = 0; k < 512; ++k) ASSERT_EQ(runtime_frame_keys[k], 1032 + k) << "key " << k;
}

TEST_F(FrameDecodeTest, CountsClampAndFlagsNormalise) {
    const struct {
        int32_t lane_value;
        int32_t pointer_count;
        int32_t flag;
    } cases[] = {
        {9, 8, 1}, {2147483647, 8, 1}, {8, 8, 1}, {-1, 0, 1}, {0, 0, 0}, {5, 5, 1},
    };
    for (const auto& c : cases) {
        host_i32[kPointerCount] = c.lane_value;
        host_i32[kQuitRequested] = c.lane_value;
        host_i32[pointer_i32(2, kPointerWentUp)] = c.lane_value;
        host_i32[pointer_i32(2, kPointerId)] = c.lane_value;
        decode();
        EXPECT_EQ(runtime_frame_pointer_count, c.pointer_count) << c.lane_value;
        EXPECT_EQ(runtime_frame_quit_requested, c.flag) << c.lane_value;
        EXPECT_EQ(runtime_frame_pointers_went_up[2], c.flag) << c.lane_value;
        EXPECT_EQ(runtime_frame_pointers_id[2], c.lane_value);  // ids are copied as they are
    }
}

TEST_F(FrameDecodeTest, FieldsNeverKeepEarlierValues) {
    host_i32[kQuitRequested] = 1;
    host_i32[kKeysFirst + 41] = 1;
    host_f32[kSafeWidth] = 3.0f;
    decode();
    // Returning the lanes to zero and decoding again shows that zeros are written too. A decoder
    // that skipped them would leave a quit request or a held key stuck from the frame before.
    host_i32[kQuitRequested] = 0;
    host_i32[kKeysFirst + 41] = 0;
    host_f32[kSafeWidth] = 0.0f;
    decode();
    EXPECT_EQ(runtime_frame_quit_requested, 0);
    EXPECT_EQ(runtime_frame_keys[41], 0);
    EXPECT_EQ(bits(runtime_frame_display_safe_width), bits(0.0f));
}

TEST_F(FrameDecodeTest, DisplayReadyNeedsBothSizes) {
    const struct {
        int32_t w, h, ready;
    } cases[] = {{0, 0, 0}, {1920, 0, 0}, {0, 1080, 0}, {-5, 1080, 0}, {1920, 1080, 1}, {1, 1, 1}};
    for (const auto& c : cases) {
        host_i32[kScreenWidthPx] = c.w;
        host_i32[kScreenHeightPx] = c.h;
        decode();
        EXPECT_EQ(display_ready(), c.ready) << c.w << "x" << c.h;
    }
}

TEST_F(FrameDecodeTest, TwoRequestsInOneEntryLeaveTheSecond) {
    // There is one request slot. The second call replaces the flags, 4 and not 5, and writes its
    // size over the 1600 by 720 of the first, while the sequence still advances once per call,
    // from 7 to 9.
    host_req_seq = 7;
    EXPECT_EQ(host_request_window(1600, 720, name_key("Woldrun")), 1);
    EXPECT_EQ(host_req_seq, 8);
    EXPECT_EQ(host_req_flags, 1);
    EXPECT_EQ(host_request_logical_size(1024, 600), 0);
    EXPECT_EQ(host_req_seq, 9);
    EXPECT_EQ(host_req_flags, 4);
    EXPECT_EQ(host_req_window_w_px, 1024);
    EXPECT_EQ(host_req_window_h_px, 600);
    // Read through the registry by name, as the host does.
    EXPECT_EQ(registry_i32(name_key("host_req_seq")), 9);
    EXPECT_EQ(registry_i32(name_key("host_req_flags")), 4);
    // The sequence wraps rather than overflowing.
    host_req_seq = 2147483647;
    host_request_logical_size(1, 1);
    // The lowest int32 is written as a subtraction because 2147483648 does not fit in an int
    // before the minus sign is applied.
    EXPECT_EQ(host_req_seq, -2147483647 - 1);
}

}  // namespace
