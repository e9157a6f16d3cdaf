// The four entries through which the host enters the game module, in slot
// order. This is the only game-side declaration the host may include.
#pragma once

#include <cstdint>

struct EntryTable {
    void (*bind)();       // registers every global and string constant
    int32_t (*main)();    // 0 go on; anything else asks the host to stop
    int32_t (*tick)();    // as main
    int32_t (*render)();  // as main
};

// Defined by the game module.
EntryTable guest_entry_table();
