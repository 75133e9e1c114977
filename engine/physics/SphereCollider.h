#pragma once

#include "engine/physics/Collider.h"

namespace Engine {

// A sphere around `center` (object space). The radius grows with the largest axis of the object's scale,
// so it stays a sphere under any scale.
class SphereCollider : public Collider {
public:
    const glm::vec3& center() const { return _center; }
    void SetCenter(const glm::vec3& center) { _center = center; }
    float radius() const { return _radius; }
    void SetRadius(float radius);  // throws std::invalid_argument if negative

    glm::vec3 worldCenter() const;
    float worldRadius() const;

protected:
    bool IntersectRay(const Ray& ray, float& distance, glm::vec3& normal) const override;

private:
    glm::vec3 _center{0.0f};
    float _radius = 0.5f;
};

}  // namespace Engine
