#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "engine/scene/Component.h"

namespace Engine {

class Camera;
class Graphic;
class RenderContext;
class SpriteBatch;

// How a canvas is shown.
//   WorldSpace          its rectangles are quads in the scene, placed by their transforms and drawn by
//                       cameras in the pipeline's world-space stage, depth-tested against the scene
//                       (not writing depth), so meshes drawn later stand on top of them.
//   ScreenSpaceOverlay  over the picture, after everything else a screen camera draws (no depth test). The
//                       canvas drives its own RectTransform and transform: it covers the whole screen,
//                       its rectangle is the screen size divided by scaleFactor(), and one canvas unit is
//                       scaleFactor() pixels, so world coordinates below it are screen pixels (origin at
//                       the bottom-left). Such a canvas belongs at the root of the scene.
enum class RenderMode { ScreenSpaceOverlay, WorldSpace };

// The root of a piece of UI: draws the enabled Graphics of its active object subtree, in hierarchy order
// (an object before its children, children in order, so later ones cover earlier ones), each as the quads
// it populates over its RectTransform's rect, tinted by its colour and clipped by the RectMask2Ds above it
// (its own object included).
//
// A canvas enabled somewhere below another one draws its own subtree itself, with its own settings; the
// outer canvas leaves that subtree out. Canvases are drawn in increasing sortingOrder, equal orders in
// the order they were enabled. A canvas below another one takes its render mode and world camera from
// the outermost one (its root canvas); only its sorting order is its own, and only a root canvas drives
// its transform in screen space.
//
// Scaling (screen space): with a reference resolution of zero (the default) one canvas unit is one pixel.
// Otherwise the scale is the screen's size against the reference resolution, blended between width
// (matchWidthOrHeight 0) and height (1) on a log scale: 2 ^ lerp(log2(w / refW), log2(h / refH), match).
// A UI laid out for 1080 x 1920 thus keeps its proportions on any screen of that shape.
class Canvas : public Component {
public:
    RenderMode renderMode() const { return _renderMode; }
    void SetRenderMode(RenderMode mode);

    // Screen-space scaling (see above).
    const glm::vec2& referenceResolution() const { return _referenceResolution; }
    void SetReferenceResolution(const glm::vec2& resolution);
    float matchWidthOrHeight() const { return _match; }
    void SetMatchWidthOrHeight(float match);
    // Pixels per canvas unit in screen space (1 in world space).
    float scaleFactor() const;

    // The outermost enabled canvas at or above this one (this one when there is none above).
    const Canvas& rootCanvas() const;
    bool isRootCanvas() const { return &rootCanvas() == this; }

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

    // The topmost raycast-target graphic of what this canvas draws under a screen point (pixels, bottom-left
    // origin), seen through `camera` (null for screen space), or null. See EventSystem.
    Graphic* Raycast(const glm::vec2& screenPoint, const Camera* camera) const;
    // The camera through which a world-space canvas takes pointer events: its world camera, else the main
    // camera when that sees the canvas's layer; null for screen space (and when there is none).
    Camera* eventCamera() const;

    // A root screen-space canvas: lays its RectTransform and transform over the screen as it is now.
    // Done when it is enabled or its settings change, and before every draw and every pointer step, so a
    // resized screen is followed within the frame.
    void UpdateScreenLayout();

    // Canvases enabled on active objects, in the order they were enabled.
    static const std::vector<Canvas*>& enabledCanvases();
    // The screen-space canvases that draw, bottom first (increasing sorting order, then enable order).
    static void ScreenSpaceCanvases(std::vector<Canvas*>& out);
    // The world-space canvases that draw, bottom first.
    static void WorldSpaceCanvases(std::vector<Canvas*>& out);
    // The world-space stage of a camera: every world-space canvas that camera draws, in sorting order,
    // on the context's current target with its sprite batch. The render pipeline calls this.
    static void DrawWorldSpaceCanvases(RenderContext& context);
    // The screen-space stage: every screen-space canvas, in sorting order, over the camera's picture
    // (a batch begun in pixels of the camera's target). The render pipeline calls this for cameras that
    // draw to the screen.
    static void DrawScreenSpaceCanvases(RenderContext& context);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    RenderMode _renderMode = RenderMode::WorldSpace;
    glm::vec2 _referenceResolution{0.0f, 0.0f};
    float _match = 0.0f;
    Camera* _worldCamera = nullptr;
    int _sortingOrder = 0;
};

}  // namespace Engine
