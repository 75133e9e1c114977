#include "engine/ui/Canvas.h"

#include <algorithm>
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
    visible = true;
    std::optional<Rect> clip;
    if (g_masks.empty()) {
        return clip;
    }
    const glm::mat4 worldToLocal = glm::inverse(localToWorld);
    for (const RectMask2D* mask : g_masks) {
        std::optional<Rect> r = mask->ClipRectIn(worldToLocal);
        if (!r) {
            continue;
        }
        clip = clip ? Intersect(*clip, *r) : r;
        if (!clip) {
            visible = false;
            break;
        }
    }
    return clip;
}

void DrawObject(const GameObject& object, SpriteBatch& batch, bool root) {
    const size_t outerMasks = g_masks.size();
    bool hasGraphic = false;
    for (const auto& component : object.components()) {
        const Component* c = component.get();
        if (!c->isActiveAndEnabled()) {
            continue;
        }
        if (!root && dynamic_cast<const Canvas*>(c) != nullptr) {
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
    if (rect.width > 0.0f && rect.height > 0.0f) {
        const glm::mat4& localToWorld = object.transform().localToWorldMatrix();
        bool visible = true;
        const std::optional<Rect> clip = ClipRectFor(localToWorld, visible);
        for (size_t i = 0; visible && i < object.components().size(); ++i) {
            const auto* graphic = dynamic_cast<const Graphic*>(object.components()[i].get());
            if (graphic == nullptr || !graphic->isActiveAndEnabled()) {
                continue;
            }
            g_quads.clear();
            graphic->PopulateQuads(rect, g_quads);
            for (UIQuad& quad : g_quads) {
                if (quad.color.a <= 0.0f || (clip && !ClipQuad(quad, *clip))) {
                    continue;  // invisible or clipped away
                }
                batch.Draw(graphic->mainTexture(), localToWorld, quad.rect, quad.uv, quad.color);
            }
        }
    }

    for (const Transform* child : object.transform().children()) {
        if (child->gameObject().activeSelf()) {
            DrawObject(child->gameObject(), batch, false);
        }
    }
    g_masks.resize(outerMasks);
}

}  // namespace

const std::vector<Canvas*>& Canvas::enabledCanvases() {
    return g_canvases;
}

void Canvas::OnEnable() {
    g_canvases.push_back(this);
}

void Canvas::OnDisable() {
    std::erase(g_canvases, this);
}

bool Canvas::IsDrawnInWorldBy(const Camera& camera) const {
    if (_renderMode != RenderMode::WorldSpace || !isActiveAndEnabled()) {
        return false;
    }
    if (_worldCamera != nullptr) {
        return _worldCamera == &camera;
    }
    return camera.SeesLayer(gameObject().layer());
}

void Canvas::DrawWorldSpaceCanvases(RenderContext& context) {
    g_drawn.clear();
    for (Canvas* canvas : g_canvases) {
        if (canvas->IsDrawnInWorldBy(context.camera())) {
            g_drawn.push_back(canvas);
        }
    }
    if (g_drawn.empty()) {
        return;
    }
    std::stable_sort(g_drawn.begin(), g_drawn.end(),
                     [](const Canvas* a, const Canvas* b) { return a->_sortingOrder < b->_sortingOrder; });
    SpriteBatch& batch = context.spriteBatch();
    batch.BeginWorld(context.cameraData());
    for (const Canvas* canvas : g_drawn) {
        canvas->Draw(batch);
    }
    batch.End();
}

void Canvas::Draw(SpriteBatch& batch) const {
    g_masks.clear();
    DrawObject(gameObject(), batch, true);
    g_masks.clear();
}

}  // namespace Engine
