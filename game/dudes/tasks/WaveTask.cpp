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

// Puts the model back as it was. Takes no task: the tilt-back tween may outlive the task that made it (its
// frame destroyed at shutdown), and the tween dies with the model, so the model is there whenever it runs.
void Reset(Engine::Tween tilt, Engine::Transform& model, const glm::vec3& rotation) {
    // A wave cut short inside the tilt would otherwise tilt the model again after the reset.
    tilt.Kill();
    model.SetLocalEulerAngles(rotation);
}
}  // namespace

WaveTask::WaveTask(const Configs::DudesConfig& dudesConfig, Dude& dude)
    : _transform(dude.Transform()),
      _model(dude.Transform().GetChild(0)),
      _animator(dude.DudeAnimator()),
      _dudesConfig(dudesConfig),
      _cameraPosition(CameraPoint),
      _defaultRotation(_model.localEulerAngles()),
      _modelGone(_model.gameObject().GetCancellationTokenOnDestroy()) {}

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
    auto resetByTween = [tilt = _tilt, model = &_model, rotation = _defaultRotation] {
        Reset(tilt, *model, rotation);
    };
    back.OnComplete(resetByTween).OnKill(resetByTween);
    co_await Engine::ToTask(back, ct);
}

Engine::Task<> WaveTask::WaitForCompletion(Engine::CancellationToken ct) {
    const glm::vec2 range = _dudesConfig.AnimationTime();
    co_await Engine::Delay(Engine::Random::Range(range.x, range.y), ct);
}

Engine::Task<> WaveTask::RotateToCamera(Engine::CancellationToken ct) {
    const glm::vec3 offset = _cameraPosition - _transform.position();
    if (glm::dot(offset, offset) < 1e-12f) {
        // Standing on the point: there is no way to turn, and normalizing would give NaN, an endless delay.
        co_return;
    }
    const glm::vec3 facing = glm::normalize(_transform.forward());
    const glm::vec3 toCamera = glm::normalize(offset);
    const float turn = 1.0f - std::max(glm::dot(facing, toCamera), 0.0f);
    if (std::abs(turn) < FacingThreshold) {
        co_return;
    }
    const float duration = turn * Engine::Random::Range(MinTurnTime, MaxTurnTime);
    TurnTowards(_transform, _cameraPosition, duration);
    co_await Engine::Delay(duration, ct);
}

void WaveTask::ResetModel() {
    if (!_modelGone.IsCancellationRequested()) {
        Reset(_tilt, _model, _defaultRotation);
    }
}

}  // namespace CoreMechanic::Dudes::Tasks
