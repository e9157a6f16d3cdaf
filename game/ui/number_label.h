// Numbers drawn as text: assembled in the scratch text `ascii`, copied into
// `text` and drawn in the body font. The game's texts are registered
// constants; a number is the one text it has to build at run time.
#pragma once

#include <cstdint>

#include "host/guest_api/name_key.h"

// The scratch texts numbers are assembled in.
constexpr NameKey kAsciiText = name_key("ascii");
constexpr NameKey kScratchText = name_key("text");
constexpr int32_t kScratchTextCapacity = 192;
// The empty string constant: an empty prefix or suffix.
constexpr NameKey kEmptyText = name_key("");

// prefix, the value in decimal and suffix, assembled in `ascii`, copied into
// `text` and drawn as body text. Both scratch texts stop at their capacity.
void draw_number_label(NameKey prefix, int32_t value, NameKey suffix, float x, float y, float r,
                       float g, float b);
