#pragma once

#include "engine/physics/Collider.h"

namespace Engine {

// Endless ground: the plane through the object's position facing its up (horizontal at the object's
// height unless the object is turned). One-sided, so rays from beneath pass through.
class PlaneCollider : public Collider {
protected:
    bool IntersectRay(const Ray& ray, float& distance, glm::vec3& normal) const override;
};

}  // namespace Engine
