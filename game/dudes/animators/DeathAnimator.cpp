#include "game/dudes/animators/DeathAnimator.h"

#include <algorithm>

#include "engine/core/Awaitables.h"
#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/TweenShortcuts.h"

namespace CoreMechanic::Dudes::Animators {

namespace {
constexpr int DeathBlendShape = 0;
}

void DeathAnimator::Awake() { _defaultScale = transform().localScale(); }

void DeathAnimator::BeginAnimate(Engine::CancellationToken ct) {
    SetIsPlaying(true);
    DeathRun(std::move(ct)).Forget();
}

void DeathAnimator::EndAnimate() {
    SetIsPlaying(false);
    // A run cut short by its token leaves its shrink running; it must not undo the restore below.
    _scaleTween.Kill();
    SetWeight(0.0f);
    transform().SetLocalScale(_defaultScale);
}

Engine::Task<> DeathAnimator::DeathRun(Engine::CancellationToken ct) {
    // The run touches this component after every wait: it also stops when the object goes.
    auto lifetime = Engine::CancellationTokenSource::CreateLinkedTokenSource(
        ct, gameObject().GetCancellationTokenOnDestroy());
    const double start = Engine::Time::time();
    const double end = start + animationTime;
    _scaleTween = Engine::DOScale(transform(), glm::vec3(0.0f), animationTime);
    _scaleTween.SetEase(curve);

    bool cancelled = false;
    while (Engine::Time::time() < end && IsPlaying()) {
        const double progress = (Engine::Time::time() - start) / (end - start);
        SetWeight(100.0f * static_cast<float>(std::clamp(progress, 0.0, 1.0)));
        try {
            co_await Engine::NextFrame(lifetime.Token());
        } catch (const Engine::OperationCanceledException&) {
            cancelled = true;
        }
        if (cancelled) {
            // Stopped from outside: nothing is restored until EndAnimate.
            co_return;
        }
    }
    _scaleTween.Kill();
    SetIsPlaying(false);
}

void DeathAnimator::SetWeight(float weight) {
    if (dudeRenderer != nullptr) {
        dudeRenderer->SetBlendShapeWeight(DeathBlendShape, weight);
    }
}

}  // namespace CoreMechanic::Dudes::Animators
