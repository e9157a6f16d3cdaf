// The four entries through which the host enters the game module, in slot
// order, and the game's state snapshot that the table hands over with them.
// This is the only game-side declaration the host may include.
#pragma once

#include <cstdint>

struct EntryTable {
    void (*bind)();       // registers every global and string constant
    int32_t (*main)();    // 0 go on; anything else asks the host to stop
    int32_t (*tick)();    // as main
    int32_t (*render)();  // as main
    // The state snapshot's size, write and restore: the functions the
    // executable also exports by name, handed over here so that the host
    // reaches them without naming them. Empty in a table that plays no
    // replay; a replay then finds its snapshot operations missing.
    int32_t (*snapshot_size)();
    int32_t (*snapshot_write)(uint8_t* buffer, int32_t length);
    int32_t (*snapshot_restore)(const uint8_t* buffer, int32_t length);
};

// Defined by the game module. The host library never calls it: the
// executable's main (or a tool or test that runs the game itself) takes the
// table and hands it to the host.
EntryTable guest_entry_table();
