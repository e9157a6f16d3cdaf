#include "replay/json_budget.h"

#include <cstdlib>

namespace {

// Each block carries its size in front, so a free can give it back to the
// count. The hooks are installed only around a parse and a delete of a
// replay's tree, so other users of cJSON keep the plain allocator.
constexpr size_t kHeader = 16;

uint64_t g_budget = kReplayJsonBudgetBytes;
uint64_t g_in_use;   // bytes held by cJSON's live blocks
uint64_t g_limit = UINT64_MAX;  // in-use bound; only a parse sets it
bool g_exceeded;

void* budget_malloc(size_t n) {
    if (n > g_limit || g_in_use > g_limit - n) {
        g_exceeded = true;
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(malloc(n + kHeader));
    if (block == nullptr) return nullptr;
    *reinterpret_cast<size_t*>(block) = n;
    g_in_use += n;
    return block + kHeader;
}

void budget_free(void* p) {
    if (p == nullptr) return;
    unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
    g_in_use -= *reinterpret_cast<size_t*>(block);
    free(block);
}

}  // namespace

cJSON* replay_json_parse(const char* text, size_t length, const char** end, bool* exceeded) {
    cJSON_Hooks hooks{budget_malloc, budget_free};
    cJSON_InitHooks(&hooks);
    g_limit = g_in_use + g_budget;
    g_exceeded = false;
    cJSON* root = cJSON_ParseWithLengthOpts(text, length, end, 0);
    g_limit = UINT64_MAX;
    cJSON_InitHooks(nullptr);
    *exceeded = g_exceeded;
    return root;
}

void replay_json_delete(cJSON* root) {
    if (root == nullptr) return;
    cJSON_Hooks hooks{budget_malloc, budget_free};
    cJSON_InitHooks(&hooks);
    cJSON_Delete(root);
    cJSON_InitHooks(nullptr);
}

uint64_t replay_json_set_budget(uint64_t bytes) {
    const uint64_t previous = g_budget;
    g_budget = bytes;
    return previous;
}
