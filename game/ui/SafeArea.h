#pragma once

#include <glm/vec2.hpp>

#include "engine/math/Rect.h"
#include "engine/scene/Component.h"

namespace GameUI {

// Fits its own RectTransform's anchors to the screen's safe area, so what lies inside it keeps clear of
// notches and system bars. Read each time it is enabled; later changes wait for the next enable.
class SafeArea : public Engine::Component {
protected:
    void OnEnable() override;
};

// Keeps its RectTransform's anchors as authored, but as fractions of the screen's safe area instead of
// the whole parent: for a panel hanging under the UI root (which covers the whole screen) that must keep
// clear of a notch, as the HUD laid out from the top edge. Follows later changes of the screen size and
// the safe area (a browser that reports its insets late, the store screenshots' phone sizes).
class SafeAreaAnchors : public Engine::Component {
public:
    // The anchors for authored `anchorMin` / `anchorMax` on a screen of `screen` with `safeArea` (pixels,
    // origin at the bottom-left).
    static void Map(glm::vec2 screen, const Engine::Rect& safeArea, glm::vec2& anchorMin, glm::vec2& anchorMax);

protected:
    void OnEnable() override;
    void LateUpdate() override;

private:
    void Apply();

    bool _authored = false;
    glm::vec2 _authoredMin{0.0f};
    glm::vec2 _authoredMax{0.0f};
    Engine::Rect _appliedArea;
    glm::vec2 _appliedScreen{0.0f};
};

}  // namespace GameUI
