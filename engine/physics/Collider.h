#pragma once

#include <glm/vec3.hpp>

#include "engine/math/Ray.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/Component.h"

namespace Engine {

// A shape queries can hit. It takes part while its component is enabled on an active object.
//
// A ray that starts inside (or on) a collider's solid hits it at distance 0, at the ray's origin, with
// the normal facing back along the ray.
class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    // Triggers only detect; queries see them if asked to (see Physics).
    bool isTrigger() const { return _isTrigger; }
    void SetIsTrigger(bool trigger) { _isTrigger = trigger; }

    // The first point where `ray` meets this collider within `maxDistance`, whatever the layer, trigger
    // flag or enabled state.
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit);

protected:
    void OnEnable() override;
    void OnDisable() override;

    // The shape's own test, in world space; `ray.direction` is unit length. Fills the distance and the
    // world normal of the first contact at distance >= 0.
    virtual bool IntersectRay(const Ray& ray, float& distance, glm::vec3& normal) const = 0;

private:
    bool _isTrigger = false;
};

}  // namespace Engine
