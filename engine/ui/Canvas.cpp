/*
 * Lays out, draws and hit-tests trees of UI objects. Enabled canvases register in a shared list;
 * the draw functions pick those that belong to the screen or to the current camera, sort them and
 * let each one walk its own subtree. Drawing and raycasting share that walk and differ in the
 * visitor they hand it, so hits are judged in draw order. The masks in force and the scratch lists
 * are globals reused between calls, so no draw or raycast may start inside another.
 */
#include "engine/core/InsertionSort.h"
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "engine/render/Camera.h"
#include "engine/render/RendererFeature.h"
#include "engine/render/SpriteBatch.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UIQuad.h"

namespace Engine {

namespace {

std::vector<Canvas*> g_canvases;  // enabled, in enable order
// Reused by every draw, so a steady frame allocates nothing: canvases are drawn on the main thread, one
// at a time.
std::vector<Canvas*> g_drawn;
std::vector<UIQuad> g_quads;
std::vector<const RectMask2D*> g_masks;  // the masks above the object being drawn, outermost first

std::optional<Rect> Intersect(const Rect& a, const Rect& b) {
    const float xMin = std::max(a.xMin(), b.xMin());
    const float yMin = std::max(a.yMin(), b.yMin());
    const float xMax = std::min(a.xMax(), b.xMax());
    const float yMax = std::min(a.yMax(), b.yMax());
    if (!(xMax > xMin && yMax > yMin)) {
        return std::nullopt;
    }
    return Rect::MinMax(xMin, yMin, xMax, yMax);
}

// The intersection of the masks' rectangles in the local plane of an object with this local-to-world
// matrix; `visible` turns false when they leave nothing.
std::optional<Rect> ClipRectFor(const glm::mat4& localToWorld, bool& visible) {
    // An empty result has two meanings, which `visible` tells apart: true means no mask limits the
    // object, false means the masks leave nothing of it.
    visible = true;
    std::optional<Rect> clip;
    if (g_masks.empty()) {
        return clip;
    }
    // Inverted once for all masks, and only when there is at least one.
    const glm::mat4 worldToLocal = glm::inverse(localToWorld);
    for (const RectMask2D* mask : g_masks) {
        std::optional<Rect> r = mask->ClipRectIn(worldToLocal);
        if (!r) {
            continue;
        }
        // The first rectangle is taken as it is; each later one can only shrink it.
        clip = clip ? Intersect(*clip, *r) : r;
        if (!clip) {
            visible = false;
            break;
        }
    }
    return clip;
}

// Walks what a canvas draws in draw order, calling visit(graphic, rect) for every live graphic with an
// area, with g_masks holding the masks above it. A canvas of its own lower down is left out.
template <class Visit>
void Walk(const GameObject& object, bool root, Visit& visit) {
    // Masks pushed from here on belong to this object and its subtree; cutting the list back to
    // this length on the way out hides them from its siblings.
    const size_t outerMasks = g_masks.size();
    bool hasGraphic = false;
    // A full pass over the components before anything is visited: a canvas or mask counts for the
    // whole object, even when it is listed after a graphic. A mask therefore clips the graphics on
    // its own object too.
    for (const auto& component : object.components()) {
        const Component* c = component.get();
        if (!c->isActiveAndEnabled()) {
            continue;
        }
        if (!root && dynamic_cast<const Canvas*>(c) != nullptr) {
            // Masks listed before the canvas on this object may already have been pushed.
            g_masks.resize(outerMasks);
            return;  // a canvas of its own draws this subtree
        }
        if (const auto* mask = dynamic_cast<const RectMask2D*>(c)) {
            g_masks.push_back(mask);
        } else if (dynamic_cast<const Graphic*>(c) != nullptr) {
            hasGraphic = true;
        }
    }

    const RectTransform* rt = hasGraphic ? object.GetComponent<RectTransform>() : nullptr;
    const Rect rect = rt != nullptr ? rt->rect() : Rect();
    // An object without an area skips only its own graphics; its children are still walked, as
    // they have rectangles of their own.
    if (rect.width > 0.0f && rect.height > 0.0f) {
        for (size_t i = 0; i < object.components().size(); ++i) {
            const auto* graphic = dynamic_cast<const Graphic*>(object.components()[i].get());
            if (graphic != nullptr && graphic->isActiveAndEnabled()) {
                visit(*graphic, *rt);
            }
        }
    }

    // Children come after their parent and in sibling order, so later ones are drawn on top.
    // activeSelf is enough here because the walk never goes down through an inactive child.
    for (const Transform* child : object.transform().children()) {
        if (child->gameObject().activeSelf()) {
            Walk(child->gameObject(), false, visit);
        }
    }
    g_masks.resize(outerMasks);
}

// Sends a graphic's quads to the batch, clipped in the graphic's local plane and multiplied by its
// tint.
struct DrawVisitor {
    SpriteBatch& batch;

    void operator()(const Graphic& graphic, const RectTransform&) {
        const glm::mat4& localToWorld = graphic.transform().localToWorldMatrix();
        bool visible = true;
        const std::optional<Rect> clip = ClipRectFor(localToWorld, visible);
        if (!visible) {
            return;
        }
        const Color& tint = graphic.tint();
        // A texture that holds coverage is drawn with the batch's text material, whatever material
        // the graphic names.
        Material* material = graphic.mainTextureIsCoverage() ? &batch.textMaterial() : graphic.material();
        Texture* texture = graphic.mainTexture();
        g_quads = graphic.quads();  // a copy: clipping cuts it
        for (UIQuad& quad : g_quads) {
            const Color color(quad.color.r * tint.r, quad.color.g * tint.g, quad.color.b * tint.b,
                              quad.color.a * tint.a);
            // Alphas multiply, so 0.5 under a tint of 0.5 draws at 0.25. The alpha is tested
            // first, which spares fully transparent quads the clipping.
            if (color.a <= 0.0f || (clip && !ClipQuad(quad, *clip))) {
                continue;  // invisible or clipped away
            }
            batch.Draw(texture, localToWorld, quad.rect, quad.uv, color, material);
        }
    }
};

// Finds the topmost graphic under a screen point. It tests the whole rectangle, not the quads, so
// transparent parts of a graphic are hit as well.
struct RaycastVisitor {
    glm::vec2 screen;
    const Camera* camera;
    Graphic* hit = nullptr;

    void operator()(const Graphic& graphic, const RectTransform& rt) {
        if (!graphic.raycastTarget() || !rt.ContainsScreenPoint(screen, camera)) {
            return;
        }
        for (const RectMask2D* mask : g_masks) {
            const RectTransform* m = mask->gameObject().GetComponent<RectTransform>();
            if (m != nullptr && !m->ContainsScreenPoint(screen, camera)) {
                return;  // clipped away there
            }
        }
        // The walk is not cut short at a hit: each later one replaces it, and the last one stands.
        hit = const_cast<Graphic*>(&graphic);  // later in draw order: on top
    }
};

// Ascending, so a canvas with a higher sortingOrder is drawn later and covers the others.
void SortByOrder(std::vector<Canvas*>& canvases) {
    InsertionSort(canvases.begin(), canvases.end(),
                  [](const Canvas* a, const Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
}

}  // namespace

const std::vector<Canvas*>& Canvas::enabledCanvases() {
    return g_canvases;
}

void Canvas::OnEnable() {
    g_canvases.push_back(this);
    UpdateScreenLayout();
}

void Canvas::OnDisable() {
    // The rest keep their enable order.
    std::erase(g_canvases, this);
}

void Canvas::SetRenderMode(RenderMode mode) {
    _renderMode = mode;
    UpdateScreenLayout();
}

void Canvas::SetReferenceResolution(const glm::vec2& resolution) {
    _referenceResolution = resolution;
    UpdateScreenLayout();
}

void Canvas::SetMatchWidthOrHeight(float match) {
    // 0 follows the width alone, 1 the height alone.
    _match = std::clamp(match, 0.0f, 1.0f);
    UpdateScreenLayout();
}

// Screen pixels per canvas unit, taken from the root canvas, so nested canvases share its scale.
// World-space roots and unusable reference sizes give 1.
float Canvas::scaleFactor() const {
    const Canvas& root = rootCanvas();
    if (root._renderMode != RenderMode::ScreenSpaceOverlay) {
        return 1.0f;
    }
    const glm::vec2 ref = root._referenceResolution;
    if (!(ref.x > 0.0f && ref.y > 0.0f)) {
        return 1.0f;
    }
    const glm::vec2 screen = Screen::size();
    const float logWidth = std::log2(screen.x / ref.x);
    const float logHeight = std::log2(screen.y / ref.y);
    // Blending logarithms makes opposite changes cancel out: with a reference of 800x600 and a
    // screen of 1600x300 the logs are 1 and -1, so a match of 0.5 gives exp2(0) = 1, where
    // averaging the ratios 2 and 0.5 would give 1.25.
    return std::exp2(logWidth + (logHeight - logWidth) * root._match);
}

// Climbs all the way up, so the outermost enabled canvas wins, not the nearest. Without one above,
// the canvas is its own root.
const Canvas& Canvas::rootCanvas() const {
    const Canvas* root = this;
    for (const Transform* t = transform().parent(); t != nullptr; t = t->parent()) {
        for (const auto& c : t->gameObject().components()) {
            if (const auto* canvas = dynamic_cast<const Canvas*>(c.get());
                canvas != nullptr && canvas->isActiveAndEnabled()) {
                root = canvas;
                break;
            }
        }
    }
    return *root;
}

// Fits an overlay root to the screen. It runs before every screen draw, so each property is
// compared first and written only when it differs; a steady frame changes nothing.
void Canvas::UpdateScreenLayout() {
    if (_renderMode != RenderMode::ScreenSpaceOverlay || !isActiveAndEnabled() || !isRootCanvas()) {
        return;
    }
    RectTransform* rt = gameObject().GetComponent<RectTransform>();
    if (rt == nullptr) {
        rt = &gameObject().AddComponent<RectTransform>();
    }
    const float scale = scaleFactor();
    const glm::vec2 screen = Screen::size();
    // Size times scale covers the screen: at 3840x2160 with a scale of 2, the canvas is 1920x1080
    // units, centred at (1920, 1080).
    const glm::vec2 size = screen / scale;
    if (!(rt->anchorMin() == glm::vec2(0.5f)) || !(rt->anchorMax() == glm::vec2(0.5f))) {
        rt->SetAnchorMin({0.5f, 0.5f});
        rt->SetAnchorMax({0.5f, 0.5f});
    }
    if (!(rt->pivot() == glm::vec2(0.5f))) {
        rt->SetPivot({0.5f, 0.5f});
    }
    if (!(rt->sizeDelta() == size)) {
        rt->SetSizeDelta(size);  // lays the children out again
    }
    Transform& t = transform();
    const glm::vec3 position(screen * 0.5f, 0.0f);
    if (!(t.position() == position)) {
        t.SetPosition(position);
    }
    if (!(t.rotation() == glm::quat(1.0f, 0.0f, 0.0f, 0.0f))) {
        t.SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
    const glm::vec3 localScale(scale, scale, scale);
    if (!(t.localScale() == localScale)) {
        t.SetLocalScale(localScale);
    }
}

void Canvas::ScreenSpaceCanvases(std::vector<Canvas*>& out) {
    out.clear();
    for (Canvas* canvas : g_canvases) {
        // The root's mode decides, not the canvas's own. Nested canvases are listed too, since the
        // walk of an outer canvas leaves them out.
        if (canvas->rootCanvas()._renderMode == RenderMode::ScreenSpaceOverlay) {
            out.push_back(canvas);
        }
    }
    SortByOrder(out);
}

void Canvas::WorldSpaceCanvases(std::vector<Canvas*>& out) {
    out.clear();
    for (Canvas* canvas : g_canvases) {
        if (canvas->rootCanvas()._renderMode == RenderMode::WorldSpace) {
            out.push_back(canvas);
        }
    }
    SortByOrder(out);
}

bool Canvas::IsDrawnInWorldBy(const Camera& camera) const {
    const Canvas& root = rootCanvas();
    if (root._renderMode != RenderMode::WorldSpace || !isActiveAndEnabled()) {
        return false;
    }
    // An assigned camera settles it alone, without a look at layers; otherwise the layer of this
    // canvas's own object counts, not the root's.
    if (root._worldCamera != nullptr) {
        return root._worldCamera == &camera;
    }
    return camera.SeesLayer(gameObject().layer());
}

// Null for an overlay canvas, and also for a world-space one when no camera is assigned and the
// main camera is missing or does not see its layer.
Camera* Canvas::eventCamera() const {
    const Canvas& root = rootCanvas();
    if (root._renderMode != RenderMode::WorldSpace) {
        return nullptr;
    }
    if (root._worldCamera != nullptr) {
        return root._worldCamera;
    }
    Camera* main = Camera::main();
    return main != nullptr && main->SeesLayer(gameObject().layer()) ? main : nullptr;
}

void Canvas::DrawWorldSpaceCanvases(RenderContext& context) {
    g_drawn.clear();
    for (Canvas* canvas : g_canvases) {
        if (canvas->IsDrawnInWorldBy(context.camera())) {
            g_drawn.push_back(canvas);
        }
    }
    // Returns before the batch is begun, so a camera with no canvases costs it nothing.
    if (g_drawn.empty()) {
        return;
    }
    SortByOrder(g_drawn);
    SpriteBatch& batch = context.spriteBatch();
    batch.BeginWorld(context.cameraData());
    for (const Canvas* canvas : g_drawn) {
        canvas->Draw(batch);
    }
    batch.End();
}

void Canvas::DrawScreenSpaceCanvases(RenderContext& context) {
    ScreenSpaceCanvases(g_drawn);
    if (g_drawn.empty()) {
        return;
    }
    SpriteBatch& batch = context.spriteBatch();
    batch.BeginScreen(context.camera().pixelWidth(), context.camera().pixelHeight());
    for (Canvas* canvas : g_drawn) {
        // Catches a change of screen size, which no setter here announces. The root is refreshed
        // even when a nested canvas is drawn, as the layout hangs on it.
        const_cast<Canvas&>(canvas->rootCanvas()).UpdateScreenLayout();
        canvas->Draw(batch);
    }
    batch.End();
}

void Canvas::Draw(SpriteBatch& batch) const {
    g_masks.clear();
    DrawVisitor visit{batch};
    // Passing true for `root` keeps the walk from stopping at this very canvas.
    Walk(gameObject(), true, visit);
    g_masks.clear();
}

// Returns null when nothing that accepts raycasts lies under the point.
Graphic* Canvas::Raycast(const glm::vec2& screenPoint, const Camera* camera) const {
    g_masks.clear();
    RaycastVisitor visit{screenPoint, camera};
    Walk(gameObject(), true, visit);
    g_masks.clear();
    return visit.hit;
}

}  // namespace Engine
