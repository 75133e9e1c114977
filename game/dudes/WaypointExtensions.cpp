/*
 * Picks a random offset on the ground plane and adds it to a waypoint's centre.
 */
#include "game/dudes/WaypointExtensions.h"

#include <cmath>

#include "engine/core/Random.h"

namespace CoreMechanic::Dudes {

namespace {
constexpr float TwoPi = 6.2831855f;
constexpr float RadiusShare = 0.9f;
}  // namespace

glm::vec3 WaypointExtensions::PositionInsideWaypoint(const Waypoint& waypoint) {
    const float angle = Engine::Random::Range(0.0f, TwoPi);
    const float length = Engine::Random::Range(0.0f, RadiusShare * waypoint.Radius);
    const glm::vec3 direction{std::cos(angle), 0.0f, std::sin(angle)};
    // The direction has length 1, so it serves as the cap: with radius 2, a drawn length of 1.5
    // becomes 1.
    const glm::vec3 offset = length < 1.0f ? direction * length : direction;
    return waypoint.Center + offset;
}

}  // namespace CoreMechanic::Dudes
