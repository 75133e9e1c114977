#pragma once

#include <glm/vec2.hpp>

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace Engine {

class RectTransform;

// Which way a slider's value grows across its rectangle.
enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A value in [minValue, maxValue] picked by pressing or dragging along the slider.
//
// Value: SetValue clamps to the range (and rounds to the nearest integer with wholeNumbers) and raises
// onValueChanged(float) with the new value when it changed; SetValueWithoutNotify does the same without
// raising it. Changing the range or wholeNumbers re-clamps the value, raising onValueChanged if that
// changed it. normalizedValue is the value's place in the range, 0..1 (0 for an empty range).
//
// Looks: the fill rect (optional, not owned) is stretched from its anchor start to normalizedValue along
// the direction (its anchorMax, or anchorMin for the reversed directions); the handle rect (optional)
// has both anchors at normalizedValue along the direction. Both are children of their own area objects,
// whose rectangles span the track.
//
// Input: a press on the slider (on its handle, track or fill) moves the value to the pointer at once,
// and dragging follows the pointer; a press that lands on the handle keeps its offset from the handle's
// centre, so grabbing the handle off-centre does not make it jump. Positions are measured in the
// handle's parent rect (else the fill's parent, else the slider's own rect).
class Slider : public Selectable, public IDragHandler {
public:
    float minValue() const { return _minValue; }
    void SetMinValue(float value);
    float maxValue() const { return _maxValue; }
    void SetMaxValue(float value);
    bool wholeNumbers() const { return _wholeNumbers; }
    void SetWholeNumbers(bool wholeNumbers);
    SliderDirection direction() const { return _direction; }
    void SetDirection(SliderDirection direction);

    float value() const { return _value; }
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    float normalizedValue() const;
    void SetNormalizedValue(float normalized);
    Event<float>& onValueChanged() { return _onValueChanged; }

    RectTransform* fillRect() const { return _fillRect; }
    void SetFillRect(RectTransform* fill);
    RectTransform* handleRect() const { return _handleRect; }
    void SetHandleRect(RectTransform* handle);

    void OnPointerDown(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;

protected:
    void Awake() override;

private:
    float Clamped(float value) const;
    void Set(float value, bool notify);
    void UpdateVisuals();
    // Moves the value to the pointer (keeping the grab offset); nothing when the point cannot be placed.
    void UpdateDrag(const PointerEventData& eventData);
    RectTransform* TrackRect() const;
    int Axis() const;
    bool Reversed() const;

    float _minValue = 0.0f;
    float _maxValue = 1.0f;
    bool _wholeNumbers = false;
    SliderDirection _direction = SliderDirection::LeftToRight;
    float _value = 0.0f;
    RectTransform* _fillRect = nullptr;
    RectTransform* _handleRect = nullptr;
    glm::vec2 _grabOffset{0.0f};  // pointer minus handle centre at the press, in the track's space
    Event<float> _onValueChanged;
};

}  // namespace Engine
