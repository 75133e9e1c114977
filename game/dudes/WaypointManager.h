#pragma once

#include <utility>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/Event.h"
#include "engine/math/Color.h"
#include "foundation/DudesConfig.h"
#include "game/dudes/Waypoint.h"

namespace CoreMechanic::Dudes {

// The waypoints of the running level and all of its colour bookkeeping: which blobs are painted and with
// which dude colour, which waypoints are visited, and where a dude or a bomb walks next. One per game
// scene, reused from level to level; SetWaypoints starts each level and nothing may be asked before it.
class WaypointManager {
public:
    explicit WaypointManager(const Configs::DudesConfig& dudesConfig);

    WaypointManager(const WaypointManager&) = delete;
    WaypointManager& operator=(const WaypointManager&) = delete;

    // Raised inside SetWaypointVisited when the last not-visited waypoint becomes visited.
    Engine::Event<>& AllWaypointsVisited() { return _allWaypointsVisited; }

    // The live lists: visited in the order they became visited; not visited in blob order at level start,
    // with waypoints that a bomb cleared appended at the end.
    const std::vector<Waypoint>& VisitedWaypoints() const { return _visitedWaypoints; }
    const std::vector<Waypoint>& NotVisitedWaypoints() const { return _notVisitedWaypoints; }

    int WaypointsCount() const { return static_cast<int>(_defaultWaypoints.size()); }
    // Blobs last painted with a colour that matches their own mask colour.
    int CorrectWaypointCount() const;
    // The weight table of the random choice: one cumulative upper bound per waypoint, in blob order.
    const std::vector<float>& WaypointPercents() const { return _waypointPercents; }

    // Room for levels of up to `waypoints` waypoints, taken while setting up.
    void Reserve(std::size_t waypoints);
    // Starts a level with its waypoints in blob order. Throws std::invalid_argument, changing nothing, when
    // two waypoints carry the same colour: their bookkeeping could not be told apart.
    void SetWaypoints(const std::vector<Waypoint>& positions);

    // A dude painted the blob of `blobColor` with `paintedColor`. Unknown colours change nothing.
    void SetWaypointVisited(const Engine::Color& blobColor, const Engine::Color& paintedColor);
    // A bomb washed the blob of `color` white: it loses its paint and, if visited, is to be visited again.
    void ClearWaypoint(const Engine::Color& color);

    // The first waypoint of `color`, or the weighted random choice when no blob has it.
    Waypoint GetWaypoint(const Engine::Color& color);
    // Weighted random choice; the picked waypoint becomes less likely for every later pick.
    Waypoint GetRandomWaypoint();
    // With the configured chance the first waypoint of `color`, otherwise the weighted random choice.
    Waypoint GetRandomWaypoint(const Engine::Color& color);
    // A uniformly random not-visited waypoint, or the weighted random choice when all are visited.
    Waypoint GetNotVisitedWaypoint();
    // The not-visited waypoint after the one of `color` (wrapping), the first not-visited one when `color`
    // is clear or not among them, or GetNextWaypoint(color) when all are visited.
    Waypoint GetNotVisitedWaypoint(const Engine::Color& color);
    // The waypoint after the one of `color` in blob order (wrapping), the first one when `color` is clear
    // or has no waypoint.
    Waypoint GetNextWaypoint(const Engine::Color& color);

private:
    void SetWaypointUndesirable(int index);

    Engine::Event<> _allWaypointsVisited;
    const Configs::DudesConfig& _dudesConfig;
    std::vector<Waypoint> _defaultWaypoints;
    std::vector<float> _waypointPercents;
    // Per waypoint, in blob order: its own colour and the colour it was last painted with, clear while
    // unpainted. Keys are the waypoints' colours themselves, so entry i belongs to waypoint i.
    std::vector<std::pair<Engine::Color, Engine::Color>> _colors;
    std::vector<Waypoint> _visitedWaypoints;
    std::vector<Waypoint> _notVisitedWaypoints;
    std::vector<glm::vec4> _spheres;  // handed to the debug drawer
};

}  // namespace CoreMechanic::Dudes
