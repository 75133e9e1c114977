#pragma once

#include <glm/vec3.hpp>

#include "game/dudes/Waypoint.h"

namespace CoreMechanic::Dudes {

class WaypointExtensions {
public:
    // A random target point inside the waypoint's disc, at the height of its centre. Draws an angle, then
    // a length up to 0.9 of the radius, from the global generator; the offset never exceeds 1 world unit,
    // so dudes sent to a big blob still gather near its centre.
    static glm::vec3 PositionInsideWaypoint(const Waypoint& waypoint);
};

}  // namespace CoreMechanic::Dudes
