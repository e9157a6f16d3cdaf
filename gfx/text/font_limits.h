// How many fonts are loaded at once and how long a font's path may be: the
// font slots and the table of font files they share are both sized by
// them, the table below the slots.
#pragma once

#include <cstdint>

constexpr int32_t kFontSlots = 32;
constexpr int32_t kFontPathMax = 1024;
