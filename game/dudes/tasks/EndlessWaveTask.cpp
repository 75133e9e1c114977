#include "game/dudes/tasks/EndlessWaveTask.h"

#include "effects/EffectConfig.h"
#include "effects/EffectPlayer.h"
#include "engine/core/Awaitables.h"
#include "engine/core/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "foundation/ExecuteAnyway.h"
#include "game/dudes/Dude.h"

namespace CoreMechanic::Dudes::Tasks {

namespace {
constexpr float MaxStartDelay = 0.4f;
constexpr glm::vec3 EffectAngles{-45.0f, 0.0f, 0.0f};
}  // namespace

EndlessWaveTask::EndlessWaveTask(const Configs::DudesConfig& dudesConfig, Dude& dude)
    : WaveTask(dudesConfig, dude),
      _effect(dude.TapEffect()),
      _dudeGone(dude.gameObject().GetCancellationTokenOnDestroy()) {}

Engine::Task<> EndlessWaveTask::Execute(Engine::CancellationToken ct) {
    // Several tutorial dudes start together: the delay keeps them from waving in step.
    co_await Engine::Delay(Engine::Random::Range(0.0f, MaxStartDelay), ct);
    Corvane::Core::Effects::EffectPlayer* player = _effect.PlayEffectInPos();
    if (player != nullptr) {
        player->transform().SetEulerAngles(EffectAngles);
    }
    // Through the reference, which stops the copy only while it is still ours: the registry may have handed
    // a finished copy to another waving dude.
    Tools::ExecuteAnyway stopEffect([this] {
        if (!_dudeGone.IsCancellationRequested()) {
            _effect.StopEffect();
        }
    });
    co_await WaveTask::Execute(ct);
}

Engine::Task<> EndlessWaveTask::WaitForCompletion(Engine::CancellationToken ct) {
    co_await Engine::WaitWhile([] { return true; }, ct);
}

}  // namespace CoreMechanic::Dudes::Tasks
