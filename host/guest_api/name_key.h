// NameKey: the 32-bit FNV-1a hash that names every global, field and string
// constant the game registers with the host.
#pragma once

#include <cstdint>

using NameKey = uint32_t;

constexpr NameKey kNameKeyOffsetBasis = 2166136261u;
constexpr NameKey kNameKeyPrime = 16777619u;

// Continues a key over more text; continuing over "" changes nothing.
constexpr NameKey name_key_continue(NameKey key, const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        key ^= static_cast<uint8_t>(*p);
        key *= kNameKeyPrime;
    }
    return key;
}

constexpr NameKey name_key_continue_bytes(NameKey key, const uint8_t* bytes, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        key ^= bytes[i];
        key *= kNameKeyPrime;
    }
    return key;
}

constexpr NameKey name_key(const char* text) {
    return name_key_continue(kNameKeyOffsetBasis, text);
}

static_assert(name_key("") == 2166136261u);
static_assert(name_key("app.input.down") == 0xE365D688u);
static_assert(name_key("x") == 0xFD0C5087u);
