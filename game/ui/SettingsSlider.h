#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/tween/Sequence.h"
#include "engine/ui/PointerEvents.h"
#include "game/flow/HintGiver.h"
#include "game/paintings/ColorGuide.h"
#include "game/paintings/ColorSymbols.h"
#include "game/ui/Interfaces/ISettingsUI.h"
#include "game/ui/ReusablePanel.h"

namespace Engine {
class Container;
class GameObject;
class PlayerPrefs;
}  // namespace Engine

namespace CoreMechanic {
class IMusicPlayer;
class ISoundPlayer;
class IVibrate;
}  // namespace CoreMechanic

namespace GameUI {

class CustomToggle;

// The settings panel: its switches (haptics, sound, music, the colour guide, the colour symbols and the
// hints) slide
// out of the panel's origin while growing, and slide back when the player presses anywhere on the panel's
// own area outside them. A change of a switch is applied to its service at once, clicks, and is stored
// ("Vibration" / "Sound" / "Music" / "ColorGuide" / "ColorSymbols" / "Hints": 1 on, 0 off); opening and closing
// without touching a switch stores nothing.
//
// Each Hide raises Closed at once and starts its own slide-back; the panel leaves the scene when the
// first slide-back ends.
//
// While progress cannot be saved (the store refuses writes), a short note under the switches says so;
// it goes as soon as a write gets through.
class SettingsSlider final : public Engine::Component,
                             public Interfaces::ISettingsUI,
                             public Engine::IPointerDownHandler,
                             public IReusablePanel {
public:
    static constexpr std::string_view VibrationKey = "Vibration";
    static constexpr std::string_view SoundKey = "Sound";
    // The colour guide of the painting view ("ColorGuide", on when absent): stored here, read by the view
    // every frame, so a flip shows at once.
    static constexpr std::string_view ColorGuideKey = CoreMechanic::Paintings::ColorGuide::Key;
    // The colour symbols ("ColorSymbols", off when absent): read every frame by the painting view and the
    // dudes, so a flip shows at once.
    static constexpr std::string_view ColorSymbolsKey = CoreMechanic::Paintings::ColorSymbols::Key;
    // The hints ("Hints", on when absent): read every frame by the hint giver.
    static constexpr std::string_view HintsKey = CoreMechanic::HintGiver::Key;

    // Whether the stored sound setting is on: 1, or absent (a fresh install has sound on); anything else
    // is off. The start-up applies it to the sound player.
    static bool SoundEnabled(const Engine::PlayerPrefs& prefs);

    static constexpr std::string_view MusicKey = "Music";
    // Whether the stored music setting is on: 1, or absent (a fresh install has music on); anything else is
    // off. The start-up applies it to the music player.
    static bool MusicEnabled(const Engine::PlayerPrefs& prefs);

    // Template data.
    CustomToggle* vibration = nullptr;
    CustomToggle* sound = nullptr;  // optional
    CustomToggle* music = nullptr;  // optional
    CustomToggle* colorGuide = nullptr;  // optional
    CustomToggle* colorSymbols = nullptr;  // optional
    CustomToggle* hints = nullptr;  // optional
    float time = 0.0f;              // seconds of the slide-out and of the slide-back
    float delay = 0.0f;             // kept with the template; not used
    // Optional: the note shown only while progress cannot be saved.
    Engine::GameObject* unsavedNote = nullptr;

    SettingsSlider() { _slideBacks.reserve(4); }  // presses during one slide-back

    void Inject(Engine::Container& container) override;
    void Construct(CoreMechanic::IVibrate& vibrator, CoreMechanic::ISoundPlayer& soundPlayer,
                   Engine::PlayerPrefs& prefs);
    void ConstructMusic(CoreMechanic::IMusicPlayer& musicPlayer);

    Engine::Event<>& Closed() override { return _closed; }
    void Hide() override;

    // A press that no switch took: the panel closes.
    void OnPointerDown(Engine::PointerEventData& eventData) override;

    bool IsUnsavedNoteShown() const;

    // Shown again after its slide-back, as a new copy: the switches slide out again from the services'
    // state as it is then, and nobody of the last opening listens.
    void KeepForReuse() override { _keep = true; }
    bool ReadyToReopen() const override;
    void Reopen() override;

protected:
    void Start() override;
    void Update() override;

private:
    void OnVibrationToggled(bool value);
    void OnSoundToggled(bool value);
    void OnMusicToggled(bool value);
    void OnColorGuideToggled(bool value);
    void OnColorSymbolsToggled(bool value);
    void OnHintsToggled(bool value);
    // The switches the template gives, in their order: a list of its own room, so that the looks at
    // them as the panel opens and closes allocate nothing.
    struct SwitchList {
        std::array<CustomToggle*, 6> items{};
        size_t count = 0;
        CustomToggle* const* begin() const { return items.data(); }
        CustomToggle* const* end() const { return items.data() + count; }
        bool empty() const { return count == 0; }
    };
    SwitchList Switches() const;
    void SetSwitchesInteractable(bool interactable);
    void RefreshUnsavedNote();
    // What each opening does in its first frame: the switches from the services, the slide-out.
    void Open();
    // The end of the first slide-back: out of the scene, destroyed or (kept) deactivated.
    void Leave();

    Engine::Event<> _closed;
    CoreMechanic::IVibrate* _vibrator = nullptr;
    CoreMechanic::ISoundPlayer* _sound = nullptr;
    CoreMechanic::IMusicPlayer* _music = nullptr;
    Engine::PlayerPrefs* _prefs = nullptr;
    Engine::Sequence _slideOut;
    std::vector<Engine::Sequence> _slideBacks;  // one a Hide of this opening
    std::array<glm::vec3, 6> _laidOut{};        // the switches' places, as the template lays them out
    bool _closing = false;
    bool _keep = false;         // this opening ends deactivated, to be shown again
    bool _parked = false;       // deactivated after its slide-back
    bool _openPending = false;  // shown again: opens in its first frame, as a new copy starts
    int64_t _parkedFrame = 0;
};

}  // namespace GameUI
