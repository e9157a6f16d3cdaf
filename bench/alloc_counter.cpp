/*
 * Keeps one process-wide tally of allocation calls, which a benchmark reads before and after its
 * work to get a difference. Each counted entry point bumps the tally and then forwards to the real
 * allocator. Frees pass through uncounted, so the number never falls. The preprocessor picks one
 * of two sets of hooks; both share the same counter.
 */
#include "bench/alloc_counter.h"

#include <SDL3/SDL_stdinc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Constant-initialized, so allocations made during other static initializers are counted too.
std::atomic<uint64_t> g_allocs{0};

// Relaxed order is enough: the tally orders no other memory.
void count_one() { g_allocs.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

uint64_t bench_alloc_count() { return g_allocs.load(std::memory_order_relaxed); }

#if defined(__SANITIZE_ADDRESS__)

namespace {

SDL_malloc_func g_sdl_malloc = nullptr;
SDL_calloc_func g_sdl_calloc = nullptr;
SDL_realloc_func g_sdl_realloc = nullptr;
SDL_free_func g_sdl_free = nullptr;

void* counted_malloc(size_t n) {
    count_one();
    return g_sdl_malloc(n);
}
void* counted_calloc(size_t n, size_t size) {
    count_one();
    return g_sdl_calloc(n, size);
}
void* counted_realloc(void* p, size_t n) {
    count_one();
    return g_sdl_realloc(p, n);
}

// Installed before main: SDL's own functions stay underneath, so memory
// taken before the wrap is still given back to the allocator it came from.
[[maybe_unused]] const bool g_sdl_wrapped = [] {
    // The originals must be fetched before the wrappers go in, since those call through these
    // pointers.
    SDL_GetOriginalMemoryFunctions(&g_sdl_malloc, &g_sdl_calloc, &g_sdl_realloc, &g_sdl_free);
    return SDL_SetMemoryFunctions(counted_malloc, counted_calloc, counted_realloc, g_sdl_free);
}();

}  // namespace

void* operator new(size_t n) {
    count_one();
    // malloc(0) may return null, which would look like exhaustion here, so zero bytes become one.
    if (void* const p = malloc(n != 0 ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }

#else

// glibc's own entry points, under the names it exports for interposers.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
    count_one();
    // Calling malloc here would re-enter this function forever.
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    count_one();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    count_one();
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
void* memalign(size_t align, size_t n) {
    count_one();
    return __libc_memalign(align, n);
}
// Counted once, inside memalign.
void* aligned_alloc(size_t align, size_t n) { return memalign(align, n); }
int posix_memalign(void** out, size_t align, size_t n) {
    void* const p = memalign(align, n);
    // The error is returned and *out stays untouched.
    if (p == nullptr) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}

#endif
