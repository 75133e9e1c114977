#pragma once

// Replaces the global operator new/delete to count every heap allocation of the test executable.
// Include it in exactly one source file of an executable (the replacement is program-wide).
#include <cstdlib>
#include <new>
#include <vector>

inline long g_heapAllocations = 0;

// None of them inlined under GCC: at -O3 it would otherwise see std::malloc's pointer reach operator delete
// (or operator new's reach std::free) at a call site and warn of a mismatch, which it is not. Clang keeps
// them as they were (it may drop a new and delete pair it sees through, and the probe below needs it).
#if defined(__GNUC__) && !defined(__clang__)
#define PD_COUNTED_ALLOCATION [[gnu::noinline]]
#else
#define PD_COUNTED_ALLOCATION
#endif
PD_COUNTED_ALLOCATION void* operator new(std::size_t size) {
    ++g_heapAllocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
// Every other plain form too: one left to the runtime (std::stable_sort's nothrow buffer, say) would hand
// memory from its own allocator to the std::free below, which AddressSanitizer reports as a mismatch.
PD_COUNTED_ALLOCATION void* operator new[](std::size_t size) { return ::operator new(size); }
PD_COUNTED_ALLOCATION void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++g_heapAllocations;
    return std::malloc(size == 0 ? 1 : size);
}
PD_COUNTED_ALLOCATION void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
PD_COUNTED_ALLOCATION void operator delete(void* p) noexcept { std::free(p); }
PD_COUNTED_ALLOCATION void operator delete(void* p, std::size_t) noexcept { std::free(p); }
PD_COUNTED_ALLOCATION void operator delete[](void* p) noexcept { std::free(p); }
PD_COUNTED_ALLOCATION void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
PD_COUNTED_ALLOCATION void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
PD_COUNTED_ALLOCATION void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

// True when allocations really reach the counter (so a zero count means something).
inline bool AllocationCounterInstalled() {
    const long before = g_heapAllocations;
    auto* probe = new std::vector<int>(64, 1);
    const bool counted = g_heapAllocations > before && (*probe)[63] == 1;
    delete probe;
    return counted;
}
