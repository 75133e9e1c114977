#include "game/ui/SettingsSlider.h"

#include <stdexcept>

#include <glm/vec3.hpp>

#include "engine/core/Time.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Toggle.h"
#include "game/flow/IMusicPlayer.h"
#include "game/flow/ISoundPlayer.h"
#include "game/flow/IVibrate.h"
#include "game/ui/CustomToggle.h"

namespace GameUI {

bool SettingsSlider::SoundEnabled(const Engine::PlayerPrefs& prefs) { return prefs.GetInt(SoundKey, 1) == 1; }

bool SettingsSlider::MusicEnabled(const Engine::PlayerPrefs& prefs) { return prefs.GetInt(MusicKey, 1) == 1; }

void SettingsSlider::Inject(Engine::Container& container) {
    Engine::InjectInto(container, *this, &SettingsSlider::Construct);
    Engine::InjectInto(container, *this, &SettingsSlider::ConstructMusic);
}

void SettingsSlider::ConstructMusic(CoreMechanic::IMusicPlayer& musicPlayer) { _music = &musicPlayer; }

void SettingsSlider::Construct(CoreMechanic::IVibrate& vibrator, CoreMechanic::ISoundPlayer& soundPlayer,
                               Engine::PlayerPrefs& prefs) {
    _vibrator = &vibrator;
    _sound = &soundPlayer;
    _prefs = &prefs;
}

SettingsSlider::SwitchList SettingsSlider::Switches() const {
    SwitchList switches;
    for (CustomToggle* toggle : {vibration, sound, music, colorGuide, colorSymbols, hints}) {
        if (toggle != nullptr) {
            switches.items[switches.count++] = toggle;
        }
    }
    return switches;
}

void SettingsSlider::SetSwitchesInteractable(bool interactable) {
    for (CustomToggle* toggle : Switches()) {
        toggle->Toggle()->SetInteractable(interactable);
    }
}

bool SettingsSlider::IsUnsavedNoteShown() const { return unsavedNote != nullptr && unsavedNote->activeSelf(); }

void SettingsSlider::RefreshUnsavedNote() {
    if (unsavedNote == nullptr || _prefs == nullptr) {
        return;
    }
    // Looking costs no I/O: the store keeps its state from the last commit.
    const bool shown = !_closing && _prefs->Fault() != Engine::PrefsFault::None;
    if (unsavedNote->activeSelf() != shown) {
        unsavedNote->SetActive(shown);
    }
}

void SettingsSlider::Start() {
    // The switches' handlers and places, once for every opening of this copy.
    if (vibration != nullptr) {
        vibration->Toggle()->onValueChanged() += [this](bool value) { OnVibrationToggled(value); };
    }
    if (sound != nullptr) {
        sound->Toggle()->onValueChanged() += [this](bool value) { OnSoundToggled(value); };
    }
    if (music != nullptr) {
        music->Toggle()->onValueChanged() += [this](bool value) { OnMusicToggled(value); };
    }
    if (colorGuide != nullptr) {
        colorGuide->Toggle()->onValueChanged() += [this](bool value) { OnColorGuideToggled(value); };
    }
    if (colorSymbols != nullptr) {
        colorSymbols->Toggle()->onValueChanged() += [this](bool value) { OnColorSymbolsToggled(value); };
    }
    if (hints != nullptr) {
        hints->Toggle()->onValueChanged() += [this](bool value) { OnHintsToggled(value); };
    }
    const SwitchList switches = Switches();
    for (size_t i = 0; i < switches.count; ++i) {
        _laidOut[i] = switches.items[i]->transform().localPosition();
    }
    Open();
}

void SettingsSlider::Update() {
    if (_openPending) {
        _openPending = false;
        Open();
    }
    RefreshUnsavedNote();
}

void SettingsSlider::Open() {
    RefreshUnsavedNote();
    // The switches show the services' state as they are; nothing is stored until the player flips one.
    if (vibration != nullptr) {
        vibration->SetIsOnWithoutNotify(_vibrator->Enabled());
    }
    if (sound != nullptr) {
        sound->SetIsOnWithoutNotify(_sound->Enabled());
    }
    if (music != nullptr) {
        music->SetIsOnWithoutNotify(_music->Enabled());
    }
    if (colorGuide != nullptr) {
        colorGuide->SetIsOnWithoutNotify(CoreMechanic::Paintings::ColorGuide::Enabled(*_prefs));
    }
    if (colorSymbols != nullptr) {
        colorSymbols->SetIsOnWithoutNotify(CoreMechanic::Paintings::ColorSymbols::Enabled(*_prefs));
    }
    if (hints != nullptr) {
        hints->SetIsOnWithoutNotify(CoreMechanic::HintGiver::Enabled(*_prefs));
    }
    SetSwitchesInteractable(false);

    // Each switch slides from the panel's origin to its laid-out place while growing from nothing.
    _slideOut = Engine::Tweens::Sequence();
    const SwitchList switches = Switches();
    for (size_t i = 0; i < switches.count; ++i) {
        Engine::Transform& t = switches.items[i]->transform();
        Engine::Tween move = Engine::DOLocalMove(t, _laidOut[i], time).From(glm::vec3(0.0f));
        Engine::Tween grow = Engine::DOScale(t, glm::vec3(1.0f), time).From(glm::vec3(0.0f));
        if (i == 0) {
            _slideOut.Append(move);
        } else {
            _slideOut.Join(move);
        }
        _slideOut.Join(grow);
    }
    _slideOut.SetLink(gameObject().GetCancellationTokenOnDestroy());
    _slideOut.OnComplete([this] { SetSwitchesInteractable(true); });
}

void SettingsSlider::OnVibrationToggled(bool value) {
    _sound->PlayClick();
    _vibrator->SetEnabled(value);
    _prefs->SetInt(VibrationKey, value ? 1 : 0);
}

void SettingsSlider::OnSoundToggled(bool value) {
    _sound->SetEnabled(value);
    _sound->PlayClick();  // heard when sound comes on, not when it goes off
    _prefs->SetInt(SoundKey, value ? 1 : 0);
}

void SettingsSlider::OnMusicToggled(bool value) {
    _sound->PlayClick();
    _music->SetEnabled(value);
    _prefs->SetInt(MusicKey, value ? 1 : 0);
}

void SettingsSlider::OnColorGuideToggled(bool value) {
    _sound->PlayClick();
    // The painting view follows the stored switch from this frame on.
    CoreMechanic::Paintings::ColorGuide::Store(*_prefs, value);
}

void SettingsSlider::OnColorSymbolsToggled(bool value) {
    // The painting view and the dudes follow the stored switch from this frame on.
    CoreMechanic::Paintings::ColorSymbols::Store(*_prefs, value);
}

void SettingsSlider::OnHintsToggled(bool value) {
    _sound->PlayClick();
    // The hint giver follows the stored switch from this frame on.
    CoreMechanic::HintGiver::Store(*_prefs, value);
}

void SettingsSlider::OnPointerDown(Engine::PointerEventData&) { Hide(); }

void SettingsSlider::Hide() {
    _closed.Invoke();
    if (_parked) {
        return;  // already out of the scene
    }
    // The note does not slide; it leaves with the panel's first step back.
    _closing = true;
    RefreshUnsavedNote();
    // A press during the slide-out: the slide-back takes over from where the switches are.
    _slideOut.Kill();
    const SwitchList switches = Switches();
    if (switches.empty()) {
        Leave();
        return;
    }
    Engine::Sequence slideBack = Engine::Tweens::Sequence();
    bool first = true;
    for (CustomToggle* toggle : switches) {
        Engine::Transform& t = toggle->transform();
        Engine::Tween move = Engine::DOLocalMove(t, glm::vec3(0.0f), time);
        if (first) {
            slideBack.Append(move);
        } else {
            slideBack.Join(move);
        }
        slideBack.Join(Engine::DOScale(t, glm::vec3(0.0f), time));
        first = false;
    }
    slideBack.SetLink(gameObject().GetCancellationTokenOnDestroy());
    slideBack.OnComplete([this] { Leave(); });
    _slideBacks.push_back(slideBack);
}

void SettingsSlider::Leave() {
    if (!_keep) {
        Engine::GameObject::Destroy(gameObject());
        return;
    }
    if (_parked) {
        return;
    }
    // The other slide-backs end with it, as they would with a destroyed panel.
    for (Engine::Sequence& slideBack : _slideBacks) {
        slideBack.Kill();
    }
    _slideBacks.clear();
    _parked = true;
    _parkedFrame = Engine::Time::frameCount();
    gameObject().SetActive(false);
}

bool SettingsSlider::ReadyToReopen() const {
    return _parked && !gameObject().IsDestroyed() && Engine::Time::frameCount() > _parkedFrame;
}

void SettingsSlider::Reopen() {
    if (!ReadyToReopen()) {
        throw std::logic_error("SettingsSlider: reopened before its slide-back ended, or within that frame");
    }
    _closed.Clear();
    _keep = false;
    _parked = false;
    _closing = false;
    _openPending = true;
    gameObject().SetActive(true);
}

}  // namespace GameUI
