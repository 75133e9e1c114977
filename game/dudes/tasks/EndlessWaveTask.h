#pragma once

#include "game/dudes/tasks/WaveTask.h"

namespace Corvane::Core::Effects {
class EffectConfig;
}

namespace CoreMechanic::Dudes::Tasks {

// The tutorial's wave: the tap effect plays above the dude and the wave lasts until the token is cancelled.
class EndlessWaveTask : public WaveTask {
public:
    EndlessWaveTask(const Configs::DudesConfig& dudesConfig, Dude& dude);

    Engine::Task<> Execute(Engine::CancellationToken ct) override;

protected:
    // Never ends by itself: only through the token, with a cancellation.
    Engine::Task<> WaitForCompletion(Engine::CancellationToken ct) override;

private:
    Corvane::Core::Effects::EffectConfig& _effect;
    // Cancelled once the dude's object is gone, and its effect reference with it.
    Engine::CancellationToken _dudeGone;
};

}  // namespace CoreMechanic::Dudes::Tasks
