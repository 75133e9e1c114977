#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/math/Ray.h"

// Exact ray-shape tests in world space. `ray.direction` must be unit length. Each gives the distance to
// the first contact at or after the origin and the unit surface normal there; an origin inside the solid
// gives distance 0 and the normal -ray.direction.
namespace Engine::Intersect {

bool RaySphere(const Ray& ray, const glm::vec3& center, float radius, float& distance, glm::vec3& normal);

// A capsule: every point within `radius` of the segment from `a` to `b`.
bool RayCapsule(const Ray& ray, const glm::vec3& a, const glm::vec3& b, float radius, float& distance,
                glm::vec3& normal);

// A box of `size` around `center` in the local space of `localToWorld` (any affine matrix: rotated,
// scaled, even sheared by a parent's scale).
bool RayBox(const Ray& ray, const glm::mat4& localToWorld, const glm::vec3& center, const glm::vec3& size,
            float& distance, glm::vec3& normal);

// A one-sided plane through `point` facing `planeNormal` (unit length): rays from behind pass through.
bool RayPlane(const Ray& ray, const glm::vec3& point, const glm::vec3& planeNormal, float& distance);

}  // namespace Engine::Intersect
