/*
 * Hands the render context a material for its final blit, or leaves that blit alone when
 * settings.material is null.
 */
#include "game/rendering/AntiAliasingFeature.h"

#include "engine/render/Material.h"

namespace Outlines {

AntiAliasingFeature::AntiAliasingFeature(std::string name) : Engine::RendererFeature(std::move(name)) {}
AntiAliasingFeature::~AntiAliasingFeature() = default;

void AntiAliasingFeature::AdoptMaterial(std::unique_ptr<Engine::Material> material) {
    // Assigning destroys a previously adopted material, so settings.material is repointed on the
    // next line.
    _ownedMaterial = std::move(material);
    settings.material = _ownedMaterial.get();
}

void AntiAliasingFeature::AddRenderPasses(Engine::RenderContext& context) {
    if (settings.material != nullptr) {
        context.SetFinalBlit(settings.material, settings.materialPassIndex);
    }
}

}  // namespace Outlines
