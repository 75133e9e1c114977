#include "game/dudes/Dude.h"

#include <exception>
#include <utility>

#include "effects/EffectApplier.h"
#include "effects/EffectManager.h"
#include "effects/EffectPlayer.h"
#include "engine/anim/Animator.h"
#include "engine/core/Awaitables.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/dudes/animators/DudeAnimator.h"

namespace CoreMechanic::Dudes {

namespace {

// The trigger every task run ends with; the next task resets it, so it stays set only when none follows.
int CompletedTrigger() {
    static const int id = Engine::Animator::StringToHash("completed");
    return id;
}

}  // namespace

Dude::Dude() : _onHandled([] {}) {}

Dude::~Dude() = default;

void Dude::Awake() {
    _transform = &transform();
    DestroyToken();
}

Engine::CancellationToken Dude::DestroyToken() {
    if (!_destroyToken) {
        _destroyToken = gameObject().GetCancellationTokenOnDestroy();
    }
    return *_destroyToken;
}

void Dude::Inject(Engine::Container& container) {
    if (auto* effects = container.TryResolve<Corvane::Core::Effects::EffectManager>()) {
        deathEffect.Construct(*effects);
        tapEffect.Construct(*effects);
    }
}

Engine::Task<> Dude::Execute(std::unique_ptr<IDudeTask> task, Engine::CancellationToken ct) {
    if (animator != nullptr) {
        animator->ResetTrigger(CompletedTrigger());
    }
    if (_cts) {
        _cts->Cancel();
    }
    // Kept in the frame: once the object is gone, this run must not touch the dude again.
    const Engine::CancellationToken destroyed = DestroyToken();
    _cts = Engine::CancellationTokenSource::CreateLinkedTokenSource(destroyed, ct);
    const Engine::CancellationToken token = _cts->Token();

    std::exception_ptr failure;
    try {
        co_await task->Execute(token);
    } catch (...) {
        failure = std::current_exception();
    }

    // A run that a newer Execute has replaced leaves the dude to that run: cancelling its token, ending its
    // animators or asking for yet another task would only undo the newer one.
    if (!destroyed.IsCancellationRequested() && _cts && _cts->Token() == token) {
        StopAgent();
        EndTask();
        if (animator != nullptr) {
            animator->SetTrigger(CompletedTrigger());
        }
        _taskCompleted.Invoke(*this);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void Dude::SetColor(Engine::Color color) {
    if (dudeRenderer != nullptr) {
        dudeRenderer->SetColor(color);
    }
}

Engine::Color Dude::Color() const {
    return dudeRenderer != nullptr ? dudeRenderer->color() : Engine::Color::Clear();
}

glm::vec3 Dude::Position() const { return transform().position(); }

glm::vec3 Dude::Direction() const { return transform().forward(); }

ClickHandleStrategy Dude::Handle(const Engine::Color& blobColor) {
    return blobColor.a != 0.0f ? ClickHandleStrategy::PaintBlob : ClickHandleStrategy::None;
}

void Dude::Explode() { _died.Invoke(*this); }

void Dude::Kill(std::function<void(Dude&)> onComplete) {
    ResetCallbacks();
    EndTask();
    StopAgent();
    if (Corvane::Core::Effects::EffectPlayer* effect = deathEffect.PlayEffectInPos()) {
        Corvane::Core::Effects::EffectApplier::SetColor(effect, Color());
        effect->transform().SetRotation(Engine::Transform::FromEuler(glm::vec3(-90.0f, 0.0f, 0.0f)));
    }
    onComplete(*this);
}

Engine::Task<> Dude::Kill(std::function<void(Dude&)> onComplete, Engine::CancellationToken ct) {
    ResetCallbacks();
    // The running task ends at its next wait; its clean-up still runs, but nobody listens any more.
    if (_cts) {
        _cts->Cancel();
    }

    // The waits also end when the object goes, so that nothing reads a destroyed dude.
    const Engine::CancellationToken destroyed = DestroyToken();
    const Engine::CancellationTokenSource waits = Engine::CancellationTokenSource::CreateLinkedTokenSource(destroyed, ct);
    bool cancelled = false;
    try {
        co_await Engine::NextFrame(waits.Token());
        if (deathAnimator != nullptr) {
            deathAnimator->BeginAnimate(waits.Token());
            co_await Engine::WaitWhile([this] { return deathAnimator->IsPlaying(); }, waits.Token());
        }
    } catch (const Engine::OperationCanceledException&) {
        cancelled = true;
    }
    if (destroyed.IsCancellationRequested()) {
        co_return;
    }

    if (deathAnimator != nullptr) {
        deathAnimator->EndAnimate();
    }
    if (cancelled) {
        // The level ended mid-death: no effect, but the copy still goes back rather than stand in the scene.
        EndTask();
        StopAgent();
        onComplete(*this);
        co_return;
    }
    Kill(std::move(onComplete));
}

void Dude::EndTask() {
    if (_cts) {
        _cts->Cancel();
    }
    for (Animators::DudeAnimator* dudeAnimator : animators) {
        if (dudeAnimator != nullptr) {
            dudeAnimator->EndAnimate();
        }
    }
}

void Dude::ResetCallbacks() {
    _taskCompleted.Clear();
    _died.Clear();
    _onHandled = [] {};
}

void Dude::StopAgent() {
    if (agent != nullptr && agent->isOnNavMesh()) {
        agent->SetIsStopped(true);
    }
}

}  // namespace CoreMechanic::Dudes
