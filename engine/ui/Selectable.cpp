/*
 * Keeps the pressed and interactable flags of a widget and turns them into a tint on its target
 * graphic. Pointer and lifecycle calls change the flags, then ApplyTint derives the state afresh
 * and sends its colour, so a change to a flag, the colours or the target must be followed by
 * ApplyTint to show.
 */
#include "engine/ui/Selectable.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Graphic.h"

namespace Engine {

void Selectable::Awake() {
    // A graphic assigned before waking is kept; the lookup only fills a gap.
    if (_targetGraphic == nullptr) {
        _targetGraphic = gameObject().GetComponent<Graphic>();
    }
    ApplyTint();
}

void Selectable::OnEnable() {
    ApplyTint();
}

void Selectable::OnDisable() {
    // Drops a held press, so the widget does not come back showing Pressed when it is enabled
    // again.
    _pressed = false;
    ApplyTint();
}

void Selectable::SetInteractable(bool interactable) {
    if (interactable != _interactable) {
        _interactable = interactable;
        if (!interactable) {
            _pressed = false;
        }
        ApplyTint();
    }
}

bool Selectable::IsInteractable() const {
    return _interactable && isActiveAndEnabled();
}

void Selectable::SetTargetGraphic(Graphic* graphic) {
    if (graphic != _targetGraphic && _targetGraphic != nullptr) {
        _targetGraphic->SetTint(Color::White());  // the old one goes back to its own colour
    }
    _targetGraphic = graphic;
    ApplyTint();
}

void Selectable::SetColors(const ColorBlock& colors) {
    _colors = colors;
    ApplyTint();
}

SelectionState Selectable::currentSelectionState() const {
    // Looks at _interactable alone: a component that is merely switched off shows Normal, although
    // IsInteractable() is false for it.
    if (!_interactable) {
        return SelectionState::Disabled;
    }
    return _pressed ? SelectionState::Pressed : SelectionState::Normal;
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (IsInteractable()) {
        _pressed = true;
        ApplyTint();
    }
}

void Selectable::OnPointerUp(PointerEventData&) {
    if (_pressed) {
        _pressed = false;
        ApplyTint();
    }
}

void Selectable::ApplyTint() {
    if (_targetGraphic == nullptr) {
        return;
    }
    Color c = _colors.normalColor;
    switch (currentSelectionState()) {
        case SelectionState::Normal:
            break;
        case SelectionState::Pressed:
            c = _colors.pressedColor;
            break;
        case SelectionState::Disabled:
            c = _colors.disabledColor;
            break;
    }
    // The multiplier scales alpha too, and nothing is clamped here: the default disabled tint with
    // a multiplier of 2 goes out as 1.56 grey with alpha 1.
    const float m = _colors.colorMultiplier;
    _targetGraphic->SetTint(Color(c.r * m, c.g * m, c.b * m, c.a * m));
}

}  // namespace Engine
