#pragma once

#include "game/dudes/IDudeTask.h"

namespace Configs {
class DudesConfig;
}
namespace Engine {
class Animator;
}

namespace CoreMechanic::Dudes {
class Dude;
}

namespace CoreMechanic::Dudes::Tasks {

// One of the two dances, for a random time in AnimationTime.
class DanceTask : public IDudeTask {
public:
    DanceTask(const Configs::DudesConfig& dudesConfig, Dude& dude);

    Engine::Task<> Execute(Engine::CancellationToken ct) override;

    static int DanceTrigger();
    static int DanceIndex();

private:
    Engine::Animator& _animator;
    const Configs::DudesConfig& _dudesConfig;
};

}  // namespace CoreMechanic::Dudes::Tasks
