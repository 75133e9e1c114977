#pragma once

#include "engine/physics/Collider.h"

namespace Engine {

// A box of `size` around `center` in object space; it turns and scales with the object (a parent's
// non-uniform scale may skew it, and the test follows exactly).
class BoxCollider : public Collider {
public:
    const glm::vec3& center() const { return _center; }
    void SetCenter(const glm::vec3& center) { _center = center; }
    const glm::vec3& size() const { return _size; }
    void SetSize(const glm::vec3& size);  // throws std::invalid_argument if any side is negative

protected:
    bool IntersectRay(const Ray& ray, float& distance, glm::vec3& normal) const override;

private:
    glm::vec3 _center{0.0f};
    glm::vec3 _size{1.0f};
};

}  // namespace Engine
