#pragma once

#include <string>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace Engine {
class Button;
class Slider;
class Text;
}  // namespace Engine

namespace GameUI {

// One number of a developer tool: a slider with a step-down and a step-up button beside it and a caption.
// The buttons move the slider by one through the widget, so its limits apply and it reports only real
// changes; every change of the slider is raised as SliderValueChanged with the nearest integer (halves go
// to the even neighbour). Setting the values from code raises nothing.
class DebugSlider final : public Engine::Component {
public:
    // Template data.
    Engine::Slider* slider = nullptr;
    Engine::Button* left = nullptr;
    Engine::Button* right = nullptr;
    Engine::Text* optionText = nullptr;

    Engine::Event<int>& SliderValueChanged() { return _sliderValueChanged; }

    void SetText(std::string text);
    // The maximum, then the value; no change is reported.
    void SetSliderValues(int current, int max);
    void SetSliderValues(int current, int min, int max);

    // The integer nearest to `value`; one halfway between two goes to the even one.
    static int Nearest(float value);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnValueChanged(float value);
    void Step(float by);

    Engine::Event<int> _sliderValueChanged;
    bool _quiet = false;  // while the values are set from code
    Engine::Event<float>::Id _valueSubscription = 0;
    Engine::Event<>::Id _leftSubscription = 0;
    Engine::Event<>::Id _rightSubscription = 0;
};

}  // namespace GameUI
