#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Task.h"
#include "engine/math/AnimationCurve.h"
#include "engine/tween/Tween.h"
#include "game/dudes/animators/DudeAnimator.h"

namespace Engine {
class MeshRenderer;
}

namespace CoreMechanic::Dudes::Animators {

// The dude shrinks to nothing while its body squashes (blend shape 0 grows to 100).
class DeathAnimator : public DudeAnimator {
public:
    Engine::MeshRenderer* dudeRenderer = nullptr;
    float animationTime = 0.0f;
    // Eases the shrink: progress 0..1 in, eased progress out.
    Engine::AnimationCurve curve = Engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);

    void BeginAnimate(Engine::CancellationToken ct) override;
    // Restores scale and blend shape, whatever the run got to.
    void EndAnimate() override;

protected:
    void Awake() override;

private:
    Engine::Task<> DeathRun(Engine::CancellationToken ct);
    void SetWeight(float weight);

    glm::vec3 _defaultScale{1.0f};
    Engine::Tween _scaleTween;
};

}  // namespace CoreMechanic::Dudes::Animators
