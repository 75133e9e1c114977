#pragma once

#include <optional>

#include <glm/vec2.hpp>

#include "engine/math/Rect.h"
#include "engine/scene/Component.h"

namespace Corvane::ScreenshotMaker {

// Fits the RectTransform on its object into the screen's safe area when enabled, keeping a chosen share
// of each edge's inset: a multiplier of 1 keeps the whole inset on that edge, 0 ignores it (the UI runs
// under the notch there). Needs a RectTransform on the same object.
class SafeAreaApplier : public Engine::Component {
public:
    float LeftNotSafeAreaMultiplier() const { return m_leftNotSafeAreaMultiplier; }
    float RightNotSafeAreaMultiplier() const { return m_rightNotSafeAreaMultiplier; }
    float TopNotSafeAreaMultiplier() const { return m_topNotSafeAreaMultiplier; }
    float BottomNotSafeAreaMultiplier() const { return m_bottomNotSafeAreaMultiplier; }
    // Each multiplier is kept within 0..1.
    void SetLeftNotSafeAreaMultiplier(float value);
    void SetRightNotSafeAreaMultiplier(float value);
    void SetTopNotSafeAreaMultiplier(float value);
    void SetBottomNotSafeAreaMultiplier(float value);

    int ScreenWidth() const;
    int ScreenHeight() const;

    // `safeArea` in screen pixels: its insets, scaled by the multipliers, become the applied rectangle.
    void ApplySafeAreaWithKoefficients(const Engine::Rect& safeArea);
    // Sets the anchors to `area` (screen pixels) unless it is, within rounding, the whole screen as it was
    // at the first call.
    void ApplySafeArea(const Engine::Rect& area);

protected:
    void OnEnable() override;

private:
    void ApplySafeArea(const glm::vec2& anchorMin, const glm::vec2& anchorMax);

    float m_leftNotSafeAreaMultiplier = 1.0f;
    float m_rightNotSafeAreaMultiplier = 1.0f;
    float m_topNotSafeAreaMultiplier = 1.0f;
    float m_bottomNotSafeAreaMultiplier = 1.0f;
    std::optional<Engine::Rect> m_lastAppliedSafeArea;
    bool m_warnedNoRect = false;
};

}  // namespace Corvane::ScreenshotMaker
