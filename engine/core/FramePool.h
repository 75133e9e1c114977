#pragma once

#include <cstddef>
#include <cstdint>

namespace Engine {

// Free-list allocator for coroutine frames. Frames are rounded up to 64-byte classes; a freed frame goes
// back to its class's list and serves the next coroutine of that size, so a warm game starts coroutines
// without touching the heap. Main thread only. Frames above the largest class use the heap directly.
class FramePool {
public:
    static void* Allocate(std::size_t size);
    static void Free(void* pointer, std::size_t size) noexcept;

    struct Stats {
        uint64_t heapBlocks = 0;  // blocks taken from the heap so far (pool growth and oversized frames)
        uint64_t allocations = 0;
        uint64_t live = 0;
    };
    static Stats GetStats();

    static constexpr std::size_t Granularity = 64;
    static constexpr std::size_t LargestPooled = 4096;
};

}  // namespace Engine
