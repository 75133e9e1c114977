#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

#include "game/dudes/IDudeTask.h"

namespace CoreMechanic::Dudes {

// Several tasks run one after another as one task. The queue is walked, not consumed: the chain keeps its
// tasks alive for as long as it lives.
class TaskChain : public IDudeTask {
public:
    explicit TaskChain(std::deque<std::unique_ptr<IDudeTask>> tasks);
    // A short chain given at every turn (a patrol's three steps): held in the chain itself, no list made.
    template <std::size_t N>
    explicit TaskChain(std::array<std::unique_ptr<IDudeTask>, N> tasks) {
        for (auto& task : tasks) {
            Add(std::move(task));
        }
    }

    // Each task gets the chain's own token; a cancellation or failure ends the chain at once.
    Engine::Task<> Execute(Engine::CancellationToken ct) override;

private:
    static constexpr std::size_t InlineTasks = 4;
    void Add(std::unique_ptr<IDudeTask> task);
    IDudeTask& At(std::size_t index) const;

    std::array<std::unique_ptr<IDudeTask>, InlineTasks> _inline;
    std::vector<std::unique_ptr<IDudeTask>> _more;  // past the first few, in order
    std::size_t _count = 0;
};

}  // namespace CoreMechanic::Dudes
