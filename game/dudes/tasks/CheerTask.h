#pragma once

#include <glm/vec3.hpp>

#include "game/dudes/IDudeTask.h"
#include "game/dudes/tasks/MoveToPointTask.h"

namespace Configs {
class DudesConfig;
}
namespace Engine {
class Animator;
class NavMeshAgent;
class Transform;
}  // namespace Engine

namespace CoreMechanic::Dudes {
class Dude;
}

namespace CoreMechanic::Dudes::Tasks {

// A finished painting: the dude stops where it is, turns to the player and cheers (the animator's "cheer"
// state) for its cheer time, then runs to `asidePoint`, off the picture, faster than it walks. Starts up to
// its cheer's delay late, so that a crowd does not hop in step.
class CheerTask : public IDudeTask {
public:
    CheerTask(const Configs::DudesConfig& dudesConfig, Dude& dude, glm::vec3 asidePoint, int priority);

    Engine::Task<> Execute(Engine::CancellationToken ct) override;

    static int CheerTrigger();

private:
    Dude& _dude;
    Engine::NavMeshAgent& _agent;
    Engine::Animator& _animator;
    const Configs::DudesConfig& _dudesConfig;
    MoveToPointTask _run;
};

}  // namespace CoreMechanic::Dudes::Tasks
