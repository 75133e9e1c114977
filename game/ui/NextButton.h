#pragma once

#include <cstdint>

#include "engine/core/Event.h"
#include "engine/math/AnimationCurve.h"
#include "engine/scene/Component.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"
#include "game/ui/Interfaces/INextButton.h"
#include "game/ui/ReusablePanel.h"

namespace Engine {
class Button;
class Container;
}  // namespace Engine

namespace CoreMechanic {
class ISoundPlayer;
}

namespace GameUI {

// The big button over a finished painting: it pops up from nothing to 105 %, then pulses between 100 %
// and 105 % until it is hidden. Every press clicks (when the container has a sound player) and raises
// Clicked.
class NextButton : public Engine::Component, public Interfaces::INextButton, public IReusablePanel {
public:
    struct Settings {
        Engine::Button* button = nullptr;
        float scaleTime = 0.0f;   // the pop-up, and the growing half of the pulse
        float shrinkTime = 0.0f;  // the shrinking half of the pulse
        Engine::AnimationCurve curve;  // easing of the pop-up
    };
    // From the template (before the panel is activated).
    void SetSettings(Settings settings) { _settings = std::move(settings); }

    Engine::Event<>& Closed() override { return _closed; }
    Engine::Event<>& Clicked() override { return _clicked; }
    void Hide() override;
    void Inject(Engine::Container& container) override;

    void KeepForReuse() override { _keep = true; }
    bool ReadyToReopen() const override;
    void Reopen() override;

protected:
    // Connects the button and starts the pop-up.
    void Awake() override;

private:
    void PopUp();
    void StartPulse();

    Engine::Event<> _closed;
    Engine::Event<> _clicked;
    Settings _settings;
    CoreMechanic::ISoundPlayer* _sound = nullptr;
    Engine::Tween _popUp;
    Engine::Sequence _pulse;
    bool _keep = false;    // this showing's Hide parks the button instead of destroying it
    bool _parked = false;  // hidden and deactivated, waiting to be shown again
    int64_t _hiddenFrame = 0;
};

}  // namespace GameUI
