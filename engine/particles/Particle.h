#pragma once

#include <glm/vec3.hpp>

#include "engine/math/Color.h"

namespace Engine {

// One live particle of a ParticleSystem, in its simulation space (the world, or the emitter's space for a
// Local system). `size` and `color` are the values it was born with; the system's over-lifetime curves scale them by age when it is drawn (ParticleSystem::CurrentSize,
// CurrentColor), so GetParticles/SetParticles round-trip exactly.
struct Particle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};  // world units per second
    float size = 1.0f;         // width and height of its quad, world units
    // Radians. A billboard turns counter-clockwise as the camera sees it; a horizontal billboard turns
    // about world up the way a yaw of that angle turns an object, its texture's top along that forward.
    float rotation = 0.0f;
    Color color = Color::White();
    float remainingLifetime = 0.0f;  // seconds; the particle goes once this reaches 0
    float startLifetime = 0.0f;      // seconds it was given at birth

    // 0 at birth, 1 at the end of its life.
    float NormalizedAge() const {
        if (startLifetime <= 0.0f) {
            return 1.0f;
        }
        const float t = 1.0f - remainingLifetime / startLifetime;
        return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }
};

}  // namespace Engine
