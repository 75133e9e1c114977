#pragma once

#include <vector>

#include "engine/scene/Component.h"

namespace Engine {

class Camera;
class RenderContext;
class SpriteBatch;

// How a canvas is shown.
//   WorldSpace          its rectangles are quads in the scene, placed by their transforms and drawn by
//                       cameras in the pipeline's world-space stage, depth-tested against the scene
//                       (not writing depth), so meshes drawn later stand on top of them.
//   ScreenSpaceOverlay  reserved for UI over the picture; not implemented yet: such a canvas draws nothing.
enum class RenderMode { ScreenSpaceOverlay, WorldSpace };

// The root of a piece of UI: draws the enabled Graphics of its active object subtree, in hierarchy order
// (an object before its children, children in order, so later ones cover earlier ones), each as the quads
// it populates over its RectTransform's rect, tinted by its colour and clipped by the RectMask2Ds above it
// (its own object included).
//
// A canvas enabled somewhere below another one draws its own subtree itself, with its own settings; the
// outer canvas leaves that subtree out. Canvases are drawn in increasing sortingOrder, equal orders in
// the order they were enabled.
class Canvas : public Component {
public:
    RenderMode renderMode() const { return _renderMode; }
    void SetRenderMode(RenderMode mode) { _renderMode = mode; }

    // The one camera that draws this canvas (not owned; clear it before the camera goes). Null: every
    // camera whose culling mask has the canvas object's layer.
    Camera* worldCamera() const { return _worldCamera; }
    void SetWorldCamera(Camera* camera) { _worldCamera = camera; }

    int sortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order) { _sortingOrder = order; }

    // Whether `camera` draws this canvas in its world-space stage.
    bool IsDrawnInWorldBy(const Camera& camera) const;

    // Adds the subtree's quads to a batch begun in the canvas's space (world: BeginWorld).
    void Draw(SpriteBatch& batch) const;

    // Canvases enabled on active objects, in the order they were enabled.
    static const std::vector<Canvas*>& enabledCanvases();
    // The world-space stage of a camera: every world-space canvas that camera draws, in sorting order,
    // on the context's current target with its sprite batch. The render pipeline calls this.
    static void DrawWorldSpaceCanvases(RenderContext& context);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    RenderMode _renderMode = RenderMode::WorldSpace;
    Camera* _worldCamera = nullptr;
    int _sortingOrder = 0;
};

}  // namespace Engine
