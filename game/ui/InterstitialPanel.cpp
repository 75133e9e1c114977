#include "game/ui/InterstitialPanel.h"

#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/input/IInput.h"
#include "game/input/InputLock.h"

namespace GameUI {

InterstitialPanel::InterstitialPanel() = default;
InterstitialPanel::~InterstitialPanel() = default;

void InterstitialPanel::Inject(Engine::Container& container) {
    Engine::InjectInto(container, *this, &InterstitialPanel::Construct);
}

void InterstitialPanel::Construct(GameInput::IInput& input) {
    _lock = std::make_unique<GameInput::InputLock>();
    _lockHeld = GameInput::RestrictionHandle(input, *_lock);
}

void InterstitialPanel::SetPlace(const std::string& place) {
    _place = place;
    if (placeText != nullptr) {
        placeText->SetText(place);
    }
}

void InterstitialPanel::Start() {
    if (closeButton != nullptr) {
        closeButton->onClick() += [this] { Hide(); };
    }
}

void InterstitialPanel::Hide() {
    if (_done) {
        return;
    }
    _done = true;
    _lockHeld.Release();
    _closed.Invoke();
    Engine::GameObject::Destroy(gameObject());
}

void InterstitialPanel::OnDestroy() {
    // Gone without Hide: whoever waits for the advert to end must still hear of it, and the world is
    // unlocked (the handle knows whether the input is still there).
    if (!_done) {
        _done = true;
        _lockHeld.Release();
        _closed.Invoke();
    }
}

}  // namespace GameUI
