// The game's preference folder and the one setting kept outside the
// progress slots. The slot keys themselves belong to save_slots.cpp.
#pragma once

#include "host/guest_api/name_key.h"

// The application id that names the game's preference folder.
constexpr NameKey kAppId = name_key("woldrun");
// The tutorial-tips setting, 1 or 0.
constexpr NameKey kGuidancePrefKey = name_key("guidance");
