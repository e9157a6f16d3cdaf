// Parsing a replay file with a bound on what the parse may allocate, in
// memory of its own. cJSON keeps many times a file's size in memory (a
// 64-byte node per value, a copy of every key and string), so the bound
// grows with the file: every file the format admits fits below it, while a
// file of many tiny values or deep nesting, which needs far more per byte
// than any replay, fails once it passes it. The tree lives in an arena of
// large blocks, released whole: no allocator overhead per node, and no
// walk of the tree's nodes to free it.
#pragma once

#include <cjson/cJSON.h>

#include <cstddef>
#include <cstdint>

// What a parse may hold per byte of text, and in all for the parts of a
// file that may be denser but are bounded in count. The densest content a
// replay may repeat is an input change such as {"slot":0,"bits":1}: 19
// bytes holding three nodes and two keys, 208 bytes in the arena (10.95 per
// byte); the two initial_input arrays (at most 4,096 numbers each, 64 bytes
// for as little as one digit and a comma) add under 0.5 MiB.
constexpr uint64_t kReplayJsonBytesPerTextByte = 12;
constexpr uint64_t kReplayJsonBytesFixed = uint64_t{1} << 20;

struct ReplayJsonArena;

enum class ReplayJsonFailure : int32_t {
    none = 0,
    syntax,  // cJSON refused the text
    bound,   // the parse needed more than its bound
    memory,  // the machine refused an allocation below the bound
};

struct ReplayJsonParse {
    cJSON* root;              // the tree, or null
    ReplayJsonArena* arena;   // the memory the tree lives in (owned by the caller; null on failure)
    const char* end;          // the end of the parsed value in the text
    ReplayJsonFailure failure;
    uint64_t bound;           // the bound this parse ran under
    uint64_t held;            // bytes the parse allocated
};

// The bound of a parse of length bytes of text.
uint64_t replay_json_bound(uint64_t length);

// cJSON_ParseWithLengthOpts of text (length bytes, no NUL required) under
// the bound for its length.
ReplayJsonParse replay_json_parse(const char* text, size_t length);

// Frees an arena and with it the tree it holds (null does nothing).
void replay_json_release(ReplayJsonArena* arena);

// Caps the bound of later parses below the one for their length and
// returns the previous cap (tests use a small one; UINT64_MAX is none).
uint64_t replay_json_set_budget(uint64_t bytes);
