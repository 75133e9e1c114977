/*
 * Turns the screen's safe rectangle into anchor fractions for the RectTransform on the same
 * object. The fractions fit only under a parent that covers the whole screen.
 */
#include "game/ui/SafeArea.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"

namespace GameUI {

void SafeArea::OnEnable() {
    auto* rect = gameObject().GetComponent<Engine::RectTransform>();
    if (rect == nullptr) {
        return;
    }
    const Engine::Rect area = Engine::Screen::safeArea();
    const glm::vec2 screen = Engine::Screen::size();
    rect->SetAnchorMin(area.min() / screen);
    rect->SetAnchorMax(area.max() / screen);
}

}  // namespace GameUI
