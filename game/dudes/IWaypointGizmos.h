#pragma once

#include <span>

#include <glm/vec4.hpp>

namespace CoreMechanic::Dudes {

// The scene's debug drawer of the current waypoints, seen from the waypoint manager: each entry is a
// sphere, x, y, z its centre in world space and w its radius. The drawer registers itself when it is
// created; without one (tests, tools) the waypoints are simply not drawn.
class IWaypointGizmos {
public:
    virtual ~IWaypointGizmos() = default;

    // Replaces the whole list with a copy of `gizmos`.
    virtual void SetGizmos(std::span<const glm::vec4> gizmos) = 0;

    // The drawer registered last, or null.
    static IWaypointGizmos* Instance() { return _instance; }
    static void SetInstance(IWaypointGizmos* instance) { _instance = instance; }

private:
    static inline IWaypointGizmos* _instance = nullptr;
};

}  // namespace CoreMechanic::Dudes
