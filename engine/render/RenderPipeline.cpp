/*
 * Draws the prepared scenes once per frame, camera by camera, from a callback in the loop's Render
 * phase. Prepare must have been given a scene before its cameras are found; it also readies meshes
 * and text while loading. Each camera draws into a temporary colour target, where the active
 * features' passes, the registered drawers and the built-in renderers take turns in a fixed order,
 * and the result is then blitted to the camera's texture or the pipeline's output. The sprite
 * batch and the context buffers are shared by all cameras, so cameras are drawn strictly one after
 * another.
 */
#include "engine/render/RenderPipeline.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/GraphicsContext.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ScreenText.h"
#include "engine/render/Shader.h"
#include "engine/render/SpriteBatch.h"
#include "engine/render/detail/GpuMesh.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/core/InsertionSort.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/Canvas.h"

namespace Engine {

namespace {

// One vector is handed to every root in turn, so this relies on GetComponentsInChildren appending
// rather than replacing.
template <class T>
std::vector<T*> ComponentsIn(Scene& scene) {
    std::vector<T*> out;
    for (GameObject* root : scene.RootObjects()) {
        root->GetComponentsInChildren(out, true);
    }
    return out;
}

}  // namespace

RenderPipeline::RenderPipeline(PlayerLoop& loop)
    : _loop(loop), _spriteBatch(std::make_unique<SpriteBatch>()) {
    // The callback holds this pipeline's address, so the destructor has to remove it, and the loop
    // must outlive the pipeline.
    _system = _loop.AddSystem(LoopPhase::Render, 0, [this] { Render(); });
}

RenderPipeline::~RenderPipeline() {
    _loop.RemoveSystem(_system);
}

RendererFeature& RenderPipeline::AddFeature(std::unique_ptr<RendererFeature> feature) {
    // Create runs before the feature is stored, so one that throws here is not added. The returned
    // reference stays good when the list grows, because the list moves only the owning pointers.
    feature->Create();
    _features.push_back(std::move(feature));
    return *_features.back();
}

void RenderPipeline::Prepare(Scene& scene) {
    // A scene may be prepared again: it keeps its single entry, so its cameras are not drawn
    // twice, but the readying below is repeated for what it holds now. The entry goes at unload,
    // before CollectCameras could walk a scene that is gone.
    bool known = std::any_of(_scenes.begin(), _scenes.end(),
                             [&](const PreparedScene& s) { return s.scene == &scene; });
    if (!known) {
        Scene* s = &scene;
        _scenes.push_back({s, scene.GetCancellationTokenOnUnload().Register([this, s] {
                               std::erase_if(_scenes, [&](const PreparedScene& p) { return p.scene == s; });
                           })});
    }
    if (GraphicsContext::Current() == nullptr) {
        return;  // nothing is drawn without a context; nothing to ready either
    }
    Shader::Find("Hidden/Blit");
    _spriteBatch->spriteMaterial();
    _spriteBatch->textMaterial();
    for (MeshRenderer* r : ComponentsIn<MeshRenderer>(scene)) {
        if (r->material() != nullptr && r->material()->passCount() == 0) {
            Log::Warning("RenderPipeline: material of '" + r->gameObject().name() +
                         "' has a shader with no pass");
        }
        // A renderer with blend shapes needs both meshes ready: it draws the source while all
        // weights are 0 and switches to the blended copy once one is set, for example from 0 to
        // 30.
        if (const Mesh* mesh = r->drawnMesh()) {
            detail::GpuMesh::For(*mesh);
        }
        if (const Mesh* blended = r->PrepareBlending()) {
            detail::GpuMesh::For(*blended);
        }
    }
    for (ScreenText* t : ComponentsIn<ScreenText>(scene)) {
        t->Prepare();
    }
}

RenderPipeline::DrawerId RenderPipeline::AddDrawer(std::vector<DrawerEntry>& list, Drawer drawer) {
    // One counter numbers the drawers of all three lists, which lets RemoveDrawer search them all
    // by id without being told the list.
    DrawerId id = _nextDrawerId++;
    list.push_back({id, std::move(drawer)});
    return id;
}

void RenderPipeline::RemoveDrawer(DrawerId id) {
    for (auto* list : {&_worldDrawers, &_particleDrawers, &_screenDrawers}) {
        std::erase_if(*list, [&](const DrawerEntry& e) { return e.id == id; });
    }
}

void RenderPipeline::RunDrawers(const std::vector<DrawerEntry>& list, RenderContext& context) {
    for (size_t i = 0; i < list.size(); ++i) {
        // A drawer may leave another target set; null goes back to the camera's own, before each
        // drawer and after the last.
        context.SetRenderTarget(nullptr);
        list[i].drawer(context);
    }
    context.SetRenderTarget(nullptr);
}

void RenderPipeline::RunPasses(RenderContext& context, RenderPassEvent event) {
    // The whole queue is walked for each event. A pass runs only if RenderCamera calls this with
    // its event, so a new event value needs a call there too.
    for (RenderPass* pass : context.queuedPasses()) {
        if (pass->renderPassEvent != event) {
            continue;
        }
        context.SetRenderTarget(pass->colorAttachment());
        context.ClearRenderTarget(pass->clearFlag(), pass->clearColor());
        pass->Execute(context);
    }
    context.SetRenderTarget(nullptr);
}

void RenderPipeline::CollectCameras() {
    _cameras.clear();
    for (const PreparedScene& s : _scenes) {
        s.scene->GetRootObjects(_roots);
        for (GameObject* root : _roots) {
            root->GetComponentsInChildren(_cameras, false);
        }
    }
    std::erase_if(_cameras, [](const Camera* c) { return !c->isActiveAndEnabled(); });
    // Lower depth draws first: of depths 0 and 1 sharing an output, 1 is blitted last and ends up
    // on top.
    InsertionSort(_cameras.begin(), _cameras.end(),
                  [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
}

void RenderPipeline::Render() {
    // Reset ahead of the early returns, so a disabled or contextless frame reports 0. A camera
    // whose failure RenderCamera catches still counts.
    _camerasRendered = 0;
    if (!_enabled) {
        return;
    }
    if (GraphicsContext::Current() == nullptr) {
        if (!_warnedNoContext) {
            _warnedNoContext = true;
            Log::Warning("RenderPipeline: no graphics context is current; frames are not drawn");
        }
        return;
    }
    CollectCameras();
    for (Camera* camera : _cameras) {
        RenderCamera(*camera);
        ++_camerasRendered;
    }
    detail::TrimGpuMeshes();
}

void RenderPipeline::RenderCamera(Camera& camera) {
    const RenderTextureDescriptor desc{camera.pixelWidth(), camera.pixelHeight(), TextureFormat::RGBA8, 24,
                                       FilterMode::Bilinear};
    RenderTexture* color = RenderTexture::GetTemporary(desc);
    RenderTexture* output = camera.targetTexture() != nullptr ? camera.targetTexture() : _outputTarget;
    try {
        RenderContext context(camera, *color);
        context.SwapBuffers(_contextBuffers);
        context._lent = &_contextBuffers;
        context._spriteBatch = _spriteBatch.get();
        context.SetInstancing(_instancing);
        for (const auto& feature : _features) {
            if (feature->isActive()) {
                feature->AddRenderPasses(context);
            }
        }
        InsertionSort(context._queue.begin(), context._queue.end(), [](const RenderPass* a, const RenderPass* b) {
            return a->renderPassEvent < b->renderPassEvent;
        });
        for (RenderPass* pass : context._queue) {
            // Targets are cleared before setup so that a pass does not keep the one it chose for
            // the previous camera.
            pass->ResetTarget();
            pass->OnCameraSetup(context);
        }

        context.SetRenderTarget(nullptr);
        Graphics::Clear(camera.backgroundColor());
        RunPasses(context, RenderPassEvent::BeforeRenderingPrepasses);
        RunPasses(context, RenderPassEvent::AfterRenderingPrepasses);
        RunPasses(context, RenderPassEvent::BeforeRenderingOpaques);
        Canvas::DrawWorldSpaceCanvases(context);
        RunDrawers(_worldDrawers, context);
        // Nearest first lets the depth test reject hidden pixels early; the transparent draw below
        // goes farthest first because blending depends on order.
        context.DrawRenderers({RenderQueueRange::opaque()}, {{}, SortingCriteria::FrontToBack});
        RunPasses(context, RenderPassEvent::AfterRenderingOpaques);
        RunPasses(context, RenderPassEvent::BeforeRenderingTransparents);
        ParticleSystem::DrawAll(context);
        RunDrawers(_particleDrawers, context);
        context.DrawRenderers({RenderQueueRange::transparent()}, {{}, SortingCriteria::BackToFront});
        RunPasses(context, RenderPassEvent::AfterRenderingTransparents);
        RunPasses(context, RenderPassEvent::BeforeRenderingPostProcessing);
        RunDrawers(_screenDrawers, context);
        if (camera.targetTexture() == nullptr) {
            Canvas::DrawScreenSpaceCanvases(context);  // the UI over the picture, on the screen only
        }
        // Unlike the screen-space canvases, these texts are also drawn for a camera with a target
        // texture, subject only to its layers.
        _spriteBatch->BeginScreen(desc.width, desc.height);
        for (ScreenText* text : ScreenText::enabledTexts()) {
            if (camera.SeesLayer(text->gameObject().layer())) {
                text->Draw(*_spriteBatch);
            }
        }
        _spriteBatch->End();
        RunPasses(context, RenderPassEvent::AfterRendering);

        Graphics::Blit(color, output, context.finalBlitMaterial(), context.finalBlitPass());
        for (RenderPass* pass : context._queue) {
            pass->OnCameraCleanup(context);
        }
        // A second loop, so every pass has had OnCameraCleanup before the first FrameCleanup.
        for (RenderPass* pass : context._queue) {
            pass->FrameCleanup(context);
        }
    } catch (const std::exception& e) {
        // One bad camera (a pass that fails, a missing shader) must not take the frame loop down.
        Log::Error("RenderPipeline: camera '" + camera.gameObject().name() + "': " + e.what());
        // The exception may have come between BeginScreen and End, and the next camera uses the
        // same batch.
        _spriteBatch->Abandon();
    }
    // Outside the try, so the temporary target goes back after a caught failure as well.
    RenderTexture::ReleaseTemporary(color);
    Graphics::SetRenderTarget(output);
}

}  // namespace Engine
