/*
 * Keeps a pool of sphere objects in step with a stored list of gizmos. A new list is always
 * copied, but the spheres are touched only while drawing is on; switching it on later shows
 * whatever list was stored last. Both paths end in Rebuild, which adds missing spheres and
 * deactivates surplus ones, so the pool never shrinks.
 */
#include "game/flow/GizmosDrawer.h"

#include "engine/input/Input.h"
#include "engine/platform/GraphicsContext.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFactory.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace CoreMechanic {

GizmosDrawer::GizmosDrawer() {
    s_instance = this;
    Dudes::IWaypointGizmos::SetInstance(this);
}

GizmosDrawer::~GizmosDrawer() {
    // A newer drawer may have taken over either pointer, so each is cleared only while it still
    // points here.
    if (s_instance == this) {
        s_instance = nullptr;
    }
    if (Dudes::IWaypointGizmos::Instance() == this) {
        Dudes::IWaypointGizmos::SetInstance(nullptr);
    }
}

void GizmosDrawer::SetGizmos(std::span<const glm::vec4> gizmos) {
    _gizmos.assign(gizmos.begin(), gizmos.end());
    if (_drawing) {
        Rebuild();
    }
}

void GizmosDrawer::SetDrawing(bool drawing) {
    _drawing = drawing;
    Rebuild();
}

void GizmosDrawer::Update() {
    if (Engine::Input::GetKeyDown(Engine::KeyCode::F3)) {
        SetDrawing(!_drawing);
    }
}

void GizmosDrawer::Rebuild() {
    const size_t wanted = _drawing ? _gizmos.size() : 0;
    // One mesh and one material, made at first need, are shared by the whole pool.
    if (wanted > 0 && !_material && Engine::GraphicsContext::Current() != nullptr) {
        _mesh = std::make_unique<Engine::Mesh>(Engine::MeshFactory::Sphere(1.0f, 16, 12));
        _material = std::make_unique<Engine::Material>(Engine::Shader::Find("Toon"));
        _material->SetColor(Engine::Color(0.0f, 1.0f, 1.0f, 1.0f));
    }
    while (_spheres.size() < wanted) {
        Engine::GameObject& sphere =
            gameObject().scene().CreateGameObject("Gizmo", &transform(), /*active=*/false);
        auto& renderer = sphere.AddComponent<Engine::MeshRenderer>();
        renderer.SetMesh(_mesh.get());
        renderer.SetMaterial(_material.get());
        _spheres.push_back(&sphere);
    }
    // With five spheres and three gizmos, 0 to 2 are placed and 3 and 4 hidden; with drawing off
    // all five are hidden.
    for (size_t i = 0; i < _spheres.size(); ++i) {
        Engine::GameObject& sphere = *_spheres[i];
        const bool shown = i < wanted;
        if (shown) {
            const glm::vec4& g = _gizmos[i];
            sphere.transform().SetPosition(glm::vec3(g));
            sphere.transform().SetLocalScale(glm::vec3(g.w));
        }
        sphere.SetActive(shown);
    }
}

}  // namespace CoreMechanic
