/*
 * Shows progress as text and as a fill whose right anchor is tweened. Awake records the empty and
 * full anchors from the template layout, SetTarget returns to the empty state, and SetProgress
 * tweens to a point between the two. SetWidgets must come before all of these, and Awake before
 * the other two.
 */
#include "game/ui/ProgressBar.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <glm/common.hpp>

#include "engine/scene/GameObject.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace GameUI {

Engine::RectTransform& ProgressBar::FillRect() const {
    Engine::RectTransform* rect = _fill != nullptr ? _fill->rectTransform() : nullptr;
    if (rect == nullptr) {
        throw std::logic_error("ProgressBar: the fill has no RectTransform");
    }
    return *rect;
}

void ProgressBar::Awake() {
    Engine::RectTransform& fill = FillRect();
    _defaultAnchorMin = fill.anchorMin();
    _defaultAnchorMax = glm::vec2(_defaultAnchorMin.x, fill.anchorMax().y);
    fill.SetAnchorMax(_defaultAnchorMax);
    // The right margin mirrors the left: a left anchor of 0.1 gives 0.1 for the empty bar and 0.9
    // for the full one.
    _targetAnchorMax = glm::vec2(1.0f - _defaultAnchorMin.x, _defaultAnchorMax.y);
}

void ProgressBar::SetTarget(int target) {
    _target = target;
    _progressText->SetText("0/" + std::to_string(target));
    // A fill still growing from the last level would undo the reset.
    for (Engine::Tween& tween : _fills) {
        tween.Kill();
    }
    _fills.clear();
    Engine::RectTransform& fill = FillRect();
    fill.SetAnchorMin(_defaultAnchorMin);
    fill.SetAnchorMax(_defaultAnchorMax);
    _fill->gameObject().SetActive(false);
}

void ProgressBar::SetProgress(int progress) {
    _fill->gameObject().SetActive(true);
    _progressText->SetText(std::to_string(progress) + "/" + std::to_string(_target));
    // A level has at least one waypoint; without a target the bar counts as full rather than NaN.
    const float f =
        _target > 0 ? std::clamp(static_cast<float>(progress) / static_cast<float>(_target), 0.0f, 1.0f) : 1.0f;
    // With anchors of 0.1 and 0.9, 3 of 12 gives f = 0.25 and a right edge at 0.1 + 0.8 * 0.25 =
    // 0.3.
    const glm::vec2 end = glm::mix(_defaultAnchorMax, _targetAnchorMax, f);
    Engine::RectTransform* fill = &FillRect();
    std::erase_if(_fills, [](const Engine::Tween& tween) { return !tween.IsActive(); });
    Engine::Tween tween = Engine::Tweens::To([fill] { return fill->anchorMax(); },
                                             [fill](const glm::vec2& v) { fill->SetAnchorMax(v); }, end, FillTime);
    // The tween's lambdas hold a bare pointer to the fill's rectangle, so it must end with the
    // fill's object.
    Engine::LinkTo(tween, fill->gameObject());
    _fills.push_back(tween);
}

void ProgressBar::Hide() {
    _closed.Invoke();
    Engine::GameObject::Destroy(gameObject());
}

}  // namespace GameUI
