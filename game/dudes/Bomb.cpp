#include "game/dudes/Bomb.h"

#include <utility>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "engine/core/Awaitables.h"
#include "engine/core/Time.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/tween/TweenShortcuts.h"

namespace CoreMechanic::Dudes {

namespace {
// Closer than this to its target the bomb counts as arrived.
constexpr float ArrivalDistance = 0.3f;
constexpr float HideDuration = 0.2f;
}  // namespace

void Bomb::Awake() { TakeTransforms(); }

void Bomb::TakeTransforms() {
    _transform = &transform();
    _model = _transform->childCount() > 0 ? &_transform->GetChild(0) : nullptr;
}

glm::vec3 Bomb::Position() const { return transform().position(); }

glm::vec3 Bomb::Direction() const { return transform().forward(); }

ClickHandleStrategy Bomb::Handle(const Engine::Color& blobColor) {
    return blobColor.a != 0.0f && !_hiding ? ClickHandleStrategy::ClearBlob : ClickHandleStrategy::None;
}

void Bomb::MoveToPoint(glm::vec3 point, Engine::CancellationToken ct) {
    if (agent == nullptr || !agent->isOnNavMesh()) {
        return;
    }
    agent->SetDestination(point);
    Move(std::move(ct), ++_roll).Forget();
}

Engine::Task<> Bomb::Move(Engine::CancellationToken ct, uint64_t roll) {
    // The bomb's own end ends the roll too, so the wait never resumes into a bomb that is gone.
    Engine::CancellationTokenSource lifetime =
        Engine::CancellationTokenSource::CreateLinkedTokenSource(ct, gameObject().GetCancellationTokenOnDestroy());
    while (true) {
        Roll();
        co_await Engine::NextFrame(Engine::PlayerLoopTiming::Update, lifetime.Token());
        if (roll != _roll) {
            co_return;  // sent elsewhere or gone meanwhile: the newer roll (if any) carries on
        }
        if (!agent->isOnNavMesh() || agent->remainingDistance() <= ArrivalDistance) {
            break;
        }
    }
    _waypointReached.Invoke(*this);
}

void Bomb::Roll() {
    if (_model == nullptr) {
        TakeTransforms();
        if (_model == nullptr) {
            return;
        }
    }
    const float k = speedMultiplier * Engine::Time::deltaTime();
    const glm::vec3 v = agent->desiredVelocity();
    const glm::vec2 horizontal(v.x, v.z);
    const float length = glm::length(horizontal);
    // Standing still (or moving straight up or down) must not turn the model, nor fill it with NaNs.
    const glm::vec2 a = length > 1e-5f ? horizontal / length : glm::vec2(0.0f);
    _model->SetLocalRotation(_model->localRotation() * Engine::Transform::FromEuler(glm::vec3(k * a.x, k * a.y, 0.0f)));
}

void Bomb::Kill(std::function<void()> onComplete) {
    ResetCallbacks();
    effect.PlayEffectInPos();
    if (onComplete) {
        onComplete();
    }
}

void Bomb::Hide(std::function<void()> onComplete) {
    ResetCallbacks();
    _hiding = true;
    Engine::Tween shrink = Engine::DOScale(transform(), glm::vec3(0.0f), HideDuration);
    if (!scaleCurve.Keys().empty()) {
        shrink.SetEase(scaleCurve);
    }
    shrink.OnComplete([this, onComplete = std::move(onComplete)] {
        transform().SetLocalScale(glm::vec3(1.0f));
        _hiding = false;
        if (onComplete) {
            onComplete();
        }
    });
}

void Bomb::ResetCallbacks() {
    _waypointReached.Clear();
    _onHandled = [] {};
    ++_roll;
}

}  // namespace CoreMechanic::Dudes
