#include "game/dudes/PatrolTaskGiver.h"

#include <array>

#include "game/dudes/Dude.h"
#include "game/dudes/DudeManager.h"
#include "game/dudes/TaskChain.h"
#include "game/dudes/TaskFactory.h"
#include "game/dudes/WaypointExtensions.h"
#include "game/dudes/WaypointManager.h"

namespace CoreMechanic::Dudes::Behaviours {

PatrolTaskGiver::PatrolTaskGiver(DudeManager& dudeManager, TaskFactory& taskFactory, WaypointManager& waypointManager)
    : _taskFactory(taskFactory), _dudeManager(dudeManager), _waypointManager(waypointManager) {
    // One home per dude copy a level sees: the pool's copies are twice the most dudes alive, well within.
    constexpr size_t HomesPerLevel = 32;
    _waypoints.reserve(HomesPerLevel);
}

void PatrolTaskGiver::BeginLevel(Engine::CancellationToken ct) {
    _lastWaypoint = Waypoint{};
    _waypoints.clear();
    _ct = ct;
}

void PatrolTaskGiver::GiveDefaultTask(Dude& dude) { Warp(dude); }

void PatrolTaskGiver::GiveTask(Dude& dude) { Patrol(dude); }

// Named after the warp giver's first step, but a patrolling dude walks to its first place.
void PatrolTaskGiver::Warp(Dude& dude) {
    _lastWaypoint = _waypointManager.GetWaypoint(dude.Color());
    HomeOf(dude) = _lastWaypoint;
    dude.Execute(GetMoveTask(dude, false), _ct).Forget();
}

void PatrolTaskGiver::Patrol(Dude& dude) {
    // Made in this order (the walks draw their target points), run as: walk out, wave, walk home.
    std::unique_ptr<IDudeTask> wave = _taskFactory.GetWaveTask(dude);
    std::unique_ptr<IDudeTask> walkOut = GetMoveTask(dude, false);
    std::unique_ptr<IDudeTask> walkHome = GetMoveTask(dude, true);
    std::array<std::unique_ptr<IDudeTask>, 3> tasks{std::move(walkOut), std::move(wave), std::move(walkHome)};
    dude.Execute(std::make_unique<TaskChain>(std::move(tasks)), _ct).Forget();
}

Waypoint& PatrolTaskGiver::HomeOf(const Dude& dude) {
    for (auto& [owner, home] : _waypoints) {
        if (owner == &dude) {
            return home;
        }
    }
    return _waypoints.emplace_back(&dude, Waypoint{}).second;
}

std::unique_ptr<IDudeTask> PatrolTaskGiver::GetMoveTask(Dude& dude, bool toDefault) {
    const int priority = _dudeManager.GetPriority(dude);
    const Waypoint home = HomeOf(dude);
    const Waypoint target = toDefault ? home : _waypointManager.GetNotVisitedWaypoint(home.Color);
    const glm::vec3 point = WaypointExtensions::PositionInsideWaypoint(target);
    return _taskFactory.GetMoveTask(dude, point, priority);
}

}  // namespace CoreMechanic::Dudes::Behaviours
