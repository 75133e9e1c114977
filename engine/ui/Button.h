#pragma once

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace Engine {

// A pressable button: onClick is raised when a press that went down on it is released over it, while it
// is interactable (and active and enabled). Subscribe with `button.onClick() += [] { ... };`.
class Button : public Selectable, public IPointerClickHandler {
public:
    Event<>& onClick() { return _onClick; }

    // What a click does: raises onClick if the button is interactable; nothing otherwise. For code that
    // presses the button on the player's behalf (tools, tests).
    void Press();

    void OnPointerClick(PointerEventData& eventData) override;

private:
    Event<> _onClick;
};

}  // namespace Engine
