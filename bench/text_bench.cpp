// The game's text helpers reach every byte by name; the screens assemble
// their number labels with them every frame.
#include <benchmark/benchmark.h>

#include "guest_runtime/state_globals.h"
#include "guest_runtime/text.h"
#include "host/guest_api/entry_table.h"
#include "host/registry.h"

namespace {

void bind_everything() {
    registry_reset();
    state_globals_reset();
    guest_entry_table().bind();
}

// One label as the screens build it: prefix, number, suffix into the ASCII
// buffer, then copied into the scratch text.
void BM_AssembleNumberLabel(benchmark::State& state) {
    bind_everything();
    const NameKey ascii = name_key("ascii");
    const NameKey text = name_key("text");
    const NameKey prefix = name_key("COURSE ");
    const NameKey suffix = name_key(" OF 30");
    register_string(prefix, "COURSE ");
    register_string(suffix, " OF 30");
    for (auto _ : state) {
        text_clear(ascii);
        text_append(ascii, prefix);
        text_append_int(ascii, 17);
        text_append(ascii, suffix);
        benchmark::DoNotOptimize(text_copy(text, ascii, 192));
    }
    registry_reset();
}
BENCHMARK(BM_AssembleNumberLabel);

// Random access, as the save slots decode their payload.
void BM_TextByteAt(benchmark::State& state) {
    bind_everything();
    const NameKey text = name_key("text");
    int32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(text_byte_at(text, i));
        i = (i + 1) & 127;
    }
    registry_reset();
}
BENCHMARK(BM_TextByteAt);

}  // namespace
