#include "engine/core/FramePool.h"

#include <new>

// Under AddressSanitizer every frame goes straight to the heap, so ASan sees each frame's own lifetime
// (use after destroy, leaks of suspended frames) instead of a recycled block.
#if defined(__SANITIZE_ADDRESS__)
#define PD_FRAME_POOL_ENABLED 0
#else
#define PD_FRAME_POOL_ENABLED 1
#endif

namespace Engine {

namespace {

struct FreeBlock {
    FreeBlock* next;
};

constexpr std::size_t ClassCount = FramePool::LargestPooled / FramePool::Granularity;
constexpr std::size_t BlocksPerChunk = 16;

struct PoolState {
    FreeBlock* freeLists[ClassCount] = {};
    FramePool::Stats stats;
};

// Leaked on purpose: frames may still be freed during static destruction at exit.
PoolState& State() {
    static PoolState* state = new PoolState();
    return *state;
}

std::size_t ClassOf(std::size_t size) { return (size + FramePool::Granularity - 1) / FramePool::Granularity - 1; }

}  // namespace

void* FramePool::Allocate(std::size_t size) {
    PoolState& s = State();
    ++s.stats.allocations;
    ++s.stats.live;
    if (!PD_FRAME_POOL_ENABLED || size == 0 || size > LargestPooled) {
        ++s.stats.heapBlocks;
        return ::operator new(size == 0 ? 1 : size);
    }
    const std::size_t cls = ClassOf(size);
    if (s.freeLists[cls] == nullptr) {
        // Grow this class by one chunk, carved into blocks.
        const std::size_t blockSize = (cls + 1) * Granularity;
        auto* chunk = static_cast<unsigned char*>(::operator new(blockSize * BlocksPerChunk));
        ++s.stats.heapBlocks;
        for (std::size_t i = 0; i < BlocksPerChunk; ++i) {
            auto* block = reinterpret_cast<FreeBlock*>(chunk + i * blockSize);
            block->next = s.freeLists[cls];
            s.freeLists[cls] = block;
        }
    }
    FreeBlock* block = s.freeLists[cls];
    s.freeLists[cls] = block->next;
    return block;
}

void FramePool::Free(void* pointer, std::size_t size) noexcept {
    if (pointer == nullptr) {
        return;
    }
    PoolState& s = State();
    --s.stats.live;
    if (!PD_FRAME_POOL_ENABLED || size == 0 || size > LargestPooled) {
        ::operator delete(pointer);
        return;
    }
    auto* block = static_cast<FreeBlock*>(pointer);
    const std::size_t cls = ClassOf(size);
    block->next = s.freeLists[cls];
    s.freeLists[cls] = block;
}

FramePool::Stats FramePool::GetStats() { return State().stats; }

}  // namespace Engine
