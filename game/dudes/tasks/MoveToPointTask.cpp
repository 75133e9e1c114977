/*
 * Sends the agent to the point, starts the run animation and the run animators, then polls once
 * per frame until the dude is near enough, has left the navigation mesh or is cancelled. The
 * animators are ended on each of these ways out.
 */
#include "game/dudes/tasks/MoveToPointTask.h"

#include "engine/anim/Animator.h"
#include "engine/core/Awaitables.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/scene/GameObject.h"
#include "foundation/DudesConfig.h"
#include "foundation/ExecuteAnyway.h"
#include "game/dudes/Dude.h"
#include "game/dudes/animators/DudeAnimator.h"

namespace CoreMechanic::Dudes::Tasks {

MoveToPointTask::MoveToPointTask(const Configs::DudesConfig& dudesConfig, Dude& dude, glm::vec3 point, int priority)
    : _agent(dude.Agent()),
      _animator(dude.DudeAnimator()),
      _runAnimators(dude.RunAnimators()),
      _dudesConfig(dudesConfig),
      _point(point),
      _priority(priority),
      _dudeGone(dude.gameObject().GetCancellationTokenOnDestroy()) {}

int MoveToPointTask::RunTrigger() {
    static const int id = Engine::Animator::StringToHash("run");
    return id;
}

Engine::Task<> MoveToPointTask::Execute(Engine::CancellationToken ct) {
    // Off the mesh the task completes at once, before any trigger or animator has started, so
    // there is nothing to undo.
    if (!_agent.isOnNavMesh()) {
        co_return;
    }
    _agent.speed = _dudesConfig.DudeSpeed();
    _agent.SetIsStopped(false);
    _agent.SetDestination(_point);
    _agent.avoidancePriority = _priority;
    _animator.SetTrigger(RunTrigger());
    for (Animators::DudeAnimator* animator : _runAnimators) {
        animator->BeginAnimate(ct);
    }
    // Runs when the coroutine's scope is left, so a cancellation thrown by the wait below ends the
    // animators too.
    Tools::ExecuteAnyway endAnimators([this] {
        // A dude destroyed mid-walk cancels the walk a frame later, when its animators are freed.
        if (_dudeGone.IsCancellationRequested()) {
            return;
        }
        for (Animators::DudeAnimator* animator : _runAnimators) {
            animator->EndAnimate();
        }
    });
    while (true) {
        co_await Engine::NextFrame(ct);
        // First checked a frame after the destination is set. The mesh test comes before the
        // distance, which is read only while the agent is on the mesh.
        if (ct.IsCancellationRequested() || !_agent.isOnNavMesh() ||
            _agent.remainingDistance() <= _dudesConfig.DistanceToStop()) {
            break;
        }
    }
}

}  // namespace CoreMechanic::Dudes::Tasks
