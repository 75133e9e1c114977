/*
 * Turns pointer positions into a clamped value and shows that value through the anchors of the
 * fill and handle rects. A press or drag goes through UpdateDrag to SetNormalizedValue and on to
 * Set, the one place that stores the value and raises the event. The base class handles the
 * pressed state and its tint, so the overrides here call it first. Range and wholeNumbers setters
 * send the current value through Set again.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

void Slider::Awake() {
    Selectable::Awake();
    UpdateVisuals();
}

int Slider::Axis() const {
    return _direction == SliderDirection::LeftToRight || _direction == SliderDirection::RightToLeft ? 0 : 1;
}

bool Slider::Reversed() const {
    return _direction == SliderDirection::RightToLeft || _direction == SliderDirection::TopToBottom;
}

float Slider::Clamped(float value) const {
    // The ends are sorted because minValue may be above maxValue, and std::clamp needs them in
    // order.
    const float lo = std::min(_minValue, _maxValue);
    const float hi = std::max(_minValue, _maxValue);
    value = std::clamp(value, lo, hi);
    if (_wholeNumbers) {
        value = std::round(value);
        // Rounding may leave a range whose ends are not whole numbers.
        if (value < lo) {
            // For a range of 1.4 to 5, the value 1.4 rounds to 1, which is below the range, and
            // becomes 2.
            value = std::ceil(lo);
        } else if (value > hi) {
            value = std::floor(hi);
        }
    }
    return value;
}

void Slider::Set(float value, bool notify) {
    const float v = Clamped(value);
    if (v == _value) {
        // The value can stay while its place in the range moves: 5 goes from 0.5 to 0.25 when
        // maxValue rises from 10 to 20.
        UpdateVisuals();
        return;
    }
    _value = v;
    // Value and visuals are both up to date before listeners run, so a handler that reads the
    // slider sees the new state.
    UpdateVisuals();
    if (notify) {
        _onValueChanged.Invoke(_value);
    }
}

void Slider::SetValue(float value) {
    Set(value, true);
}

void Slider::SetValueWithoutNotify(float value) {
    Set(value, false);
}

void Slider::SetMinValue(float value) {
    _minValue = value;
    Set(_value, true);
}

void Slider::SetMaxValue(float value) {
    _maxValue = value;
    Set(_value, true);
}

void Slider::SetWholeNumbers(bool wholeNumbers) {
    _wholeNumbers = wholeNumbers;
    Set(_value, true);
}

void Slider::SetDirection(SliderDirection direction) {
    _direction = direction;
    UpdateVisuals();
}

float Slider::normalizedValue() const {
    if (_maxValue == _minValue) {
        return 0.0f;
    }
    // Works for a swapped range as well: 8 between minValue 10 and maxValue 0 gives -2 / -10 =
    // 0.2.
    return std::clamp((_value - _minValue) / (_maxValue - _minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float normalized) {
    SetValue(_minValue + (_maxValue - _minValue) * std::clamp(normalized, 0.0f, 1.0f));
}

void Slider::SetFillRect(RectTransform* fill) {
    _fillRect = fill;
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* handle) {
    _handleRect = handle;
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    const int axis = Axis();
    const float n = normalizedValue();
    const float at = Reversed() ? 1.0f - n : n;
    if (_fillRect != nullptr) {
        glm::vec2 min = _fillRect->anchorMin();
        glm::vec2 max = _fillRect->anchorMax();
        // Only the anchors along the slide axis are written; the cross axis keeps its own.
        // Reversed with n = 0.25, `at` is 0.75 and the fill spans 0.75 to 1.
        min[axis] = Reversed() ? at : 0.0f;
        max[axis] = Reversed() ? 1.0f : at;
        _fillRect->SetAnchorMin(min);
        _fillRect->SetAnchorMax(max);
    }
    if (_handleRect != nullptr) {
        glm::vec2 min = _handleRect->anchorMin();
        glm::vec2 max = _handleRect->anchorMax();
        min[axis] = at;
        max[axis] = at;
        _handleRect->SetAnchorMin(min);
        _handleRect->SetAnchorMax(max);
    }
}

RectTransform* Slider::TrackRect() const {
    // The handle's anchors are fractions of its parent's rectangle, so measuring there makes
    // pointer and handle agree.
    if (_handleRect != nullptr && _handleRect->parentRectTransform() != nullptr) {
        return _handleRect->parentRectTransform();
    }
    if (_fillRect != nullptr && _fillRect->parentRectTransform() != nullptr) {
        return _fillRect->parentRectTransform();
    }
    return gameObject().GetComponent<RectTransform>();
}

void Slider::OnPointerDown(PointerEventData& eventData) {
    Selectable::OnPointerDown(eventData);
    if (!IsInteractable()) {
        return;
    }
    // Cleared first, so a press off the handle does not reuse the offset of an earlier grab.
    _grabOffset = glm::vec2(0.0f);
    RectTransform* track = TrackRect();
    glm::vec2 p;
    if (track != nullptr && _handleRect != nullptr &&
        _handleRect->ContainsScreenPoint(eventData.position, eventData.pressEventCamera) &&
        track->ScreenPointToLocalPoint(eventData.position, eventData.pressEventCamera, p)) {
        const glm::vec3 centre =
            _handleRect->transform().TransformPoint(glm::vec3(_handleRect->rect().center(), 0.0f));
        // The centre goes through world space into the track's space. Pressing at 43 over a centre
        // at 40 stores 3, which UpdateDrag takes off again to get 40.
        _grabOffset = p - glm::vec2(track->transform().InverseTransformPoint(centre));
    }
    UpdateDrag(eventData);
}

void Slider::OnDrag(PointerEventData& eventData) {
    if (IsInteractable()) {
        UpdateDrag(eventData);
    }
}

void Slider::UpdateDrag(const PointerEventData& eventData) {
    RectTransform* track = TrackRect();
    glm::vec2 p;
    if (track == nullptr || !track->ScreenPointToLocalPoint(eventData.position, eventData.pressEventCamera, p)) {
        return;
    }
    const int axis = Axis();
    const Rect r = track->rect();
    const float length = axis == 0 ? r.width : r.height;
    // Written as a negation so that a NaN length is turned away along with zero and negative ones.
    if (!(length > 0.0f)) {
        return;
    }
    const float start = axis == 0 ? r.xMin() : r.yMin();
    // On a track from -100 with length 200, a point at 50 gives 0.75, or 0.25 when reversed.
    // Points beyond the ends fall outside 0..1 and are clamped by SetNormalizedValue.
    float n = ((p - _grabOffset)[axis] - start) / length;
    if (Reversed()) {
        n = 1.0f - n;
    }
    SetNormalizedValue(n);
}

}  // namespace Engine
