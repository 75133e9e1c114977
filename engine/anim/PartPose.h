#pragma once

#include <glm/vec3.hpp>

namespace Engine {

// How far one part is moved from its rest transform: all zero is the rest pose.
// rotation is Euler degrees turned in the part's own frame; scale multiplies the rest scale by (1 + scale).
struct PartPose {
    glm::vec3 position{0.0f};
    glm::vec3 rotation{0.0f};
    glm::vec3 scale{0.0f};

    // Cross-fades: t = 0 is a, t = 1 is b. Euler offsets blend per angle, which is what a fade between two
    // offset poses wants (no shortest-way flip when an arm swings past 180 degrees).
    static PartPose Lerp(const PartPose& a, const PartPose& b, float t);
};

// Which properties some state of a controller animates on a part. Only those are written, so a part's
// other properties stay free for tweens and other code (a task may tilt the model while it bobs).
struct PartChannels {
    bool position = false;
    bool rotation = false;
    bool scale = false;
};

}  // namespace Engine
