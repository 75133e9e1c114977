/*
 * Turns the screen's safe area into RectTransform anchors. On enable the safe area is split into
 * four edge insets, each is scaled by its multiplier, and the rectangle left over is divided by
 * the screen size to give anchors between 0 and 1. The setters only store a clamped multiplier, so
 * a change made while enabled shows at the next enable or explicit apply call.
 */
#include "tools/screenshots/SafeAreaApplier.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"

namespace Corvane::ScreenshotMaker {

namespace {

float Clamp01(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

// Equal but for float rounding: relative for large values, a few epsilons near zero.
bool Approximately(float a, float b) {
    // At 1080 the tolerance is about 0.001; below roughly 1 the fixed floor of 8 epsilons takes
    // over, so comparing against 0 still works.
    const float scale = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(b - a) < std::max(1e-6f * scale, std::numeric_limits<float>::epsilon() * 8.0f);
}

}  // namespace

void SafeAreaApplier::SetLeftNotSafeAreaMultiplier(float value) {
    m_leftNotSafeAreaMultiplier = Clamp01(value);
}
void SafeAreaApplier::SetRightNotSafeAreaMultiplier(float value) {
    m_rightNotSafeAreaMultiplier = Clamp01(value);
}
void SafeAreaApplier::SetTopNotSafeAreaMultiplier(float value) {
    m_topNotSafeAreaMultiplier = Clamp01(value);
}
void SafeAreaApplier::SetBottomNotSafeAreaMultiplier(float value) {
    m_bottomNotSafeAreaMultiplier = Clamp01(value);
}

int SafeAreaApplier::ScreenWidth() const {
    return Engine::Screen::width();
}
int SafeAreaApplier::ScreenHeight() const {
    return Engine::Screen::height();
}

void SafeAreaApplier::OnEnable() {
    ApplySafeAreaWithKoefficients(Engine::Screen::safeArea());
}

void SafeAreaApplier::ApplySafeAreaWithKoefficients(const Engine::Rect& safeArea) {
    const auto w = static_cast<float>(ScreenWidth());
    const auto h = static_cast<float>(ScreenHeight());
    const float left = safeArea.x;
    const float bottom = safeArea.y;
    // The rectangle's y runs up from the bottom edge. On a 1000x2000 screen, a safe area of (0,
    // 100, 1000, 1800) gives bottom and top insets of 100 each.
    const float right = w - (safeArea.x + safeArea.width);
    const float top = h - (safeArea.y + safeArea.height);

    const float keptLeft = left * m_leftNotSafeAreaMultiplier;
    const float keptRight = right * m_rightNotSafeAreaMultiplier;
    const float keptBottom = bottom * m_bottomNotSafeAreaMultiplier;
    const float keptTop = top * m_topNotSafeAreaMultiplier;
    // With the top multiplier at 0.5 and the others at 1, those insets become (0, 100, 1000,
    // 1850).
    ApplySafeArea(Engine::Rect(keptLeft, keptBottom, w - (keptLeft + keptRight), h - (keptBottom + keptTop)));
}

void SafeAreaApplier::ApplySafeArea(const Engine::Rect& area) {
    const auto w = static_cast<float>(ScreenWidth());
    const auto h = static_cast<float>(ScreenHeight());
    // Starting from the whole screen means an area without insets leaves the authored anchors
    // alone.
    if (!m_lastAppliedSafeArea) {
        m_lastAppliedSafeArea = Engine::Rect(0.0f, 0.0f, w, h);
    }
    const Engine::Rect& last = *m_lastAppliedSafeArea;
    if (Approximately(area.x, last.x) && Approximately(area.y, last.y) &&
        Approximately(area.width, last.width) && Approximately(area.height, last.height)) {
        return;
    }
    ApplySafeArea(glm::vec2(area.x / w, area.y / h),
                  glm::vec2((area.x + area.width) / w, (area.y + area.height) / h));
}

void SafeAreaApplier::ApplySafeArea(const glm::vec2& anchorMin, const glm::vec2& anchorMax) {
    auto* rect = gameObject().GetComponent<Engine::RectTransform>();
    if (rect == nullptr) {
        // Warns once per component, however often an area is applied.
        if (!m_warnedNoRect) {
            m_warnedNoRect = true;
            Engine::Log::Warning("SafeAreaApplier on '" + gameObject().name() + "' has no RectTransform");
        }
        return;
    }
    rect->SetAnchorMin(anchorMin);
    rect->SetAnchorMax(anchorMax);
}

}  // namespace Corvane::ScreenshotMaker
