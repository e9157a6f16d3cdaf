// Process start-up, the run and the exit report.
#pragma once

#include <cstdint>

#include "host/guest_api/entry_table.h"

// Resolves and reads the replay source. 1 with data set: a replay was read
// (the caller frees it); 1 without data: no replay was asked for; 0: failure
// with *message set to the text to report.
int32_t load_packaged_replay(int argc, char** argv, uint8_t** data, uint64_t* length,
                             const char** message);

// Sets KAVRIN_ASSET_ROOT to the "app" folder under SDL's base path, or "."
// when it does not exist. 1 on success.
int32_t configure_asset_root();

// The whole run of the game whose entry table the process entry hands over;
// the table is kept here for the run (the replay's snapshot operations point
// into it).
int32_t host_main(int argc, char** argv, EntryTable entries);
