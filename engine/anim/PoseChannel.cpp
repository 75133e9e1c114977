#include "engine/anim/PoseChannel.h"

#include <cmath>
#include <numbers>

namespace Engine {

float PoseChannel::Evaluate(float time) const {
    if (amplitude == 0.0f) {
        return offset;
    }
    // The cycle count is reduced before the sine so that long runs keep their precision.
    const double cycles = static_cast<double>(frequency) * time + phase;
    const double turn = cycles - std::floor(cycles);
    return offset + amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * turn));
}

glm::vec3 PoseChannel3::Evaluate(float time) const {
    return {x.Evaluate(time), y.Evaluate(time), z.Evaluate(time)};
}

}  // namespace Engine
