#pragma once

#include <memory>
#include <string>

#include "engine/render/RendererFeature.h"

namespace Engine {
class Material;
}

namespace Outlines {

// A full-screen pass of a material over the camera's picture at a chosen event (the outline, after the
// opaque geometry): the picture goes through the material into a temporary and is copied back.
class BlitMaterialFeature final : public Engine::RendererFeature {
public:
    struct Settings {
        Engine::Material* material = nullptr;
        int materialPassIndex = -1;  // -1: every pass, in order
        Engine::RenderPassEvent renderEvent = Engine::RenderPassEvent::AfterRenderingOpaques;
    };

    class RenderPass final : public Engine::RenderPass {
    public:
        RenderPass(std::string profilingName, Engine::Material* material, int materialPassIndex,
                   Engine::RenderPassEvent event);

        const std::string& profilingName() const { return _profilingName; }
        Engine::Material* material() const { return _material; }
        int materialPassIndex() const { return _materialPassIndex; }
        Engine::RenderTexture* sourceID() const { return _sourceID; }
        const Engine::RenderTargetHandle& tempTextureHandle() const { return _tempTextureHandle; }

        // The target read and written back: the camera's colour target.
        void Setup(Engine::RenderTexture& source) { _sourceID = &source; }
        void Execute(Engine::RenderContext& context) override;
        void FrameCleanup(Engine::RenderContext& context) override;

    private:
        const std::string _profilingName;  // names the pass in logs (no GPU debug groups on GLES 3.0)
        Engine::Material* _material;
        int _materialPassIndex;
        Engine::RenderTexture* _sourceID = nullptr;
        Engine::RenderTargetHandle _tempTextureHandle;
        bool _warnedNoMaterial = false;
    };

    explicit BlitMaterialFeature(std::string name = "BlitMaterialFeature");
    ~BlitMaterialFeature() override;

    Settings settings;
    Engine::Material* Material() const { return settings.material; }
    // Keeps a material made for this feature (from the renderer asset) and uses it as settings.material.
    void AdoptMaterial(std::unique_ptr<Engine::Material> material);

    RenderPass* renderPass() const { return _renderPass.get(); }

    void Create() override;
    void AddRenderPasses(Engine::RenderContext& context) override;

private:
    std::unique_ptr<RenderPass> _renderPass;
    std::unique_ptr<Engine::Material> _ownedMaterial;
};

}  // namespace Outlines
