#pragma once

#include <filesystem>
#include <memory>

namespace Engine {
class PlayerLoop;
class Scene;
}

// The engine's demo: a camera over a ground plane, outlined coloured capsules that bob, a textured quad,
// text, and a click that raycasts and prints what it hit. It is the smoke test of the platform layer.
// The returned object owns the meshes, materials, textures and font the scene's objects point at: keep it
// alive until the scene is gone.
class DemoResources {
public:
    virtual ~DemoResources() = default;
};
std::unique_ptr<DemoResources> BuildDemoScene(Engine::Scene& scene, Engine::PlayerLoop& loop,
                                              const std::filesystem::path& assets, bool scriptedClick);

