#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"

namespace Engine {

class Camera;
class Material;
class Mesh;
class MeshRenderer;
class RenderPass;
class SpriteBatch;

// When a feature's pass runs within a camera's frame. Passes at the same event run in the order they were
// enqueued. The camera's own stages sit between them:
//   clear | BeforeRenderingPrepasses | AfterRenderingPrepasses | BeforeRenderingOpaques | world-space
//   drawers, opaque renderers | AfterRenderingOpaques | BeforeRenderingTransparents | particle drawers,
//   transparent renderers | AfterRenderingTransparents | BeforeRenderingPostProcessing | screen-space
//   drawers and ScreenText | AfterRendering | copy to the camera's target (through the final blit's
//   material when one is set, see RenderContext::SetFinalBlit)
enum class RenderPassEvent {
    BeforeRenderingPrepasses,
    AfterRenderingPrepasses,
    BeforeRenderingOpaques,
    AfterRenderingOpaques,
    BeforeRenderingTransparents,
    AfterRenderingTransparents,
    BeforeRenderingPostProcessing,
    AfterRendering,
};
std::string_view ToString(RenderPassEvent event);
// False when `name` is none of the events' names (as ToString writes them).
bool TryParseRenderPassEvent(std::string_view name, RenderPassEvent& event);

// Render queues order and filter what is drawn. A material is in the transparent queue when one of its
// drawn passes blends or is tagged "Transparent", else in the geometry (opaque) queue.
namespace RenderQueue {
inline constexpr int Geometry = 2000;
inline constexpr int GeometryLast = 2500;
inline constexpr int Transparent = 3000;
int Of(const Material& material);
}  // namespace RenderQueue

struct RenderQueueRange {
    int lowerBound = 0;
    int upperBound = 5000;
    static constexpr RenderQueueRange all() { return {0, 5000}; }
    static constexpr RenderQueueRange opaque() { return {0, RenderQueue::GeometryLast}; }
    static constexpr RenderQueueRange transparent() { return {RenderQueue::GeometryLast + 1, 5000}; }
    constexpr bool Contains(int queue) const { return queue >= lowerBound && queue <= upperBound; }
};

// Which renderers a DrawRenderers call admits (on top of the camera's culling mask).
struct FilteringSettings {
    RenderQueueRange renderQueueRange = RenderQueueRange::all();
    int layerMask = -1;                         // object layers, bit per layer
    uint32_t renderingLayerMask = 0xFFFFFFFFu;  // against MeshRenderer::renderingLayerMask
    // No renderer here writes motion vectors; kept so feature settings read like their data.
    bool excludeMotionVectorObjects = false;
};

enum class SortingCriteria { None, FrontToBack, BackToFront };

// How admitted renderers are drawn.
struct DrawingSettings {
    // The renderer's shader passes to draw, by tag (e.g. "DepthOnly"); a renderer whose shader has none of
    // them is skipped. Empty: the forward passes, i.e. every pass not tagged "DepthOnly".
    std::vector<std::string> shaderTags;
    SortingCriteria sorting = SortingCriteria::FrontToBack;
    // Drawn instead of each renderer's own material (pass overrideMaterialPassIndex, -1: all passes).
    Material* overrideMaterial = nullptr;
    int overrideMaterialPassIndex = 0;
};

enum class ClearFlag : uint8_t { None = 0, Color = 1, Depth = 2, All = 3 };

// A render target known by a shader property name: a pass renders into it, later passes sample it.
struct RenderTargetHandle {
    int id = 0;  // Shader::PropertyToID(name); 0: none
    std::string name;
    static RenderTargetHandle Named(std::string_view name);
    bool valid() const { return id != 0; }
};

// What a feature's passes see of the camera being rendered: its targets, temporaries, and the draws.
// Made by the render pipeline for one camera; valid during that camera's frame.
class RenderContext {
public:
    RenderContext(Camera& camera, RenderTexture& colorTarget);
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    Camera& camera() const { return *_camera; }
    const CameraData& cameraData() const { return _cameraData; }
    // Everything of this camera is drawn into this (RGBA8 + 24-bit depth, the size of the camera's
    // target), then copied to the screen or the camera's target texture.
    RenderTexture& cameraColorTarget() const { return *_colorTarget; }
    const RenderTextureDescriptor& cameraTargetDescriptor() const { return _colorTarget->descriptor(); }

    // Schedules a pass for this camera at the pass's event. Called from RendererFeature::AddRenderPasses.
    void EnqueuePass(RenderPass& pass);
    const std::vector<RenderPass*>& queuedPasses() const { return _queue; }

    // A pooled render target of `desc` with `filter`, bound to the global shader texture `nameId` until
    // released. Asking again for a name that is held releases the old one first. Whatever is still held
    // when the camera's frame ends is released then (with a warning).
    RenderTexture* GetTemporaryRT(int nameId, RenderTextureDescriptor desc, FilterMode filter);
    RenderTexture* GetTemporaryRT(const RenderTargetHandle& handle, const RenderTextureDescriptor& desc,
                                  FilterMode filter) {
        return GetTemporaryRT(handle.id, desc, filter);
    }
    RenderTexture* TemporaryRT(int nameId) const;  // null when not held
    void ReleaseTemporaryRT(int nameId);
    void ReleaseTemporaryRT(const RenderTargetHandle& handle) { ReleaseTemporaryRT(handle.id); }

    // Where draws go now (null: the camera's colour target), and clearing it.
    void SetRenderTarget(RenderTexture* target);
    void ClearRenderTarget(ClearFlag flags, const Color& color);

    // Draws the enabled mesh renderers the camera sees and `filtering` admits, on the current target.
    // Returns how many renderers were drawn.
    //
    // Renderers that draw the same mesh with materials alike but for "_Color" (the same material, or
    // the same shader with the same other values) and set nothing but a colour of their own are drawn
    // together, one instanced draw per pass, when every pass drawn takes instances (GpuProgram::
    // instanced). Each batch is drawn where its first renderer comes in the sort, its renderers in sort
    // order; transparent renderers only batch with the one drawn just before, so their order stays.
    int DrawRenderers(const FilteringSettings& filtering, const DrawingSettings& drawing);
    // Off: one draw per renderer and pass, as before batching (benchmarks compare the two).
    bool instancing() const { return _instancing; }
    void SetInstancing(bool instancing) { _instancing = instancing; }
    // A full-screen pass (see Graphics::Blit); the target stays current.
    void Blit(Texture* source, RenderTexture* target, Material* material = nullptr, int pass = -1);

    // The camera's picture reaches its target (the screen, the pipeline's output target or the camera's
    // texture) through `material` instead of a plain copy: a last full-screen pass (anti-aliasing) that
    // costs no picture of its own. Null: the plain copy. Set from AddRenderPasses; the last call wins.
    void SetFinalBlit(Material* material, int pass = -1) {
        _finalBlitMaterial = material;
        _finalBlitPass = pass;
    }
    Material* finalBlitMaterial() const { return _finalBlitMaterial; }
    int finalBlitPass() const { return _finalBlitPass; }

    // A batch for sprites and text, owned by the pipeline; Begin and End it around a drawer's quads.
    SpriteBatch& spriteBatch() const { return *_spriteBatch; }

private:
    friend class RenderPipeline;
    struct Held {
        int nameId;
        RenderTexture* texture;
    };
    void ReleaseAll();

    Camera* _camera;
    RenderTexture* _colorTarget;
    CameraData _cameraData;
    SpriteBatch* _spriteBatch = nullptr;
    std::vector<RenderPass*> _queue;
    std::vector<Held> _held;
    struct Candidate {
        MeshRenderer* renderer;
        float depth;
        bool transparent;
        int batch = -1;
        int seq = 0;  // the order found in, which breaks ties in the sort
    };
    // Renderers drawn together: the same mesh, alike materials, the same winding.
    struct Batch {
        const Mesh* mesh;
        Material* material;  // what the batch draws with: the override or its first renderer's
        bool mirrored;
        bool instanced;  // whether more renderers may join
        int count = 0;
        int first = 0;  // of the batch's candidates in _order, and of its instances in the upload
    };
    bool Instanceable(const MeshRenderer& renderer, const Material& material,
                      const DrawingSettings& drawing) const;
    void DrawBatches(const DrawingSettings& drawing);

    bool _instancing = true;
    Material* _finalBlitMaterial = nullptr;
    int _finalBlitPass = -1;
    std::vector<Candidate> _candidates;  // reused by DrawRenderers
    std::vector<Batch> _batches;         // likewise
    std::vector<int> _order;             // candidates grouped by batch

    // The lists above, kept by the pipeline from one camera's frame to the next so that a warm frame
    // allocates none of them: taken over (empty, with their capacity) when the context is made, handed
    // back when it goes.
    struct Buffers {
        std::vector<RenderPass*> queue;
        std::vector<Held> held;
        std::vector<Candidate> candidates;
        std::vector<Batch> batches;
        std::vector<int> order;
    };
    void SwapBuffers(Buffers& buffers);
    Buffers* _lent = nullptr;
};

// One step a feature adds to a camera's frame. The pipeline calls, per camera that enqueued it:
// OnCameraSetup (configure the target and clear here), then, at its event, binds the configured target,
// clears it as configured and calls Execute; after the camera's picture reached its target,
// OnCameraCleanup and then FrameCleanup.
class RenderPass {
public:
    virtual ~RenderPass();

    RenderPassEvent renderPassEvent = RenderPassEvent::AfterRenderingOpaques;

    virtual void OnCameraSetup(RenderContext& context);
    virtual void Execute(RenderContext& context) = 0;
    virtual void OnCameraCleanup(RenderContext& context);
    virtual void FrameCleanup(RenderContext& context);

    // Null: the camera's colour target.
    RenderTexture* colorAttachment() const { return _colorAttachment; }
    ClearFlag clearFlag() const { return _clearFlag; }
    const Color& clearColor() const { return _clearColor; }

    // Back to the camera's target with no clear (the pipeline does this before every OnCameraSetup).
    void ResetTarget();

protected:
    void ConfigureTarget(RenderTexture* colorAttachment) { _colorAttachment = colorAttachment; }
    void ConfigureClear(ClearFlag flags, const Color& color) {
        _clearFlag = flags;
        _clearColor = color;
    }

private:
    RenderTexture* _colorAttachment = nullptr;
    ClearFlag _clearFlag = ClearFlag::None;
    Color _clearColor = Color::Black();
};

// A plug-in of the render pipeline: made once (Create), then asked for every camera of every frame to
// enqueue its passes.
class RendererFeature {
public:
    virtual ~RendererFeature();

    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    // An inactive feature adds no passes.
    bool isActive() const { return _active; }
    void SetActive(bool active) { _active = active; }

    // Called once when the feature is added to a pipeline (a graphics context is current).
    virtual void Create() = 0;
    virtual void AddRenderPasses(RenderContext& context) = 0;

protected:
    explicit RendererFeature(std::string name) : _name(std::move(name)) {}

private:
    std::string _name;
    bool _active = true;
};

}  // namespace Engine
