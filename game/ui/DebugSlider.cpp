/*
 * Turns a slider and its two step buttons into one whole-number event. A button press goes through
 * Step to the slider, whose own event comes back to OnValueChanged, and that raises
 * SliderValueChanged unless _quiet is set. Awake subscribes to the widgets and OnDestroy
 * unsubscribes, so the widget pointers must be set before Awake and stay unchanged.
 */
#include "game/ui/DebugSlider.h"

#include <cmath>
#include <stdexcept>

#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace GameUI {

int DebugSlider::Nearest(float value) {
    // Under the default rounding mode nearbyint sends halves to even; std::round would send them away
    // from zero.
    return static_cast<int>(std::nearbyint(value));
}

void DebugSlider::Awake() {
    if (slider == nullptr) {
        throw std::logic_error("DebugSlider on \"" + gameObject().name() + "\" has no slider");
    }
    _valueSubscription = slider->onValueChanged() += [this](float value) { OnValueChanged(value); };
    if (left != nullptr) {
        _leftSubscription = left->onClick() += [this] { Step(-1.0f); };
    }
    if (right != nullptr) {
        _rightSubscription = right->onClick() += [this] { Step(1.0f); };
    }
}

void DebugSlider::OnDestroy() {
    // Without a slider Awake throws before it subscribes to anything, so there is nothing to undo.
    if (slider == nullptr) {
        return;
    }
    slider->onValueChanged() -= _valueSubscription;
    if (left != nullptr) {
        left->onClick() -= _leftSubscription;
    }
    if (right != nullptr) {
        right->onClick() -= _rightSubscription;
    }
}

void DebugSlider::Step(float by) { slider->SetValue(slider->value() + by); }

void DebugSlider::OnValueChanged(float value) {
    if (!_quiet) {
        _sliderValueChanged.Invoke(Nearest(value));
    }
}

void DebugSlider::SetText(std::string text) {
    if (optionText != nullptr) {
        optionText->SetText(std::move(text));
    }
}

void DebugSlider::SetSliderValues(int current, int max) {
    // A new range re-clamps the value and the widget reports that: not a change the tool made.
    _quiet = true;
    // The limit goes in before the value: when the maximum rises from 5 to 20 and `current` is 12,
    // the value would otherwise meet the old limit of 5.
    slider->SetMaxValue(static_cast<float>(max));
    slider->SetValueWithoutNotify(static_cast<float>(current));
    _quiet = false;
}

void DebugSlider::SetSliderValues(int current, int min, int max) {
    _quiet = true;
    slider->SetMinValue(static_cast<float>(min));
    slider->SetMaxValue(static_cast<float>(max));
    slider->SetValueWithoutNotify(static_cast<float>(current));
    _quiet = false;
}

}  // namespace GameUI
