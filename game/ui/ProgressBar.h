#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"
#include "game/ui/Interfaces/IProgressBar.h"

namespace Engine {
class Image;
class RectTransform;
class Text;
}  // namespace Engine

namespace GameUI {

// How many of the level's waypoints are visited: "5/12" and a fill that grows from the bar's left edge
// to a full bar that leaves the same margin on the right as the template leaves on the left.
class ProgressBar : public Engine::Component, public Interfaces::IProgressBar {
public:
    static constexpr float FillTime = 0.25f;

    // Its widgets, from the template (before the panel is activated). The fill's RectTransform is the
    // one driven.
    void SetWidgets(Engine::Image& fill, Engine::Text& progressText) {
        _fill = &fill;
        _progressText = &progressText;
    }

    Engine::Event<>& Closed() override { return _closed; }
    void SetTarget(int target) override;
    void SetProgress(int progress) override;
    void Hide() override;

    const glm::vec2& defaultAnchorMin() const { return _defaultAnchorMin; }
    const glm::vec2& defaultAnchorMax() const { return _defaultAnchorMax; }
    const glm::vec2& targetAnchorMax() const { return _targetAnchorMax; }

protected:
    // Empties the bar as laid out in the template.
    void Awake() override;

private:
    Engine::RectTransform& FillRect() const;

    Engine::Event<> _closed;
    Engine::Image* _fill = nullptr;
    Engine::Text* _progressText = nullptr;
    int _target = 0;
    glm::vec2 _defaultAnchorMin{0.0f};
    glm::vec2 _defaultAnchorMax{0.0f};
    glm::vec2 _targetAnchorMax{0.0f};
    std::vector<Engine::Tween> _fills;  // growing tweens that may still run
};

}  // namespace GameUI
