#pragma once

#include <deque>
#include <memory>

#include "game/dudes/IDudeTask.h"

namespace CoreMechanic::Dudes {

// Several tasks run one after another as one task. The queue is walked, not consumed: the chain keeps its
// tasks alive for as long as it lives.
class TaskChain : public IDudeTask {
public:
    explicit TaskChain(std::deque<std::unique_ptr<IDudeTask>> tasks);

    // Each task gets the chain's own token; a cancellation or failure ends the chain at once.
    Engine::Task<> Execute(Engine::CancellationToken ct) override;

private:
    std::deque<std::unique_ptr<IDudeTask>> _tasks;
};

}  // namespace CoreMechanic::Dudes
