#pragma once

#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace Engine {
class GameObject;
class Toggle;
}  // namespace Engine

namespace GameUI {

// A switch drawn with a cross mark: sits on an object that also carries an Engine::Toggle and shows the
// cross exactly while (state XOR inverted) holds, so a "mute" cross (inverted) shows while the switch is off.
class CustomToggle : public Engine::Component {
public:
    // Template data.
    Engine::GameObject* cross = nullptr;
    bool inverted = false;

    // The widget on the same object; null until the component wakes.
    Engine::Toggle* Toggle() const { return _toggle; }

    // Sets the widget's state without raising its value-changed event, and shows the cross to match.
    void SetIsOnWithoutNotify(bool value);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void ShowCross(bool value);

    Engine::Toggle* _toggle = nullptr;
    Engine::Event<bool>::Id _subscription = 0;
};

}  // namespace GameUI
