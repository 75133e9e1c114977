#pragma once

#include <glm/vec3.hpp>

#include "engine/math/Color.h"

namespace CoreMechanic::Dudes {

// One blob of the running painting as a place to walk to: a disc in world space that carries the blob's
// mask colour, which identifies it. A plain value, copied wherever it goes.
struct Waypoint {
    glm::vec3 Center{0.0f};
    float Radius = 0.0f;
    Engine::Color Color;

    // All eight floats equal; removing a waypoint from a list relies on it.
    bool operator==(const Waypoint& other) const {
        return Center == other.Center && Radius == other.Radius && Color == other.Color;
    }
};

}  // namespace CoreMechanic::Dudes
