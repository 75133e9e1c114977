/*
 * Turns the screen's safe area into RectTransform anchors, either by setting them to the area
 * itself on enable, or by squeezing the authored anchors into it and applying them again whenever
 * the area or screen size changes.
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

void SafeAreaAnchors::Map(glm::vec2 screen, const Engine::Rect& safeArea, glm::vec2& anchorMin,
                          glm::vec2& anchorMax) {
    // On a screen 2000 high with a safe area from 100 to 1900, lo.y is 0.05 and span.y 0.9, so an
    // authored 1 becomes 0.95.
    const glm::vec2 lo = safeArea.min() / screen;
    const glm::vec2 span = safeArea.size() / screen;
    anchorMin = lo + anchorMin * span;
    anchorMax = lo + anchorMax * span;
}

void SafeAreaAnchors::OnEnable() {
    Apply();
}

void SafeAreaAnchors::LateUpdate() {
    if (Engine::Screen::safeArea() != _appliedArea || Engine::Screen::size() != _appliedScreen) {
        Apply();
    }
}

void SafeAreaAnchors::Apply() {
    auto* rect = gameObject().GetComponent<Engine::RectTransform>();
    if (rect == nullptr) {
        return;
    }
    // Captured once, before the first write below: mapping the already mapped anchors would shrink
    // them further at each call.
    if (!_authored) {
        _authored = true;
        _authoredMin = rect->anchorMin();
        _authoredMax = rect->anchorMax();
    }
    _appliedArea = Engine::Screen::safeArea();
    _appliedScreen = Engine::Screen::size();
    glm::vec2 anchorMin = _authoredMin;
    glm::vec2 anchorMax = _authoredMax;
    Map(_appliedScreen, _appliedArea, anchorMin, anchorMax);
    rect->SetAnchorMin(anchorMin);
    rect->SetAnchorMax(anchorMax);
}

}  // namespace GameUI
