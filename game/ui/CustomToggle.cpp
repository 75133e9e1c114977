/*
 * Keeps a cross mark in step with the toggle beside it. Awake finds the toggle and subscribes to
 * its changes, OnDestroy unsubscribes, and both reported and silent changes end in ShowCross.
 */
#include "game/ui/CustomToggle.h"

#include <stdexcept>

#include "engine/scene/GameObject.h"
#include "engine/ui/Toggle.h"

namespace GameUI {

void CustomToggle::Awake() {
    _toggle = gameObject().GetComponent<Engine::Toggle>();
    if (_toggle == nullptr) {
        throw std::logic_error("CustomToggle on \"" + gameObject().name() + "\" has no Toggle beside it");
    }
    _subscription = _toggle->onValueChanged() += [this](bool value) { ShowCross(value); };
    // The subscription reports only later changes, so the starting state is shown by hand.
    ShowCross(_toggle->isOn());
}

void CustomToggle::OnDestroy() {
    if (_toggle != nullptr) {
        _toggle->onValueChanged() -= _subscription;
    }
}

void CustomToggle::SetIsOnWithoutNotify(bool value) {
    if (_toggle == nullptr) {
        throw std::logic_error("CustomToggle on \"" + gameObject().name() + "\" used before it woke");
    }
    _toggle->SetIsOnWithoutNotify(value);
    // The silent setter raises no event, so the subscription would leave the cross stale.
    ShowCross(value);
}

void CustomToggle::ShowCross(bool value) {
    if (cross != nullptr) {
        cross->SetActive(value != inverted);
    }
}

}  // namespace GameUI
