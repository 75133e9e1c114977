/*
 * Runs the end-of-painting cheer as one coroutine: halt the agent, wait a random delay, start the
 * turn and the cheer animation together, hold for the cheer time, then hand over to the walking
 * task held as a member. The same token goes to each wait and to that walk.
 */
#include "game/dudes/tasks/CheerTask.h"

#include <cmath>

#include <glm/trigonometric.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/Awaitables.h"
#include "engine/core/Random.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/tween/Tweens.h"
#include "foundation/DudesConfig.h"
#include "game/dudes/Dude.h"

namespace CoreMechanic::Dudes::Tasks {

namespace {
// The player's side of the painting: the dude cheers facing it.
constexpr glm::vec3 Towards{0.0f, 0.0f, -1.0f};
constexpr float TurnTime = 0.15f;
}  // namespace

CheerTask::CheerTask(const Configs::DudesConfig& dudesConfig, Dude& dude, glm::vec3 asidePoint, int priority)
    : _dude(dude),
      _agent(dude.Agent()),
      _animator(dude.DudeAnimator()),
      _dudesConfig(dudesConfig),
      _run(dudesConfig, dude, asidePoint, priority) {}

int CheerTask::CheerTrigger() {
    static const int id = Engine::Animator::StringToHash("cheer");
    return id;
}

Engine::Task<> CheerTask::Execute(Engine::CancellationToken ct) {
    // The agent is stopped only while it is on the mesh; off it, the cheer goes ahead without the
    // stop.
    if (_agent.isOnNavMesh()) {
        _agent.SetIsStopped(true);
    }
    co_await Engine::Delay(Engine::Random::Range(0.0f, _dude.cheer.maxDelay), ct);

    Engine::Transform& transform = _dude.Transform();
    const glm::vec3 angles = transform.eulerAngles();
    // With Towards (0, 0, -1) this is atan2(0, -1), so 180 degrees; pitch and roll keep their
    // current values.
    const float yaw = glm::degrees(std::atan2(Towards.x, Towards.z));
    const glm::quat facing = Engine::Transform::FromEuler(glm::vec3(angles.x, yaw, angles.z));
    Engine::Tween turn = Engine::Tweens::To([&transform] { return transform.rotation(); },
                                            [&transform](const glm::quat& q) { transform.SetRotation(q); }, facing,
                                            TurnTime);
    // Nothing awaits the turn and its lambdas hold a reference to the transform, so the tween must
    // not outlive the object.
    Engine::LinkTo(turn, transform.gameObject());
    _animator.SetTrigger(CheerTrigger());
    co_await Engine::Delay(_dude.cheer.time, ct);

    // The walk sets its speed as it starts (it runs up to its first wait at once); the run off is faster.
    Engine::Task<> run = _run.Execute(ct);
    _agent.speed = _dudesConfig.DudeSpeed() * _dude.cheer.speedFactor;
    co_await run;
}

}  // namespace CoreMechanic::Dudes::Tasks
