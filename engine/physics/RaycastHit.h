#pragma once

#include <glm/vec3.hpp>

namespace Engine {

class Collider;
class GameObject;

// Where a ray met a collider.
struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // unit length, facing the ray's side of the surface
    float distance = 0.0f;   // along the ray from its origin
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
};

}  // namespace Engine
