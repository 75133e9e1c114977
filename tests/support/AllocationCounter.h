#pragma once

// Replaces the global operator new/delete to count every heap allocation of the test executable.
// Include it in exactly one source file of an executable (the replacement is program-wide).
#include <cstdlib>
#include <new>
#include <vector>

inline long g_heapAllocations = 0;

void* operator new(std::size_t size) {
    ++g_heapAllocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// True when allocations really reach the counter (so a zero count means something).
inline bool AllocationCounterInstalled() {
    const long before = g_heapAllocations;
    auto* probe = new std::vector<int>(64, 1);
    const bool counted = g_heapAllocations > before && (*probe)[63] == 1;
    delete probe;
    return counted;
}
