#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <glm/vec3.hpp>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace Engine {
class Container;
class PlayerPrefs;
class RectTransform;
class TemplateLibrary;
}  // namespace Engine

namespace CoreMechanic::Dudes {
class IClickable;
}  // namespace CoreMechanic::Dudes

namespace GameUI {

// A pointing hand for the very first level of a fresh player (the level counter "PaintingsCollected" at
// 1): it points at a dude worth tapping, one that stands on an unpainted region of its own colour, and
// follows it as it walks, until the player's first tap on a dude or a bomb. Then it is gone for good in
// this run, whatever follows (a restart included). It never takes a press.
//
// Made from TemplateName under the screen-space UI, after the level loop has started.
class TapHint final : public Engine::Component {
public:
    static constexpr const char* TemplateName = "UI/TapHint";

    // The scene point the hand should point at now, or none (nothing worth tapping in view).
    using Finder = std::function<std::optional<glm::vec3>()>;

    // Template data.
    Engine::RectTransform* hand = nullptr;  // its pivot is the fingertip
    float bobDistance = 0.0f;               // canvas units the hand dips away from the dude and back
    float bobPeriod = 1.0f;                 // seconds of one dip

    TapHint();
    ~TapHint() override;

    // Watches the game's taps, the level counter and the dudes when the game scene has them; without them
    // the hand stays hidden.
    void Inject(Engine::Container& container) override;
    // Shows the hand while `prefs` hold level 1, no tap has been raised by `clicked` and `finder` finds a
    // point; `prefs` must outlive this component. The subscription to `clicked` is left behind harmlessly
    // when this component goes first.
    void Watch(Engine::Event<CoreMechanic::Dudes::IClickable&>& clicked, const Engine::PlayerPrefs& prefs,
               Finder finder);

    bool IsShown() const;
    // Whether the first tap has come.
    bool Tapped() const { return _state != nullptr && _state->tapped; }

protected:
    void Start() override { Refresh(); }
    void LateUpdate() override { Refresh(); }

private:
    struct State {
        bool tapped = false;
    };
    void Refresh();
    void SetShown(bool shown);

    std::shared_ptr<State> _state;  // shared with the tap handler, which may outlive this component
    const Engine::PlayerPrefs* _prefs = nullptr;
    Finder _finder;
    float _bobTime = 0.0f;
};

// Registers the "TapHint" builder: "hand" (its "icon", "color", "size", "pivot" at the fingertip),
// "bobDistance" and "bobPeriod".
void RegisterTapHintTemplate(Engine::TemplateLibrary& library);

}  // namespace GameUI
