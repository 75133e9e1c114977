#pragma once

#include <memory>
#include <string>

#include "engine/render/RendererFeature.h"

namespace Engine {
class Material;
}

namespace Outlines {

// Smooths the edges of the whole picture (meshes, the outline, the UI) with a post-process filter (the
// "AntiAliasing" shader) run as the camera's final blit: the picture is filtered on its way to the screen,
// the output target or the camera's texture, so it costs one full-screen pass and no picture of its own,
// unlike multisampling, which would widen every target the camera draws into.
class AntiAliasingFeature final : public Engine::RendererFeature {
public:
    struct Settings {
        Engine::Material* material = nullptr;  // null: the plain copy (no smoothing)
        int materialPassIndex = -1;
    };

    explicit AntiAliasingFeature(std::string name = "AntiAliasingFeature");
    ~AntiAliasingFeature() override;

    Settings settings;
    Engine::Material* Material() const { return settings.material; }
    // Keeps a material made for this feature (from the renderer asset) and uses it as settings.material.
    void AdoptMaterial(std::unique_ptr<Engine::Material> material);

    void Create() override {}
    void AddRenderPasses(Engine::RenderContext& context) override;

private:
    std::unique_ptr<Engine::Material> _ownedMaterial;
};

}  // namespace Outlines
