#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "game/dudes/IDudeTask.h"

namespace Configs {
class DudesConfig;
}
namespace Engine {
class Animator;
class NavMeshAgent;
}  // namespace Engine

namespace CoreMechanic::Dudes {
class Dude;
namespace Animators {
class DudeAnimator;
}
}  // namespace CoreMechanic::Dudes

namespace CoreMechanic::Dudes::Tasks {

// Walks the dude to a point with its run animators going; ends near enough to it (DistanceToStop). The
// agent keeps going after the task ends: the dude stops it when its task ends.
class MoveToPointTask : public IDudeTask {
public:
    MoveToPointTask(const Configs::DudesConfig& dudesConfig, Dude& dude, glm::vec3 point, int priority);

    Engine::Task<> Execute(Engine::CancellationToken ct) override;

    static int RunTrigger();

private:
    Engine::NavMeshAgent& _agent;
    Engine::Animator& _animator;
    const std::vector<Animators::DudeAnimator*>& _runAnimators;  // the dude's, read while it lives
    const Configs::DudesConfig& _dudesConfig;
    glm::vec3 _point;
    int _priority;
    // Cancelled once the dude's object is gone: its run animators went with it.
    Engine::CancellationToken _dudeGone;
};

}  // namespace CoreMechanic::Dudes::Tasks
