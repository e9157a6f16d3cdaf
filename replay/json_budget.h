// Parsing a replay file with a bound on what the parse may allocate. cJSON
// keeps many times a file's size in memory (a node per value, a copy of
// every key), so a file within the size limit could still exhaust memory;
// the parse fails instead once its allocations pass the budget.
#pragma once

#include <cjson/cJSON.h>

#include <cstddef>
#include <cstdint>

constexpr uint64_t kReplayJsonBudgetBytes = uint64_t{1} << 30;

// cJSON_ParseWithLengthOpts of text (length bytes, no NUL required) under
// the budget; *exceeded tells whether a failure came from the budget.
cJSON* replay_json_parse(const char* text, size_t length, const char** end, bool* exceeded);

// Deletes a tree that replay_json_parse returned.
void replay_json_delete(cJSON* root);

// Sets the budget of later parses and returns the previous one (tests use
// a small one).
uint64_t replay_json_set_budget(uint64_t bytes);
