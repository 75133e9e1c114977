#pragma once

#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/Event.h"
#include "engine/math/Color.h"
#include "engine/math/Ray.h"
#include "game/dudes/Behaviour.h"
#include "game/dudes/Waypoint.h"

namespace GameInput {
class IInput;
}

namespace CoreMechanic::Dudes {
class IBombManager;
class IClickable;
class IDudeManager;
class WaypointManager;
}  // namespace CoreMechanic::Dudes

namespace CoreMechanic {

// The per-level switchboard between the game flow and the world of dudes, bombs and waypoints: starts and
// ends them for a level, reports when every waypoint is visited, and turns pointer rays into taps on the
// nearest tappable thing.
class LevelManager {
public:
    // Tappable things carry their colliders on this physics layer.
    static constexpr int ClickableLayer = 8;

    LevelManager(Dudes::IDudeManager& dudeManager, Dudes::IBombManager& bombManager,
                 Dudes::WaypointManager& waypointManager, GameInput::IInput& input);
    ~LevelManager();
    LevelManager(const LevelManager&) = delete;
    LevelManager& operator=(const LevelManager&) = delete;

    // Every waypoint of the level has been visited (bombs are already stopped).
    Engine::Event<>& Completed() { return _completed; }
    // A tap hit a tappable thing.
    Engine::Event<Dudes::IClickable&>& PlayerClicked() { return _playerClicked; }

    void BeginLevel(const Dudes::Behaviours::Behaviour& behaviour, const std::vector<Engine::Color>& colors,
                    const std::vector<Dudes::Waypoint>& waypoints, Engine::CancellationToken token);
    void CompleteLevel();

    void SetWaypointVisited(const Engine::Color& blobColor, const Engine::Color& paintedColor);
    void ClearWaypoint(const Engine::Color& color);

    int TotalWaypointCount() const;
    int VisitedWaypointCount() const;
    int NotVisitedWaypointCount() const;
    int CorrectWaypointCount() const;

private:
    void OnAllWaypointsVisited();
    void OnRayCasted(const Engine::Ray& ray);

    Engine::Event<> _completed;
    Engine::Event<Dudes::IClickable&> _playerClicked;
    Dudes::IDudeManager& _dudeManager;
    Dudes::WaypointManager& _waypointManager;
    Dudes::IBombManager& _bombManager;
    GameInput::IInput& _input;
    Engine::Event<>::Id _allVisitedSubscription = 0;
    Engine::Event<const Engine::Ray&>::Id _raySubscription = 0;
};

}  // namespace CoreMechanic
