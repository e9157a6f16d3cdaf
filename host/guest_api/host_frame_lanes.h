// The lane map of the host frame: which lane of host_i32 and host_f32
// carries what. The live writer, the replay feed and the game's decoder all
// read these names. Lanes not named here are always 0.
#pragma once

#include <cstdint>

namespace host_lane {

constexpr int32_t kI32Lanes = 768;
constexpr int32_t kF32Lanes = 64;

constexpr int32_t kSchemaVersion = 4;

// host_i32
constexpr int32_t kTimeMs = 0;
constexpr int32_t kPointerCount = 7;
constexpr int32_t kDroppedPointerCount = 8;
constexpr int32_t kQuitRequested = 9;
constexpr int32_t kTickIndex = 10;
constexpr int32_t kDisplayResized = 11;
constexpr int32_t kScreenWidthPx = 12;
constexpr int32_t kScreenHeightPx = 13;
constexpr int32_t kVersion = 14;
constexpr int32_t kFlags = 15;
constexpr int32_t kTickHz = 16;
constexpr int32_t kWindowFocused = 17;
constexpr int32_t kWindowMinimized = 18;
constexpr int32_t kTimeUs = 19;
constexpr int32_t kNativeWidthPx = 22;
constexpr int32_t kNativeHeightPx = 23;
constexpr int32_t kDrawableWidthPx = 24;
constexpr int32_t kDrawableHeightPx = 25;
constexpr int32_t kDisplayGeneration = 30;
constexpr int32_t kDensityGeneration = 31;
constexpr int32_t kKeysFirst = 32;      // + SDL scancode
constexpr int32_t kKeyCount = 512;
constexpr int32_t kPointersFirst = 544;  // + 4 x pointer index + field
constexpr int32_t kPointerStride = 4;
constexpr int32_t kPointerId = 0;
constexpr int32_t kPointerIsDown = 1;
constexpr int32_t kPointerWentDown = 2;
constexpr int32_t kPointerWentUp = 3;
constexpr int32_t kPointerCapacity = 8;

// Bits of kFlags.
constexpr int32_t kFlagQuit = 1;
constexpr int32_t kFlagFocused = 2;      // only while a window exists
constexpr int32_t kFlagMinimized = 4;    // only while a window exists
constexpr int32_t kFlagResized = 8;

constexpr int32_t pointer_i32(int32_t p, int32_t field) { return kPointersFirst + kPointerStride * p + field; }

// host_f32
constexpr int32_t kPointerF32Stride = 6;  // pointer p at 6p
constexpr int32_t kPointerXLogical = 0;
constexpr int32_t kPointerYLogical = 1;
constexpr int32_t kPointerDxLogical = 2;
constexpr int32_t kPointerDyLogical = 3;
constexpr int32_t kPointerXNormalized = 4;
constexpr int32_t kPointerYNormalized = 5;
constexpr int32_t kContentScale = 48;
constexpr int32_t kRasterScale = 49;
constexpr int32_t kLogicalWidth = 50;
constexpr int32_t kLogicalHeight = 51;
constexpr int32_t kSafeX = 52;
constexpr int32_t kSafeY = 53;
constexpr int32_t kSafeWidth = 54;
constexpr int32_t kSafeHeight = 55;
constexpr int32_t kAvailableWidth = 56;
constexpr int32_t kAvailableHeight = 57;

constexpr int32_t pointer_f32(int32_t p, int32_t field) { return kPointerF32Stride * p + field; }

// The blocks follow one another and fit their arrays.
static_assert(kKeysFirst > kDensityGeneration);
static_assert(kPointersFirst == kKeysFirst + kKeyCount);
static_assert(pointer_i32(kPointerCapacity, 0) <= kI32Lanes);
static_assert(pointer_f32(kPointerCapacity, 0) <= kContentScale);
static_assert(kAvailableHeight < kF32Lanes);

}  // namespace host_lane
