/*
 * Connects the HUD's buttons to what they start and shows the state the game passes in. Inject
 * leads to Construct, which keeps the factory and subscribes the handlers, so the widgets must be
 * set by then: a button that is still null is not connected. A settings or gallery press goes to
 * the factory, while a restart press is announced through an event for its listeners to act on.
 */
#include "game/ui/LevelUI.h"

#include <string>

#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/flow/ISoundPlayer.h"
#include "game/ui/IUIFactory.h"
#include "game/ui/Interfaces/ISettingsUI.h"

namespace GameUI {

namespace {
// Time of one turn: four repetitions of 0.075 make a spin of 0.3, which is also how long the
// settings button stays disabled.
constexpr float SettingsTurnTime = 0.075f;
constexpr int SettingsTurns = 4;
constexpr float RestartTurnTime = 0.25f;
}  // namespace

void LevelUI::Inject(Engine::Container& container) {
    Engine::InjectInto(container, *this, &LevelUI::Construct);
    // May be null. It can be looked up after Construct because the click handlers read the member
    // when pressed, not when subscribed.
    _sound = container.TryResolve<CoreMechanic::ISoundPlayer>();
}

void LevelUI::Construct(IUIFactory& uiFactory) {
    _uiFactory = &uiFactory;
    if (_widgets.settingsButton != nullptr) {
        _widgets.settingsButton->onClick() += [this] {
            if (_sound != nullptr) {
                _sound->PlayClick();
            }
            OnSettingsClicked();
        };
    }
    if (_widgets.restartButton != nullptr) {
        _widgets.restartButton->onClick() += [this] {
            if (_sound != nullptr) {
                _sound->PlayClick();
            }
            OnRestartClicked();
        };
    }
    if (_widgets.galleryButton != nullptr) {
        _widgets.galleryButton->onClick() += [this] {
            if (_sound != nullptr) {
                _sound->PlayClick();
            }
            OnGalleryClicked();
        };
    }
}

void LevelUI::SetLevel(int level) {
    if (_widgets.levelText != nullptr) {
        _widgets.levelText->SetText("Level " + std::to_string(level));
    }
}

void LevelUI::SetRestartInteractable(bool interactable) {
    if (_widgets.restartButton != nullptr) {
        _widgets.restartButton->SetInteractable(interactable);
    }
}

void LevelUI::Hide() {
    // Listeners are told before the destruction is requested, so they run while this HUD is still
    // there.
    _closed.Invoke();
    Engine::GameObject::Destroy(gameObject());
}

void LevelUI::OnSettingsClicked() {
    Interfaces::ISettingsUI& settings = _uiFactory->GetSettings();
    _settingsUI = &settings;
    // Closing the panel spins the button back and then clears the pointer, so settingsUI() returns
    // null again.
    settings.Closed() += [this] {
        HideSettings();
        _settingsUI = nullptr;
    };
    SpinSettings(-1.0f);
}

void LevelUI::HideSettings() { SpinSettings(1.0f); }

void LevelUI::SpinSettings(float direction) {
    Engine::Button* button = _widgets.settingsButton;
    if (button == nullptr) {
        return;
    }
    button->SetInteractable(false);
    Engine::Transform& t = button->transform();
    // The turn is the button's own angles with a whole turn added about Z, applied about its own axes,
    // once more on every repetition.
    glm::vec3 turn = t.localEulerAngles();
    turn.z += 360.0f * direction;
    Engine::DOLocalRotate(t, turn, SettingsTurnTime, Engine::RotateMode::LocalAxisAdd)
        .SetEase(Engine::Ease::OutQuint)
        .SetLoops(SettingsTurns, Engine::LoopType::Incremental)
        .OnComplete([button] { button->SetInteractable(true); });
}

void LevelUI::OnRestartClicked() {
    // The turn is only started here; the event below is raised in the same call, without waiting
    // for it to end.
    Engine::DOLocalRotate(_widgets.restartButton->transform(), glm::vec3(0.0f, 0.0f, 360.0f), RestartTurnTime,
                          Engine::RotateMode::LocalAxisAdd);
    _restartClicked.Invoke();
}

void LevelUI::OnGalleryClicked() {
    // The result is only tested for null, so any opening happens within GetGallery itself.
    if (_uiFactory->GetGallery() == nullptr) {
        _widgets.galleryButton->gameObject().SetActive(false);  // nothing to open here
    }
}

}  // namespace GameUI
