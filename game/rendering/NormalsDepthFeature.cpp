/*
 * Redraws opaque geometry with a single override material into a temporary texture. Create builds
 * the material and the pass, and must run before AddRenderPasses, which queues that same pass
 * object on each call. The pass acquires its target in setup, draws in Execute and releases the
 * target in cleanup.
 */
#include "game/rendering/NormalsDepthFeature.h"

#include "engine/render/Material.h"
#include "engine/render/Shader.h"

namespace Outlines {

NormalsDepthFeature::RenderPass::RenderPass(Engine::Material& material)
    : _material(material),
      _destinationHandle(Engine::RenderTargetHandle::Named("_DepthNormalsTexture")),
      _filteringSettings{Engine::RenderQueueRange::opaque(), -1, 0xFFFFFFFFu, false} {
    _drawing.shaderTags = {"DepthOnly"};
    _drawing.sorting = Engine::SortingCriteria::FrontToBack;
    // The tag above only selects which renderers take part; their shading comes from pass 0 of
    // this material instead of their own.
    _drawing.overrideMaterial = &_material;
    _drawing.overrideMaterialPassIndex = 0;
}

void NormalsDepthFeature::RenderPass::OnCameraSetup(Engine::RenderContext& context) {
    Engine::RenderTexture* target = context.GetTemporaryRT(
        _destinationHandle, context.cameraTargetDescriptor(), Engine::FilterMode::Point);
    ConfigureTarget(target);
    ConfigureClear(Engine::ClearFlag::All, Engine::Color::Black());
}

void NormalsDepthFeature::RenderPass::Execute(Engine::RenderContext& context) {
    context.DrawRenderers(_filteringSettings, _drawing);
}

void NormalsDepthFeature::RenderPass::OnCameraCleanup(Engine::RenderContext& context) {
    context.ReleaseTemporaryRT(_destinationHandle);
}

NormalsDepthFeature::NormalsDepthFeature() : Engine::RendererFeature("NormalsDepthFeature") {}
// Defaulted here because the header only forward-declares Material, and unique_ptr needs the
// complete type to delete it.
NormalsDepthFeature::~NormalsDepthFeature() = default;

void NormalsDepthFeature::Create() {
    _material =
        std::make_unique<Engine::Material>(Engine::Shader::Find("Hidden/Internal-DepthNormalsTexture"));
    // The pass keeps a reference, so the material has to exist first.
    _renderPass = std::make_unique<RenderPass>(*_material);
    // Before the opaque geometry, so anything later in the frame can read it.
    _renderPass->renderPassEvent = Engine::RenderPassEvent::AfterRenderingPrepasses;
}

void NormalsDepthFeature::AddRenderPasses(Engine::RenderContext& context) {
    context.EnqueuePass(*_renderPass);
}

}  // namespace Outlines
