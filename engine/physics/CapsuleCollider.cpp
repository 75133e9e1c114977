/*
 * Turns the capsule's object-space settings into a world segment and radius, then hands both to
 * the shared ray test. The setters check a value before storing it, so a throw leaves the collider
 * as it was.
 */
#include "engine/physics/CapsuleCollider.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <glm/common.hpp>

#include "engine/physics/Intersections.h"
#include "engine/scene/Transform.h"

namespace Engine {

void CapsuleCollider::SetRadius(float radius) {
    // Negating >= also rejects NaN, which a plain radius < 0 test would let through.
    if (!(radius >= 0.0f)) {
        throw std::invalid_argument("capsule collider radius " + std::to_string(radius) + " is negative");
    }
    _radius = radius;
}

void CapsuleCollider::SetHeight(float height) {
    if (!(height >= 0.0f)) {
        throw std::invalid_argument("capsule collider height " + std::to_string(height) + " is negative");
    }
    _height = height;
}

void CapsuleCollider::SetDirection(int axis) {
    if (axis < 0 || axis > 2) {
        throw std::out_of_range("capsule collider direction " + std::to_string(axis) + " is not 0, 1 or 2");
    }
    _direction = axis;
}

float CapsuleCollider::worldRadius() const {
    const glm::vec3 s = glm::abs(transform().lossyScale());
    // The modulo picks the two axes across the capsule: direction 1 gives 2 and 0.
    return _radius * std::max(s[(_direction + 1) % 3], s[(_direction + 2) % 3]);
}

void CapsuleCollider::WorldSegment(glm::vec3& a, glm::vec3& b) const {
    const Transform& t = transform();
    glm::vec3 axis(0.0f);
    axis[_direction] = 1.0f;
    axis = t.rotation() * axis;
    const float height = _height * std::abs(t.lossyScale()[_direction]);
    // Half the height less one cap: height 2 and radius 0.5 at unit scale leave 0.5. The clamp
    // turns a too-short capsule into a sphere, with both ends at the centre.
    const float halfSegment = std::max(0.0f, height * 0.5f - worldRadius());
    const glm::vec3 c = t.TransformPoint(_center);
    a = c - axis * halfSegment;
    b = c + axis * halfSegment;
}

bool CapsuleCollider::IntersectRay(const Ray& ray, float& distance, glm::vec3& normal) const {
    glm::vec3 a;
    glm::vec3 b;
    WorldSegment(a, b);
    return Intersect::RayCapsule(ray, a, b, worldRadius(), distance, normal);
}

}  // namespace Engine
