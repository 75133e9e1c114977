/*
 * Runs a material over the camera's colour target by way of a temporary texture. Create builds the
 * pass from the current settings and has to precede AddRenderPasses, which gives the pass its
 * target and queues it. Execute then does the two copies, and FrameCleanup returns the temporary.
 */
#include "game/rendering/BlitMaterialFeature.h"

#include "engine/core/Log.h"
#include "engine/render/Material.h"

namespace Outlines {

BlitMaterialFeature::RenderPass::RenderPass(std::string profilingName, Engine::Material* material,
                                            int materialPassIndex, Engine::RenderPassEvent event)
    : _profilingName(std::move(profilingName)),
      _material(material),
      _materialPassIndex(materialPassIndex),
      _tempTextureHandle(Engine::RenderTargetHandle::Named("_TempBlitMaterialTexture")) {
    renderPassEvent = event;
}

void BlitMaterialFeature::RenderPass::Execute(Engine::RenderContext& context) {
    if (_material == nullptr || _sourceID == nullptr) {
        // The flag limits the warning to one per pass object instead of one per frame; a pass
        // rebuilt by Create can warn again.
        if (!_warnedNoMaterial) {
            _warnedNoMaterial = true;
            Engine::Log::Warning("BlitMaterialFeature '" + _profilingName + "': no material; pass skipped");
        }
        return;
    }
    // The picture cannot be read and written in one pass: through a temporary (no depth needed) and back.
    Engine::RenderTextureDescriptor desc = context.cameraTargetDescriptor();
    desc.depthBufferBits = 0;
    Engine::RenderTexture* temp =
        context.GetTemporaryRT(_tempTextureHandle, desc, Engine::FilterMode::Bilinear);
    context.Blit(_sourceID, temp, _material, _materialPassIndex);
    // Without a material this is a plain copy back, so the effect is applied once.
    context.Blit(temp, _sourceID);
}

void BlitMaterialFeature::RenderPass::FrameCleanup(Engine::RenderContext& context) {
    context.ReleaseTemporaryRT(_tempTextureHandle);
}

BlitMaterialFeature::BlitMaterialFeature(std::string name) : Engine::RendererFeature(std::move(name)) {}
// Defined here, where Material is a complete type, because destroying the unique_ptr needs that
// and the header only declares the class.
BlitMaterialFeature::~BlitMaterialFeature() = default;

// Call it before Create: a pass keeps the raw pointer it was built with, and replacing the owned
// material destroys the previous one.
void BlitMaterialFeature::AdoptMaterial(std::unique_ptr<Engine::Material> material) {
    _ownedMaterial = std::move(material);
    settings.material = _ownedMaterial.get();
}

void BlitMaterialFeature::Create() {
    _renderPass = std::make_unique<RenderPass>(name(), settings.material, settings.materialPassIndex,
                                               settings.renderEvent);
}

void BlitMaterialFeature::AddRenderPasses(Engine::RenderContext& context) {
    _renderPass->Setup(context.cameraColorTarget());
    context.EnqueuePass(*_renderPass);
}

}  // namespace Outlines
