// Loading a replay file into the process's one replay context, and letting
// it go.
#pragma once

#include <cstdint>

#include "replay/identity.h"
#include "replay/replay_types.h"
#include "replay/state_descriptor.h"

// An empty context, ready for a load.
void replay_init(ReplayContext* context);
// Parses and checks the length bytes of data against the build's identity
// and descriptor (both copied), keeping the parsed file for the run. 0 on
// success; a replay status code otherwise, with the receipt saying why.
int32_t replay_load(ReplayContext* context, const uint8_t* data, uint64_t length,
                    const ReplayIdentity* identity, const StateDescriptor* descriptor);
// Frees what a load holds and empties the context.
void replay_destroy(ReplayContext* context);
