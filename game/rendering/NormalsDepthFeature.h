#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/RendererFeature.h"

namespace Engine {
class Material;
}

namespace Outlines {

// Draws the view-space normals and depth of the opaque characters into "_DepthNormalsTexture", right
// after the pipeline's pre-passes, for the outline pass to read.
class NormalsDepthFeature final : public Engine::RendererFeature {
public:
    class RenderPass final : public Engine::RenderPass {
    public:
        explicit RenderPass(Engine::Material& material);

        Engine::Material& material() const { return _material; }
        const Engine::RenderTargetHandle& destinationHandle() const { return _destinationHandle; }
        const std::vector<std::string>& shaderTags() const { return _drawing.shaderTags; }
        const Engine::FilteringSettings& filteringSettings() const { return _filteringSettings; }

        // A temporary like the camera's target, point-filtered, as "_DepthNormalsTexture"; cleared to
        // opaque black (no geometry) and depth.
        void OnCameraSetup(Engine::RenderContext& context) override;
        // Every visible opaque renderer with a "DepthOnly" pass, front to back, in the depth-normals
        // material.
        void Execute(Engine::RenderContext& context) override;
        void OnCameraCleanup(Engine::RenderContext& context) override;

    private:
        Engine::Material& _material;
        Engine::RenderTargetHandle _destinationHandle;
        Engine::FilteringSettings _filteringSettings;
        Engine::DrawingSettings _drawing;  // made once: copying its tags each frame would allocate
    };

    NormalsDepthFeature();
    ~NormalsDepthFeature() override;

    RenderPass* renderPass() const { return _renderPass.get(); }

    void Create() override;
    void AddRenderPasses(Engine::RenderContext& context) override;

private:
    std::unique_ptr<RenderPass> _renderPass;
    std::unique_ptr<Engine::Material> _material;  // made in Create; the pass refers to it
};

}  // namespace Outlines
