#include "replay/json_budget.h"

#include <cstdlib>

struct ReplayJsonArena {
    ReplayJsonArena* next;  // the block before this one
    size_t size;            // usable bytes after the header
    size_t used;
};

namespace {

// cJSON's nodes hold pointers, ints and doubles: 8-byte alignment serves
// every allocation it makes.
constexpr size_t kAlign = 8;
constexpr size_t kHeader = (sizeof(ReplayJsonArena) + 15) / 16 * 16;
static_assert(alignof(cJSON) <= kAlign);
// Blocks double from the first size to the last, so a small file takes
// little and a large one few blocks; what a block leaves unused is not
// touched and so costs no resident memory.
constexpr size_t kFirstBlock = size_t{64} << 10;
constexpr size_t kLastBlock = size_t{64} << 20;

uint64_t g_cap = UINT64_MAX;

// The parse in progress (the hooks are installed only around it, so other
// users of cJSON keep the plain allocator).
struct Parse {
    ReplayJsonArena* top;  // the block being filled
    void* last;            // the latest allocation, while it is live
    size_t last_size;
    uint64_t held;
    uint64_t limit;
    bool exceeded;
    bool refused;          // malloc failed
};
Parse g_parse;

void* arena_malloc(size_t n) {
    Parse& p = g_parse;
    const size_t need = (n + kAlign - 1) / kAlign * kAlign;
    if (need < n || need > p.limit - p.held) {
        p.exceeded = true;
        return nullptr;
    }
    ReplayJsonArena* top = p.top;
    if (top == nullptr || top->size - top->used < need) {
        size_t size = top == nullptr ? kFirstBlock : (top->size < kLastBlock ? top->size * 2 : kLastBlock);
        if (size < need) size = need;
        auto* block = static_cast<ReplayJsonArena*>(malloc(kHeader + size));
        if (block == nullptr) {
            p.refused = true;
            return nullptr;
        }
        *block = ReplayJsonArena{top, size, 0};
        p.top = top = block;
    }
    void* out = reinterpret_cast<unsigned char*>(top) + kHeader + top->used;
    top->used += need;
    p.held += need;
    p.last = out;
    p.last_size = need;
    return out;
}

// cJSON frees two things while parsing: the text of each number, copied
// out and freed right after it is read (taken back here, as the latest
// allocation), and the partial tree of a failed parse, which goes with
// the whole arena.
void arena_free(void* ptr) {
    Parse& p = g_parse;
    if (ptr == nullptr || ptr != p.last) return;
    p.top->used -= p.last_size;
    p.held -= p.last_size;
    p.last = nullptr;
}

}  // namespace

uint64_t replay_json_bound(uint64_t length) {
    const uint64_t most = (UINT64_MAX - kReplayJsonBytesFixed) / kReplayJsonBytesPerTextByte;
    const uint64_t bound = length > most ? UINT64_MAX : length * kReplayJsonBytesPerTextByte + kReplayJsonBytesFixed;
    return bound < g_cap ? bound : g_cap;
}

ReplayJsonParse replay_json_parse(const char* text, size_t length) {
    ReplayJsonParse out{};
    out.bound = replay_json_bound(length);
    g_parse = Parse{nullptr, nullptr, 0, 0, out.bound, false, false};
    cJSON_Hooks hooks{arena_malloc, arena_free};
    cJSON_InitHooks(&hooks);
    out.root = cJSON_ParseWithLengthOpts(text, length, &out.end, 0);
    cJSON_InitHooks(nullptr);
    out.held = g_parse.held;
    if (out.root != nullptr && out.end != nullptr) {
        out.arena = g_parse.top;
    } else {
        out.root = nullptr;
        out.failure = g_parse.exceeded  ? ReplayJsonFailure::bound
                      : g_parse.refused ? ReplayJsonFailure::memory
                                        : ReplayJsonFailure::syntax;
        replay_json_release(g_parse.top);
    }
    g_parse = Parse{};
    return out;
}

void replay_json_release(ReplayJsonArena* arena) {
    while (arena != nullptr) {
        ReplayJsonArena* next = arena->next;
        free(arena);
        arena = next;
    }
}

uint64_t replay_json_set_budget(uint64_t bytes) {
    const uint64_t previous = g_cap;
    g_cap = bytes;
    return previous;
}
