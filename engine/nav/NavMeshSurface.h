#pragma once

#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/Component.h"

namespace Engine {

// A flat walkable rectangle in the XZ plane at its object's world height, centred on its object and
// aligned with the world axes (the object's rotation and scale do not apply). Agents walk on the union of
// the enabled surfaces.
class NavMeshSurface : public Component {
public:
    NavMeshSurface() = default;
    ~NavMeshSurface() override;

    // Template fields.
    //
    // Extent along world x and z, in world units.
    glm::vec2 size{10.0f, 10.0f};
    // How far above or below the plane a point still counts as on the surface.
    float verticalTolerance = 1.0f;

    // The point is over the rectangle (edges included) and within verticalTolerance of its plane.
    bool Contains(glm::vec3 p) const;
    // The nearest point of the rectangle, on its plane.
    glm::vec3 ClosestPoint(glm::vec3 p) const;
    // The plane's world height.
    float Height() const;

    // The first enabled surface on an active object (in enable order), or null.
    static NavMeshSurface* Active();
    // The first enabled surface that contains `p`, or null.
    static NavMeshSurface* Find(glm::vec3 p);
    // Enabled surfaces on active objects, in the order they were enabled.
    static const std::vector<NavMeshSurface*>& enabledSurfaces();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace Engine
