/*
 * Stores tasks in order, the first four in the fixed array and later ones in the vector, and
 * awaits them one by one; index 5 is therefore _more[1].
 */
#include "game/dudes/TaskChain.h"

#include <utility>

namespace CoreMechanic::Dudes {

TaskChain::TaskChain(std::deque<std::unique_ptr<IDudeTask>> tasks) {
    for (auto& task : tasks) {
        Add(std::move(task));
    }
}

void TaskChain::Add(std::unique_ptr<IDudeTask> task) {
    if (_count < InlineTasks) {
        _inline[_count] = std::move(task);
    } else {
        _more.push_back(std::move(task));
    }
    ++_count;
}

// No bounds check here: the index must be below _count.
IDudeTask& TaskChain::At(std::size_t index) const {
    return index < InlineTasks ? *_inline[index] : *_more[index - InlineTasks];
}

Engine::Task<> TaskChain::Execute(Engine::CancellationToken ct) {
    for (std::size_t i = 0; i < _count; ++i) {
        co_await At(i).Execute(ct);
    }
}

}  // namespace CoreMechanic::Dudes
