// The command writer places every text of a frame with guest_copy_text, so
// its cost per byte matters once a screen is full of labels.
#include <benchmark/benchmark.h>

#include "guest_runtime/state_globals.h"
#include "host/guest_api/entry_table.h"
#include "host/guest_services.h"
#include "host/registry.h"

namespace {

// A 22-byte constant into the command buffer's text bytes, with the whole
// inventory bound (the lookups walk the full array table).
void BM_CopyConstantIntoCommandText(benchmark::State& state) {
    registry_reset();
    state_globals_reset();
    guest_entry_table().bind();
    const NameKey dst = name_key("gfx_cmd_u8");
    const NameKey src = name_key("ESC RESUME   R RESTART");
    for (auto _ : state) guest_copy_text(dst, 1000, src, 0, 22);
    state.SetBytesProcessed(state.iterations() * 22);
    registry_reset();
}
BENCHMARK(BM_CopyConstantIntoCommandText);

// A 192-byte scratch text copied out of its buffer (the array path, which
// reads everything before it writes).
void BM_CopyBufferIntoCommandText(benchmark::State& state) {
    registry_reset();
    state_globals_reset();
    guest_entry_table().bind();
    const NameKey dst = name_key("gfx_cmd_u8");
    const NameKey src = name_key("text");
    for (auto _ : state) guest_copy_text(dst, 2000, src, 0, 192);
    state.SetBytesProcessed(state.iterations() * 192);
    registry_reset();
}
BENCHMARK(BM_CopyBufferIntoCommandText);

}  // namespace
