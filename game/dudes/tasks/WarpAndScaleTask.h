#pragma once

#include "game/dudes/tasks/WarpTask.h"

namespace CoreMechanic::Dudes::Tasks {

// The warp, with the dude popping in from nothing. The pop-in plays on after the task has completed.
class WarpAndScaleTask : public WarpTask {
public:
    using WarpTask::WarpTask;

    Engine::Task<> Execute(Engine::CancellationToken ct) override;
};

}  // namespace CoreMechanic::Dudes::Tasks
