// Counts the heap allocations the benchmark binary makes, so that a
// benchmark can report how many of them one iteration costs.
//
// Outside the sanitizer builds every malloc, calloc, realloc and aligned
// allocation of the process is counted (the binary interposes the C
// allocator, which SDL's default allocator and operator new both reach).
// The sanitizers own the C allocator, so there only SDL's allocations (its
// memory functions wrapped) and operator new are counted.
#pragma once

#include <cstdint>

// Allocations made since the process started.
uint64_t bench_alloc_count();
