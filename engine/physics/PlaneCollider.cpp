/*
 * Tests a ray against the plane through the object's position and, on a hit, reports the object's
 * up as normal.
 */
#include "engine/physics/PlaneCollider.h"

#include "engine/physics/Intersections.h"
#include "engine/scene/Transform.h"

namespace Engine {

bool PlaneCollider::IntersectRay(const Ray& ray, float& distance, glm::vec3& normal) const {
    const glm::vec3 up = transform().up();
    if (!Intersect::RayPlane(ray, transform().position(), up, distance)) {
        return false;
    }
    normal = up;
    return true;
}

}  // namespace Engine
