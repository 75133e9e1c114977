/*
 * Awaits the queued tasks in order inside one coroutine, which reads the chain's own queue while
 * it runs.
 */
#include "game/dudes/TaskChain.h"

#include <utility>

namespace CoreMechanic::Dudes {

TaskChain::TaskChain(std::deque<std::unique_ptr<IDudeTask>> tasks) : _tasks(std::move(tasks)) {}

Engine::Task<> TaskChain::Execute(Engine::CancellationToken ct) {
    for (const auto& task : _tasks) {
        co_await task->Execute(ct);
    }
}

}  // namespace CoreMechanic::Dudes
