#pragma once

#include "engine/core/Cancellation.h"
#include "game/dudes/ITaskGiver.h"
#include "game/dudes/Waypoint.h"

namespace CoreMechanic::Dudes {
class TaskFactory;
class WaypointManager;
}  // namespace CoreMechanic::Dudes

namespace CoreMechanic::Dudes::Behaviours {

// A new dude pops up at the very centre of the blob of its colour and then waves until it dies.
class WarpWaveTaskGiver : public ITaskGiver {
public:
    WarpWaveTaskGiver(TaskFactory& taskFactory, WaypointManager& waypointManager);

    void BeginLevel(Engine::CancellationToken ct) override;
    void GiveDefaultTask(Dude& dude) override;
    void GiveTask(Dude& dude) override;

    // The waypoint of the latest warp; all zero at level start.
    const Waypoint& LastWaypoint() const { return _lastWaypoint; }

private:
    void Warp(Dude& dude);
    void Wave(Dude& dude);

    TaskFactory& _taskFactory;
    WaypointManager& _waypointManager;
    Engine::CancellationToken _ct;
    Waypoint _lastWaypoint;
};

}  // namespace CoreMechanic::Dudes::Behaviours
