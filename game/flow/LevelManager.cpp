/*
 * Forwards level starts, level ends and waypoint changes to the dude, bomb and waypoint managers,
 * and turns one waypoint signal and one input signal into events of its own. When the waypoint
 * manager reports that all waypoints are visited, the bombs are ended and Completed is raised; a
 * ray that hits something tappable raises PlayerClicked. No level state is kept here: the waypoint
 * counts are asked of the waypoint manager at each call.
 */
#include "game/flow/LevelManager.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "game/dudes/IBombManager.h"
#include "game/dudes/IClickable.h"
#include "game/dudes/IDudeManager.h"
#include "game/dudes/WaypointManager.h"
#include "game/input/IInput.h"

namespace CoreMechanic {

LevelManager::LevelManager(Dudes::IDudeManager& dudeManager, Dudes::IBombManager& bombManager,
                           Dudes::WaypointManager& waypointManager, GameInput::IInput& input)
    : _dudeManager(dudeManager), _waypointManager(waypointManager), _bombManager(bombManager), _input(input) {
    // Both handlers capture this, so the destructor has to remove them, and the waypoint manager
    // and the input must outlive this object.
    _allVisitedSubscription = _waypointManager.AllWaypointsVisited().Subscribe([this] { OnAllWaypointsVisited(); });
    _raySubscription = _input.RayCasted().Subscribe([this](const Engine::Ray& ray) { OnRayCasted(ray); });
}

LevelManager::~LevelManager() {
    _waypointManager.AllWaypointsVisited().Unsubscribe(_allVisitedSubscription);
    _input.RayCasted().Unsubscribe(_raySubscription);
}

void LevelManager::BeginLevel(const Dudes::Behaviours::Behaviour& behaviour, const std::vector<Engine::Color>& colors,
                              const std::vector<Dudes::Waypoint>& waypoints, Engine::CancellationToken token) {
    _waypointManager.SetWaypoints(waypoints);
    _dudeManager.BeginLevel(behaviour, colors, token);
    // Bombs begin only for a behaviour that has them, but CompleteLevel ends them regardless, so
    // the bomb manager must accept an end without a start. It must also accept a second end, when
    // CompleteLevel follows a win that OnAllWaypointsVisited has already handled.
    if (behaviour.HasBombs) {
        _bombManager.BeginLevel(token);
    }
}

void LevelManager::CompleteLevel() {
    _dudeManager.CompleteLevel();
    _bombManager.CompleteLevel();
}

void LevelManager::SetWaypointVisited(const Engine::Color& blobColor, const Engine::Color& paintedColor) {
    _waypointManager.SetWaypointVisited(blobColor, paintedColor);
}

void LevelManager::ClearWaypoint(const Engine::Color& color) { _waypointManager.ClearWaypoint(color); }

int LevelManager::TotalWaypointCount() const { return _waypointManager.WaypointsCount(); }
int LevelManager::VisitedWaypointCount() const {
    return static_cast<int>(_waypointManager.VisitedWaypoints().size());
}
int LevelManager::NotVisitedWaypointCount() const {
    return static_cast<int>(_waypointManager.NotVisitedWaypoints().size());
}
int LevelManager::CorrectWaypointCount() const { return _waypointManager.CorrectWaypointCount(); }

void LevelManager::OnAllWaypointsVisited() {
    // Bombs stop the moment the painting is complete; dudes walk on until the player leaves the level.
    _bombManager.CompleteLevel();
    _completed.Invoke();
}

void LevelManager::OnRayCasted(const Engine::Ray& ray) {
    Engine::RaycastHit hit;
    // The mask 1 << 8 is 256, a single bit, so colliders on other layers are neither hit nor in
    // the way.
    if (!Engine::Physics::Raycast(ray, hit, Engine::Physics::Infinity, 1 << ClickableLayer)) {
        return;
    }
    // Only the nearest hit counts, and only the object it belongs to: a non-tappable collider in front
    // swallows the tap.
    if (auto* clickable = hit.gameObject->GetComponent<Dudes::IClickable>()) {
        _playerClicked.Invoke(*clickable);
    }
}

}  // namespace CoreMechanic
