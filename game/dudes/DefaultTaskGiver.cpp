/*
 * Picks a dude's next task and starts it without waiting for its end. BeginLevel has to come
 * first, because each task runs under the token it stores. GiveDefaultTask looks up a waypoint by
 * the dude's colour, while GiveTask lets one random draw choose between dancing, waving and
 * walking.
 */
#include "game/dudes/DefaultTaskGiver.h"

#include "engine/core/Random.h"
#include "foundation/DudesConfig.h"
#include "game/dudes/Dude.h"
#include "game/dudes/DudeManager.h"
#include "game/dudes/TaskFactory.h"
#include "game/dudes/WaypointExtensions.h"
#include "game/dudes/WaypointManager.h"

namespace CoreMechanic::Dudes::Behaviours {

namespace {

// Below this many unpainted blobs, walkers head for one of them half of the time.
constexpr size_t FewNotVisited = 3;
constexpr float NotVisitedChance = 0.5f;

}  // namespace

DefaultTaskGiver::DefaultTaskGiver(const Configs::DudesConfig& dudesConfig, DudeManager& dudeManager,
                                   WaypointManager& waypointManager, TaskFactory& taskFactory)
    : _dudesConfig(dudesConfig), _dudeManager(dudeManager), _taskFactory(taskFactory), _waypointManager(waypointManager) {}

void DefaultTaskGiver::BeginLevel(Engine::CancellationToken ct) { _ct = ct; }

void DefaultTaskGiver::GiveDefaultTask(Dude& dude) {
    const int priority = _dudeManager.GetPriority(dude);
    const Waypoint waypoint = _waypointManager.GetWaypoint(dude.Color());
    const glm::vec3 point = WaypointExtensions::PositionInsideWaypoint(waypoint);
    dude.Execute(_taskFactory.GetMoveTask(dude, point, priority), _ct).Forget();
}

void DefaultTaskGiver::GiveTask(Dude& dude) {
    // A run ended by the level's token still raises the dude's completion event, so without this
    // check a new task could follow it.
    if (_ct.IsCancellationRequested()) {
        return;
    }
    // WavingChance is a cumulative bound above DanceChance.
    const float r = Engine::Random::Value();
    // With bounds of 0.2 and 0.5, for instance, a draw of 0.1 dances, 0.4 waves and 0.7 walks, so
    // waving gets 0.3 of the draws.
    if (r <= _dudesConfig.DanceChance()) {
        Dance(dude);
    } else if (r <= _dudesConfig.WavingChance()) {
        Wave(dude);
    } else {
        MoveToTargetPoint(dude);
    }
}

void DefaultTaskGiver::MoveToTargetPoint(Dude& dude) {
    const int priority = _dudeManager.GetPriority(dude);
    Waypoint waypoint;
    // The size test comes first, so the second draw is made only while 0, 1 or 2 waypoints are
    // unvisited.
    if (_waypointManager.NotVisitedWaypoints().size() < FewNotVisited && Engine::Random::Value() < NotVisitedChance) {
        waypoint = _waypointManager.GetNotVisitedWaypoint();
    } else {
        waypoint = _waypointManager.GetRandomWaypoint();
    }
    const glm::vec3 point = WaypointExtensions::PositionInsideWaypoint(waypoint);
    dude.Execute(_taskFactory.GetMoveTask(dude, point, priority), _ct).Forget();
}

void DefaultTaskGiver::Wave(Dude& dude) { dude.Execute(_taskFactory.GetWaveTask(dude), _ct).Forget(); }

// Execute cancels the dude's previous run itself, so nothing has to be stopped here first.
void DefaultTaskGiver::Dance(Dude& dude) { dude.Execute(_taskFactory.GetDanceTask(dude), _ct).Forget(); }

}  // namespace CoreMechanic::Dudes::Behaviours
