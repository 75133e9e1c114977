/*
 * Every change of state goes through Set, which ignores an unchanged value and otherwise stores
 * it, updates the graphic and notifies last, so listeners already see the new state and graphic.
 */
#include "engine/ui/Toggle.h"

#include "engine/ui/Graphic.h"

namespace Engine {

void Toggle::SetIsOn(bool value) {
    Set(value, true);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
    Set(value, false);
}

void Toggle::Set(bool value, bool notify) {
    if (value == _isOn) {
        return;
    }
    _isOn = value;
    ShowGraphic();
    if (notify) {
        _onValueChanged.Invoke(value);
    }
}

// A newly assigned graphic takes on the current state at once.
void Toggle::SetGraphic(Graphic* graphic) {
    _graphic = graphic;
    ShowGraphic();
}

void Toggle::ShowGraphic() {
    if (_graphic != nullptr) {
        _graphic->SetEnabled(_isOn);
    }
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (IsInteractable()) {
        SetIsOn(!_isOn);
    }
}

}  // namespace Engine
