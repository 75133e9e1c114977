/*
 * Stores two mirror flags and applies them to the quads handed to ModifyQuads. Changing a flag
 * through its setter marks the graphic dirty, so its quads are built again.
 */
#include "game/ui/UIFlippable.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Graphic.h"

namespace GameUI {

void UIFlippable::SetHorizontal(bool value) {
    horizontal = value;
    Rebuild();
}

void UIFlippable::SetVertical(bool value) {
    vertical = value;
    Rebuild();
}

void UIFlippable::Rebuild() {
    if (auto* graphic = gameObject().GetComponent<Engine::Graphic>()) {
        graphic->SetVerticesDirty();
    }
}

void UIFlippable::ModifyQuads(const Engine::Rect& rect, std::vector<Engine::UIQuad>& quads) {
    if (!horizontal && !vertical) {
        return;
    }
    // All quads share the rect's centre as their axis, so a picture made of several pieces is
    // mirrored as a whole: across a rect from 0 to 100, a piece at 10 to 30 moves to 70 to 90.
    const glm::vec2 centre = rect.center();
    for (Engine::UIQuad& quad : quads) {
        Engine::MirrorQuad(quad, centre, horizontal, vertical);
    }
}

}  // namespace GameUI
