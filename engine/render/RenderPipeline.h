#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/PlayerLoop.h"
#include "engine/render/RendererFeature.h"

namespace Engine {

class Camera;
class GameObject;
class RenderTexture;
class Scene;
class SpriteBatch;

// Draws every enabled camera of the prepared scenes once a frame, in the Render phase, in increasing
// camera depth. Per camera (see RenderPassEvent for where the features' passes go):
//   1. the camera's colour target (RGBA8 + depth, the size of its target) is cleared to its background;
//   2. world-space UI canvases (the painting on the ground; see Canvas) and world-space drawers, then
//      opaque mesh renderers front to back;
//   3. particle systems (ParticleSystem::DrawAll) and particle drawers, then transparent mesh renderers
//      back to front;
//   4. screen-space drawers, then every ScreenText the camera sees;
//   5. the picture is copied to the screen (or the output target, when one is set) or to the camera's
//      target texture, through the final blit's material when a feature set one (anti-aliasing).
// Drawers are callbacks the UI and particle layers add; they get the camera's RenderContext.
// Nothing is drawn while no graphics context is current (runs without rendering).
class RenderPipeline {
public:
    using Drawer = std::function<void(RenderContext&)>;
    using DrawerId = uint64_t;

    explicit RenderPipeline(PlayerLoop& loop);
    ~RenderPipeline();
    RenderPipeline(const RenderPipeline&) = delete;
    RenderPipeline& operator=(const RenderPipeline&) = delete;

    // Creates the feature (its Create runs now) and keeps it; features add passes in the order added.
    RendererFeature& AddFeature(std::unique_ptr<RendererFeature> feature);
    const std::vector<std::unique_ptr<RendererFeature>>& features() const { return _features; }
    template <class T>
    T* GetFeature() const {
        for (const auto& f : _features) {
            if (auto* t = dynamic_cast<T*>(f.get())) {
                return t;
            }
        }
        return nullptr;
    }

    // Makes the pipeline draw this scene's cameras (until the scene unloads) and readies what its
    // renderers and texts need now: the pipeline's own shaders, every material's shader, mesh uploads and
    // font atlases. A shader that does not compile throws ShaderError here rather than on the first frame.
    void Prepare(Scene& scene);

    DrawerId AddWorldSpaceDrawer(Drawer drawer) { return AddDrawer(_worldDrawers, std::move(drawer)); }
    DrawerId AddParticleDrawer(Drawer drawer) { return AddDrawer(_particleDrawers, std::move(drawer)); }
    DrawerId AddScreenSpaceDrawer(Drawer drawer) { return AddDrawer(_screenDrawers, std::move(drawer)); }
    void RemoveDrawer(DrawerId id);

    // Off: every mesh renderer gets draws of its own (see RenderContext::DrawRenderers); benchmarks
    // compare the two.
    bool instancing() const { return _instancing; }
    void SetInstancing(bool instancing) { _instancing = instancing; }

    // Off: frames draw nothing (the --no-render runs).
    bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled) { _enabled = enabled; }

    // Where cameras that would draw to the screen draw instead (null: the screen). They still draw the
    // screen-space UI, at the size of the screen (see Camera::OverrideScreenSize to match the two), so a
    // frame can be rendered off-screen as it would look on a screen of that size.
    RenderTexture* outputTarget() const { return _outputTarget; }
    void SetOutputTarget(RenderTexture* target) { _outputTarget = target; }

    // One frame of every camera now (the Render phase calls this).
    void Render();
    // One camera now, whether or not it is in a prepared scene (a screenshot of a single camera).
    void RenderCamera(Camera& camera);

    // Cameras drawn in the last frame (for tests and the debug view).
    int camerasRendered() const { return _camerasRendered; }

private:
    struct DrawerEntry {
        DrawerId id;
        Drawer drawer;
    };
    struct PreparedScene {
        Scene* scene;
        CancellationTokenRegistration unload;
    };

    DrawerId AddDrawer(std::vector<DrawerEntry>& list, Drawer drawer);
    void RunDrawers(const std::vector<DrawerEntry>& list, RenderContext& context);
    void RunPasses(RenderContext& context, RenderPassEvent event);
    void CollectCameras();

    PlayerLoop& _loop;
    PlayerLoop::SystemId _system = 0;
    bool _enabled = true;
    bool _instancing = true;
    RenderTexture* _outputTarget = nullptr;
    bool _warnedNoContext = false;
    std::vector<std::unique_ptr<RendererFeature>> _features;
    std::vector<PreparedScene> _scenes;
    std::vector<DrawerEntry> _worldDrawers;
    std::vector<DrawerEntry> _particleDrawers;
    std::vector<DrawerEntry> _screenDrawers;
    DrawerId _nextDrawerId = 1;
    std::unique_ptr<SpriteBatch> _spriteBatch;
    std::vector<Camera*> _cameras;  // reused each frame
    std::vector<GameObject*> _roots;  // likewise
    RenderContext::Buffers _contextBuffers;  // lent to each camera's context
    int _camerasRendered = 0;
};

}  // namespace Engine
