/*
 * Blends two part poses linearly, so a t outside 0 to 1 extrapolates past them.
 */
#include "engine/anim/PartPose.h"

#include <glm/common.hpp>

namespace Engine {

PartPose PartPose::Lerp(const PartPose& a, const PartPose& b, float t) {
    return {glm::mix(a.position, b.position, t), glm::mix(a.rotation, b.rotation, t),
            glm::mix(a.scale, b.scale, t)};
}

}  // namespace Engine
