/*
 * Builds the quads a graphic draws and keeps them until they go stale. quads() populates them over
 * the current rect, lets the object's enabled mesh modifiers rewrite them in place, and remembers
 * the rect and modifier count it built with, to compare on the next call. canvas() climbs the
 * parents to find which canvas draws the graphic.
 */
#include "engine/ui/Graphic.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/MeshModifier.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

void Graphic::PopulateQuads(const Rect& rect, std::vector<UIQuad>& quads) const {
    quads.push_back({rect, Rect(0.0f, 0.0f, 1.0f, 1.0f), color()});
}

const std::vector<UIQuad>& Graphic::quads() const {
    const RectTransform* rt = rectTransform();
    const Rect rect = rt != nullptr ? rt->rect() : Rect();
    // The modifiers that apply now, so one switched on or off rebuilds too.
    int modifiers = 0;
    for (const auto& c : gameObject().components()) {
        if (dynamic_cast<const IMeshModifier*>(c.get()) != nullptr && c->isActiveAndEnabled()) {
            ++modifiers;
        }
    }
    if (_quadsDirty || !(rect == _quadsRect) || modifiers != _quadsModifiers) {
        // Rebuilding starts from an empty list, so modifiers get freshly populated quads and a
        // skew, say, isn't applied twice.
        _quads.clear();
        if (rt != nullptr) {
            PopulateQuads(rect, _quads);
            for (const auto& c : gameObject().components()) {
                if (auto* m = dynamic_cast<IMeshModifier*>(c.get()); m != nullptr && c->isActiveAndEnabled()) {
                    m->ModifyQuads(rect, _quads);
                }
            }
        }
        _quadsRect = rect;
        _quadsModifiers = modifiers;
        _quadsDirty = false;
    }
    return _quads;
}

RectTransform* Graphic::rectTransform() const {
    return gameObject().GetComponent<RectTransform>();
}

Canvas* Graphic::canvas() const {
    // Starts at the graphic's own object; a disabled canvas is passed over for one further up.
    for (const Transform* t = &transform(); t != nullptr; t = t->parent()) {
        for (const auto& c : t->gameObject().components()) {
            if (auto* canvas = dynamic_cast<Canvas*>(c.get()); canvas != nullptr && canvas->isActiveAndEnabled()) {
                return canvas;
            }
        }
    }
    return nullptr;
}

}  // namespace Engine
