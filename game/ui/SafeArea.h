#pragma once

#include <glm/vec2.hpp>

#include "engine/math/Rect.h"
#include "engine/scene/Component.h"

namespace GameUI {

// Fits its own RectTransform's anchors to the screen's safe area, so what lies inside it keeps clear of
// notches and system bars. Read when enabled and again whenever the screen or its safe area changes.
class SafeArea : public Engine::Component {
protected:
    void OnEnable() override;
    void LateUpdate() override;

private:
    void Apply();
    Engine::Rect _applied;
    glm::vec2 _appliedScreen{0.0f};
};

}  // namespace GameUI
