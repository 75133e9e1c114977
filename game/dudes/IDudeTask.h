#pragma once

#include <cstddef>

#include "engine/core/Cancellation.h"
#include "engine/core/FramePool.h"
#include "engine/core/Task.h"

namespace CoreMechanic::Dudes {

// One thing a dude does. It ends by itself or through its token (with OperationCanceledException).
class IDudeTask {
public:
    virtual ~IDudeTask() = default;

    virtual Engine::Task<> Execute(Engine::CancellationToken ct) = 0;

    // Tasks are made at every turn of every dude: their memory comes from the free lists the coroutine
    // frames use, so that a warm game gives tasks without touching the heap.
    static void* operator new(std::size_t size) { return Engine::FramePool::Allocate(size); }
    static void operator delete(void* pointer, std::size_t size) noexcept { Engine::FramePool::Free(pointer, size); }
};

}  // namespace CoreMechanic::Dudes
