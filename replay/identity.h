// The build's replay identity: what a recording must have been made against
// to be verified by this build. Its field names are the keys of a replay
// file's identity.compatibility object.
#pragma once

#include "replay/identity_record.h"

// The build's identity (constant after its first call; main thread).
const ReplayIdentity* replay_identity();
