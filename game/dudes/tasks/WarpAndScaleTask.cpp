/*
 * Starts the scale tween from zero and warps in the same call, handing back the warp's own task;
 * the token does not reach the tween.
 */
#include "game/dudes/tasks/WarpAndScaleTask.h"

#include <utility>

#include "engine/scene/Transform.h"
#include "engine/tween/TweenShortcuts.h"

namespace CoreMechanic::Dudes::Tasks {

namespace {
constexpr float PopInTime = 0.25f;
}

Engine::Task<> WarpAndScaleTask::Execute(Engine::CancellationToken ct) {
    Engine::DOScale(Transform(), glm::vec3(1.0f), PopInTime).From(glm::vec3(0.0f));
    return WarpTask::Execute(std::move(ct));
}

}  // namespace CoreMechanic::Dudes::Tasks
