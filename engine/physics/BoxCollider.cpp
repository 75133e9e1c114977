/*
 * Checks a box's side lengths and tests rays against it, keeping the box in object space and
 * passing the object's matrix with each test.
 */
#include "engine/physics/BoxCollider.h"

#include <stdexcept>
#include <string>

#include "engine/physics/Intersections.h"
#include "engine/scene/Transform.h"

namespace Engine {

void BoxCollider::SetSize(const glm::vec3& size) {
    // Written as a negated >= so that NaN is rejected too; zero passes, allowing a flat box. A
    // throw leaves the old size in place.
    if (!(size.x >= 0.0f && size.y >= 0.0f && size.z >= 0.0f)) {
        throw std::invalid_argument("box collider size (" + std::to_string(size.x) + ", " +
                                    std::to_string(size.y) + ", " + std::to_string(size.z) +
                                    ") has a negative side");
    }
    _size = size;
}

bool BoxCollider::IntersectRay(const Ray& ray, float& distance, glm::vec3& normal) const {
    return Intersect::RayBox(ray, transform().localToWorldMatrix(), _center, _size, distance, normal);
}

}  // namespace Engine
