#pragma once

#include <glm/vec3.hpp>

namespace Engine {

// One animated value: offset + amplitude * sin(2 pi (frequency * t + phase)). Frequency in cycles per
// second, phase in cycles (0.5 is the opposite beat), so two feet are one "phase": 0.5 apart in the data.
struct PoseChannel {
    float offset = 0.0f;
    float amplitude = 0.0f;
    float frequency = 0.0f;
    float phase = 0.0f;

    float Evaluate(float time) const;
};

// The x, y and z channels of one property of one part.
struct PoseChannel3 {
    PoseChannel x;
    PoseChannel y;
    PoseChannel z;

    glm::vec3 Evaluate(float time) const;
};

}  // namespace Engine
