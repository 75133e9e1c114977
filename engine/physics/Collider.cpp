#include "engine/physics/Collider.h"

#include <cmath>

#include "engine/physics/Physics.h"

namespace Engine {

// Normally OnDisable has taken it out already; this covers a collider freed without its hooks running.
Collider::Collider() {
    Physics::ColliderBuilt();
}

Collider::~Collider() {
    Physics::ColliderGone();
    Physics::Unregister(*this);
}

void Collider::OnEnable() {
    Physics::Register(*this);
}

void Collider::OnDisable() {
    Physics::Unregister(*this);
}

bool Collider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) {
    // Ray's fields are open to writes: make sure distances come out in world units.
    const float length = glm::length(ray.direction);
    if (!(length > 0.0f) || !std::isfinite(length)) {
        return false;
    }
    Ray unit = ray;
    unit.direction = ray.direction / length;
    float distance = 0.0f;
    glm::vec3 normal(0.0f);
    if (!IntersectRay(unit, distance, normal) || !(distance <= maxDistance)) {
        return false;
    }
    hit.point = unit.GetPoint(distance);
    hit.normal = normal;
    hit.distance = distance;
    hit.collider = this;
    hit.gameObject = &gameObject();
    return true;
}

}  // namespace Engine
