#pragma once

#include <memory>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/scene/Component.h"
#include "game/dudes/IWaypointGizmos.h"

namespace Engine {
class Material;
class Mesh;
}  // namespace Engine

namespace CoreMechanic {

// Shows the current level's waypoints as cyan spheres (F3 toggles them; off at start). The waypoint
// manager hands it the spheres through IWaypointGizmos::Instance whenever a level's waypoints are set.
class GizmosDrawer : public Engine::Component, public Dudes::IWaypointGizmos {
public:
    GizmosDrawer();
    ~GizmosDrawer() override;

    // The last drawer made, or null.
    static GizmosDrawer* Instance() { return s_instance; }

    // x, y, z a sphere's centre in world space, w its radius.
    void SetGizmos(std::span<const glm::vec4> gizmos) override;
    const std::vector<glm::vec4>& gizmos() const { return _gizmos; }

    bool drawing() const { return _drawing; }
    void SetDrawing(bool drawing);

protected:
    void Update() override;

private:
    // Makes one sphere object per gizmo, or hides them; materials need a graphics context.
    void Rebuild();

    static inline GizmosDrawer* s_instance = nullptr;
    std::vector<glm::vec4> _gizmos;
    bool _drawing = false;
    std::vector<Engine::GameObject*> _spheres;
    std::unique_ptr<Engine::Mesh> _mesh;
    std::unique_ptr<Engine::Material> _material;
};

}  // namespace CoreMechanic
