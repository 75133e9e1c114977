/*
 * Moves the transform and turns it within the call itself, with no coroutine, so the returned task
 * is already complete.
 */
#include "game/dudes/tasks/WarpTask.h"

#include <glm/geometric.hpp>

#include "engine/scene/Transform.h"
#include "game/dudes/Dude.h"

namespace CoreMechanic::Dudes::Tasks {

namespace {
// The warped dude looks towards the player.
constexpr glm::vec3 FacedPoint{0.0f, 0.0f, -10.0f};
}  // namespace

WarpTask::WarpTask(Dude& dude, glm::vec3 point) : _transform(dude.Transform()), _point(point) {}

Engine::Task<> WarpTask::Execute(Engine::CancellationToken) {
    _transform.SetPosition(_point);
    const glm::vec3 forward = FacedPoint - _point;
    // Compares the squared length: from (3, 0, -6) forward is (-3, 0, -4), giving 25. At
    // FacedPoint itself it is 0 and the old rotation stays.
    if (glm::dot(forward, forward) > 1e-12f) {
        _transform.SetRotation(Engine::Transform::LookRotation(forward, glm::vec3(0.0f, 1.0f, 0.0f)));
    }
    return Engine::CompletedTask();
}

}  // namespace CoreMechanic::Dudes::Tasks
