#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Cancellation.h"
#include "game/dudes/ITaskGiver.h"
#include "game/dudes/Waypoint.h"

namespace CoreMechanic::Dudes {
class DudeManager;
class IDudeTask;
class TaskFactory;
class WaypointManager;
}  // namespace CoreMechanic::Dudes

namespace CoreMechanic::Dudes::Behaviours {

// Each dude gets the blob of its colour as its home. It walks to the not-visited blob after home, then
// repeats: walk out, wave, walk home.
class PatrolTaskGiver : public ITaskGiver {
public:
    PatrolTaskGiver(DudeManager& dudeManager, TaskFactory& taskFactory, WaypointManager& waypointManager);

    void BeginLevel(Engine::CancellationToken ct) override;
    void GiveDefaultTask(Dude& dude) override;
    void GiveTask(Dude& dude) override;

    // The home most recently handed out; all zero at level start.
    const Waypoint& LastWaypoint() const { return _lastWaypoint; }

private:
    void Warp(Dude& dude);
    void Patrol(Dude& dude);
    std::unique_ptr<IDudeTask> GetMoveTask(Dude& dude, bool toDefault);
    // The dude's home, made (all zero) when it has none yet.
    Waypoint& HomeOf(const Dude& dude);

    TaskFactory& _taskFactory;
    DudeManager& _dudeManager;
    WaypointManager& _waypointManager;
    // Keyed by the pooled copy: a recycled dude gets a new home when it is spawned again. A plain list (a
    // level has a few dudes) whose capacity outlives the level's clear.
    std::vector<std::pair<const Dude*, Waypoint>> _waypoints;
    Engine::CancellationToken _ct;
    Waypoint _lastWaypoint;
};

}  // namespace CoreMechanic::Dudes::Behaviours
