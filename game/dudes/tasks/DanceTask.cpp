/*
 * Picks one of two dances at random, triggers it on the animator and then just waits; the task's
 * length comes from the configured range, not from the animation.
 */
#include "game/dudes/tasks/DanceTask.h"

#include "engine/anim/Animator.h"
#include "engine/core/Awaitables.h"
#include "engine/core/Random.h"
#include "foundation/DudesConfig.h"
#include "game/dudes/Dude.h"

namespace CoreMechanic::Dudes::Tasks {

DanceTask::DanceTask(const Configs::DudesConfig& dudesConfig, Dude& dude)
    : _animator(dude.DudeAnimator()), _dudesConfig(dudesConfig) {}

int DanceTask::DanceTrigger() {
    static const int id = Engine::Animator::StringToHash("dance");
    return id;
}

int DanceTask::DanceIndex() {
    static const int id = Engine::Animator::StringToHash("danceIndex");
    return id;
}

Engine::Task<> DanceTask::Execute(Engine::CancellationToken ct) {
    // The upper bound is exclusive, giving 0 or 1. Set before the trigger, so the dance it starts
    // is already chosen.
    _animator.SetInteger(DanceIndex(), Engine::Random::Range(0, 2));
    _animator.SetTrigger(DanceTrigger());
    const glm::vec2 range = _dudesConfig.AnimationTime();
    co_await Engine::Delay(Engine::Random::Range(range.x, range.y), ct);
}

}  // namespace CoreMechanic::Dudes::Tasks
