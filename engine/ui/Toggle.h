#pragma once

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace Engine {

class Graphic;

// An on/off switch: a click (as for Button) flips isOn while it is interactable. onValueChanged(bool) is
// raised with the new state whenever SetIsOn (or a click) changes it; setting the same state again
// raises nothing, and SetIsOnWithoutNotify never raises it.
//
// An optional graphic (the check mark, not owned) is shown (enabled) exactly while the toggle is on.
class Toggle : public Selectable, public IPointerClickHandler {
public:
    bool isOn() const { return _isOn; }
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);
    Event<bool>& onValueChanged() { return _onValueChanged; }

    Graphic* graphic() const { return _graphic; }
    void SetGraphic(Graphic* graphic);

    void OnPointerClick(PointerEventData& eventData) override;

private:
    void Set(bool value, bool notify);
    void ShowGraphic();

    bool _isOn = false;
    Graphic* _graphic = nullptr;
    Event<bool> _onValueChanged;
};

}  // namespace Engine
