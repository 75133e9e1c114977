#pragma once

#include <string>
#include <vector>

#include "engine/core/Task.h"
#include "game/dudes/animators/DudeAnimator.h"

namespace Engine {
class MeshRenderer;
class Transform;
}  // namespace Engine

namespace Corvane::Core::Effects {
class EffectManager;
}

namespace CoreMechanic::Dudes::Animators {

// Leaves footprints in the dude's colour, one every stepTime seconds, alternating feet.
class DudeFootsteps : public DudeAnimator {
public:
    // Foot anchors; the first two are used.
    std::vector<Engine::Transform*> feats;
    Engine::MeshRenderer* dudeRenderer = nullptr;
    // Its yaw turns the footprints.
    Engine::Transform* root = nullptr;
    std::string effect;
    float stepTime = 0.0f;

    void Construct(Corvane::Core::Effects::EffectManager& effectManager);
    void Inject(Engine::Container& container) override;

    void BeginAnimate(Engine::CancellationToken ct) override;
    void EndAnimate() override;

private:
    Engine::Task<> FootstepRun(Engine::CancellationToken ct);
    // False when the effect is not a particle effect: the footprints stop.
    bool Step();

    Corvane::Core::Effects::EffectManager* _effectManager = nullptr;
    double _nextStep = 0.0;
    int _foot = 0;
};

}  // namespace CoreMechanic::Dudes::Animators
