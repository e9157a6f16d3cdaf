/*
 * Builds a number with its prefix and suffix in one scratch text, then draws a copy.
 */
#include "game/ui/number_label.h"

#include "game/ui/fonts.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/text.h"

// Both buffers must match the capacity used for the copy below.
static_assert(kv_capacity::ascii == kScratchTextCapacity && kv_capacity::text_buf == kScratchTextCapacity);

void draw_number_label(NameKey prefix, int32_t value, NameKey suffix, float x, float y, float r,
                       float g, float b) {
    text_clear(kAsciiText);
    text_append(kAsciiText, prefix);
    text_append_int(kAsciiText, value);
    text_append(kAsciiText, suffix);
    text_copy(kScratchText, kAsciiText, kScratchTextCapacity);
    draw_body_text(kScratchText, x, y, r, g, b);
}
