#pragma once

#include "engine/physics/Collider.h"

namespace Engine {

// A capsule around `center` (object space) along one of the object's axes: `height` from tip to tip,
// never shorter than its diameter. The height scales with the object's scale along that axis, the radius
// with the larger of the other two.
class CapsuleCollider : public Collider {
public:
    enum Axis { X = 0, Y = 1, Z = 2 };

    const glm::vec3& center() const { return _center; }
    void SetCenter(const glm::vec3& center) { _center = center; }
    float radius() const { return _radius; }
    void SetRadius(float radius);  // throws std::invalid_argument if negative
    float height() const { return _height; }
    void SetHeight(float height);  // throws std::invalid_argument if negative
    int direction() const { return _direction; }
    void SetDirection(int axis);  // 0, 1 or 2; throws std::out_of_range otherwise

    // The world segment whose surrounding `worldRadius()` is the capsule.
    void WorldSegment(glm::vec3& a, glm::vec3& b) const;
    float worldRadius() const;

protected:
    bool IntersectRay(const Ray& ray, float& distance, glm::vec3& normal) const override;

private:
    glm::vec3 _center{0.0f};
    float _radius = 0.5f;
    float _height = 2.0f;
    int _direction = Y;
};

}  // namespace Engine
