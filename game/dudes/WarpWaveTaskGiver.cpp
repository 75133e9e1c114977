#include "game/dudes/WarpWaveTaskGiver.h"

#include "game/dudes/Dude.h"
#include "game/dudes/TaskFactory.h"
#include "game/dudes/WaypointManager.h"

namespace CoreMechanic::Dudes::Behaviours {

WarpWaveTaskGiver::WarpWaveTaskGiver(TaskFactory& taskFactory, WaypointManager& waypointManager)
    : _taskFactory(taskFactory), _waypointManager(waypointManager) {}

void WarpWaveTaskGiver::BeginLevel(Engine::CancellationToken ct) {
    _ct = ct;
    _lastWaypoint = Waypoint{};
}

void WarpWaveTaskGiver::GiveDefaultTask(Dude& dude) { Warp(dude); }

void WarpWaveTaskGiver::GiveTask(Dude& dude) { Wave(dude); }

void WarpWaveTaskGiver::Warp(Dude& dude) {
    _lastWaypoint = _waypointManager.GetWaypoint(dude.Color());
    // The exact centre: a tutorial dude must stand where the player is told to tap.
    dude.Execute(_taskFactory.GetWarpTask(dude, _lastWaypoint.Center), _ct).Forget();
}

// Ends only with the dude's token.
void WarpWaveTaskGiver::Wave(Dude& dude) { dude.Execute(_taskFactory.GetEndlessWaveTask(dude), _ct).Forget(); }

}  // namespace CoreMechanic::Dudes::Behaviours
