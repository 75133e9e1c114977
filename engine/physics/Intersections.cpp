#include "engine/physics/Intersections.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

namespace Engine::Intersect {

namespace {

bool Inside(const Ray& ray, float& distance, glm::vec3& normal) {
    distance = 0.0f;
    normal = -ray.direction;
    return true;
}

// The nearest point to `p` on the segment a..b.
glm::vec3 ClosestOnSegment(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 ab = b - a;
    const float lengthSquared = glm::dot(ab, ab);
    if (lengthSquared <= 0.0f) {
        return a;
    }
    const float s = glm::clamp(glm::dot(p - a, ab) / lengthSquared, 0.0f, 1.0f);
    return a + ab * s;
}

// Entry into a sphere the origin is known to be outside of.
bool EnterSphere(const Ray& ray, const glm::vec3& center, float radius, float& distance) {
    const glm::vec3 m = ray.origin - center;
    const float b = glm::dot(m, ray.direction);
    const float c = glm::dot(m, m) - radius * radius;
    if (b > 0.0f) {
        return false;  // outside and heading away
    }
    const float discriminant = b * b - c;
    if (discriminant < 0.0f) {
        return false;
    }
    distance = std::max(0.0f, -b - std::sqrt(discriminant));
    return true;
}

}  // namespace

bool RaySphere(const Ray& ray, const glm::vec3& center, float radius, float& distance, glm::vec3& normal) {
    if (!(radius > 0.0f)) {
        return false;
    }
    const glm::vec3 m = ray.origin - center;
    if (glm::dot(m, m) <= radius * radius) {
        return Inside(ray, distance, normal);
    }
    if (!EnterSphere(ray, center, radius, distance)) {
        return false;
    }
    normal = (ray.GetPoint(distance) - center) / radius;
    return true;
}

bool RayCapsule(const Ray& ray, const glm::vec3& a, const glm::vec3& b, float radius, float& distance,
                glm::vec3& normal) {
    if (!(radius > 0.0f)) {
        return false;
    }
    const glm::vec3 fromAxis = ray.origin - ClosestOnSegment(ray.origin, a, b);
    if (glm::dot(fromAxis, fromAxis) <= radius * radius) {
        return Inside(ray, distance, normal);
    }
    // The origin is outside every part, so the first entry into the capsule is the first entry into the
    // side of the cylinder (within the segment) or into one of the end spheres.
    float best = std::numeric_limits<float>::infinity();
    const glm::vec3 ab = b - a;
    const float length = glm::length(ab);
    if (length > 0.0f) {
        const glm::vec3 axis = ab / length;
        const glm::vec3 m = ray.origin - a;
        const glm::vec3 dPerp = ray.direction - axis * glm::dot(ray.direction, axis);
        const glm::vec3 mPerp = m - axis * glm::dot(m, axis);
        const float qa = glm::dot(dPerp, dPerp);
        const float qb = glm::dot(mPerp, dPerp);
        const float qc = glm::dot(mPerp, mPerp) - radius * radius;
        const float discriminant = qb * qb - qa * qc;
        if (qa > 1e-12f && discriminant >= 0.0f) {
            const float t = (-qb - std::sqrt(discriminant)) / qa;
            const float along = glm::dot(m + ray.direction * t, axis);
            if (t >= 0.0f && along >= 0.0f && along <= length) {
                best = t;
            }
        }
    }
    for (const glm::vec3& end : {a, b}) {
        float t = 0.0f;
        if (EnterSphere(ray, end, radius, t) && t < best) {
            best = t;
        }
    }
    if (!std::isfinite(best)) {
        return false;
    }
    distance = best;
    const glm::vec3 point = ray.GetPoint(best);
    normal = glm::normalize(point - ClosestOnSegment(point, a, b));
    return true;
}

bool RayBox(const Ray& ray, const glm::mat4& localToWorld, const glm::vec3& center, const glm::vec3& size,
            float& distance, glm::vec3& normal) {
    const glm::mat3 linear(localToWorld);
    if (std::abs(glm::determinant(linear)) < 1e-12f) {
        return false;  // flattened to nothing by a zero scale
    }
    // In box space the ray keeps its parameter: the affine map takes world t to local t unchanged.
    const glm::mat4 worldToLocal = glm::inverse(localToWorld);
    const glm::vec3 origin(worldToLocal * glm::vec4(ray.origin, 1.0f));
    const glm::vec3 direction(worldToLocal * glm::vec4(ray.direction, 0.0f));
    const glm::vec3 half = glm::abs(size) * 0.5f;
    const glm::vec3 lo = center - half;
    const glm::vec3 hi = center + half;
    if (glm::all(glm::greaterThanEqual(origin, lo)) && glm::all(glm::lessThanEqual(origin, hi))) {
        return Inside(ray, distance, normal);
    }
    float enter = -std::numeric_limits<float>::infinity();
    float exit = std::numeric_limits<float>::infinity();
    int enterAxis = -1;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(direction[i]) < 1e-12f) {
            if (origin[i] < lo[i] || origin[i] > hi[i]) {
                return false;  // parallel to this pair of faces and outside them
            }
            continue;
        }
        float t1 = (lo[i] - origin[i]) / direction[i];
        float t2 = (hi[i] - origin[i]) / direction[i];
        if (t1 > t2) {
            std::swap(t1, t2);
        }
        if (t1 > enter) {
            enter = t1;
            enterAxis = i;
        }
        exit = std::min(exit, t2);
    }
    if (enterAxis < 0 || enter > exit || enter < 0.0f) {
        return false;
    }
    distance = enter;
    glm::vec3 localNormal(0.0f);
    localNormal[enterAxis] = direction[enterAxis] > 0.0f ? -1.0f : 1.0f;
    // Normals go to world space by the inverse transpose, which keeps them square to the faces.
    normal = glm::normalize(glm::transpose(glm::mat3(worldToLocal)) * localNormal);
    return true;
}

bool RayPlane(const Ray& ray, const glm::vec3& point, const glm::vec3& planeNormal, float& distance) {
    const float facing = glm::dot(ray.direction, planeNormal);
    if (facing > -1e-8f) {
        return false;  // parallel, or coming from behind
    }
    const float t = glm::dot(point - ray.origin, planeNormal) / facing;
    if (t < 0.0f) {
        return false;
    }
    distance = t;
    return true;
}

}  // namespace Engine::Intersect
