#include "game/ui/SafeArea.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"

namespace GameUI {

void SafeArea::OnEnable() {
    Apply();
}

void SafeArea::LateUpdate() {
    if (Engine::Screen::safeArea() != _applied || Engine::Screen::size() != _appliedScreen) {
        Apply();
    }
}

void SafeArea::Apply() {
    auto* rect = gameObject().GetComponent<Engine::RectTransform>();
    if (rect == nullptr) {
        return;
    }
    const Engine::Rect area = Engine::Screen::safeArea();
    const glm::vec2 screen = Engine::Screen::size();
    _applied = area;
    _appliedScreen = screen;
    rect->SetAnchorMin(area.min() / screen);
    rect->SetAnchorMax(area.max() / screen);
}

}  // namespace GameUI
