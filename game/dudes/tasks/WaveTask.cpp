#include "game/dudes/tasks/WaveTask.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/Awaitables.h"
#include "engine/core/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/tween/TweenTask.h"
#include "engine/tween/Tweens.h"
#include "foundation/DudesConfig.h"
#include "foundation/ExecuteAnyway.h"
#include "game/dudes/Dude.h"

namespace CoreMechanic::Dudes::Tasks {

namespace {
// Where the player's eye roughly is: the dude waves at it.
constexpr glm::vec3 CameraPoint{0.0f, 0.0f, -5.0f};
constexpr glm::vec3 TiltAngles{-20.0f, 0.0f, 0.0f};
constexpr float TiltTime = 0.2f;
constexpr float TiltBackTime = 0.1f;
// Facing that much already (1 - cos of about 25 degrees), the dude waves without turning.
constexpr float FacingThreshold = 0.1f;
constexpr float MinTurnTime = 0.25f;
constexpr float MaxTurnTime = 0.35f;

// A turn of `target` about the world vertical only, to face `point`.
Engine::Tween TurnTowards(Engine::Transform& target, const glm::vec3& point, float duration) {
    glm::vec3 direction = point - target.position();
    direction.y = 0.0f;
    const glm::vec3 angles = target.eulerAngles();
    const float yaw = glm::degrees(std::atan2(direction.x, direction.z));
    const glm::quat end = Engine::Transform::FromEuler(glm::vec3(angles.x, yaw, angles.z));
    Engine::Tween tween = Engine::Tweens::To([&target] { return target.rotation(); },
                                             [&target](const glm::quat& q) { target.SetRotation(q); }, end,
                                             duration);
    return Engine::LinkTo(tween, target.gameObject());
}
}  // namespace

WaveTask::WaveTask(const Configs::DudesConfig& dudesConfig, Dude& dude)
    : _transform(dude.Transform()),
      _model(dude.Transform().GetChild(0)),
      _animator(dude.DudeAnimator()),
      _dudesConfig(dudesConfig),
      _cameraPosition(CameraPoint),
      _defaultRotation(_model.localEulerAngles()) {}

int WaveTask::WaveTrigger() {
    static const int id = Engine::Animator::StringToHash("wave");
    return id;
}

Engine::Task<> WaveTask::Execute(Engine::CancellationToken ct) {
    Tools::ExecuteAnyway reset([this] { ResetModel(); });
    co_await RotateToCamera(ct);
    _animator.SetTrigger(WaveTrigger());
    _tilt = Engine::DOLocalRotate(_model, TiltAngles, TiltTime);
    co_await WaitForCompletion(ct);
    Engine::Tween back = Engine::DOLocalRotate(_model, _defaultRotation, TiltBackTime);
    back.OnComplete([this] { ResetModel(); }).OnKill([this] { ResetModel(); });
    co_await Engine::ToTask(back, ct);
}

Engine::Task<> WaveTask::WaitForCompletion(Engine::CancellationToken ct) {
    const glm::vec2 range = _dudesConfig.AnimationTime();
    co_await Engine::Delay(Engine::Random::Range(range.x, range.y), ct);
}

Engine::Task<> WaveTask::RotateToCamera(Engine::CancellationToken ct) {
    const glm::vec3 facing = glm::normalize(_transform.forward());
    const glm::vec3 toCamera = glm::normalize(_cameraPosition - _transform.position());
    const float turn = 1.0f - std::max(glm::dot(facing, toCamera), 0.0f);
    if (std::abs(turn) < FacingThreshold) {
        co_return;
    }
    const float duration = turn * Engine::Random::Range(MinTurnTime, MaxTurnTime);
    TurnTowards(_transform, _cameraPosition, duration);
    co_await Engine::Delay(duration, ct);
}

void WaveTask::ResetModel() {
    // A wave cut short inside the tilt would otherwise tilt the model again after the reset.
    _tilt.Kill();
    _model.SetLocalEulerAngles(_defaultRotation);
}

}  // namespace CoreMechanic::Dudes::Tasks
