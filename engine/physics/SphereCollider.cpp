/*
 * Scales the sphere into world space and passes it to the shared ray test.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <glm/common.hpp>

#include "engine/physics/Intersections.h"
#include "engine/scene/Transform.h"

namespace Engine {

void SphereCollider::SetRadius(float radius) {
    // This form also turns away NaN, for which every ordered comparison is false.
    if (!(radius >= 0.0f)) {
        throw std::invalid_argument("sphere collider radius " + std::to_string(radius) + " is negative");
    }
    _radius = radius;
}

glm::vec3 SphereCollider::worldCenter() const {
    return transform().TransformPoint(_center);
}

float SphereCollider::worldRadius() const {
    const glm::vec3 s = glm::abs(transform().lossyScale());
    // Absolute values keep mirrored objects positive: radius 0.5 under scale (1, -3, 2) gives 1.5.
    return _radius * std::max({s.x, s.y, s.z});
}

bool SphereCollider::IntersectRay(const Ray& ray, float& distance, glm::vec3& normal) const {
    return Intersect::RaySphere(ray, worldCenter(), worldRadius(), distance, normal);
}

}  // namespace Engine
