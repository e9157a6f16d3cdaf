// Saved progress is read back from a file anyone can edit: any bytes in a
// slot buffer must decode without fault, and whatever decodes as valid
// must encode back to exactly the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/saving/progress.h"
#include "game/saving/save_slots.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/text.h"
#include "host/guest_api/entry_table.h"
#include "host/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool bound = [] {
        state_globals_reset();
        guest_entry_table().bind();
        return true;
    }();
    (void)bound;
    const NameKey in = name_key("progress_slot_a_payload");
    const NameKey out = name_key("progress_slot_b_payload");
    const int32_t n = size > 160 ? 160 : static_cast<int32_t>(size);
    for (int32_t i = 0; i < n; ++i) registry_set_int_at(in, 0, i, data[i]);
    text_set_length(in, n);
    if (!decode_progress_payload(in)) return 0;
    if (!encode_progress_payload(out) || text_length(out) != n) abort();
    for (int32_t i = 0; i < n; ++i) {
        if (text_byte_at(out, i) != data[i]) abort();
    }
    return 0;
}
