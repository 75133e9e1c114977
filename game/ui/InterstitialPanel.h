#pragma once

#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "game/input/RestrictionHandle.h"

namespace Engine {
class Button;
class Container;
class Text;
}  // namespace Engine

namespace GameInput {
class IInput;
class InputLock;
}  // namespace GameInput

namespace GameUI {

// The stand-in advert: a dimmed backdrop over the whole screen that takes every press, a card naming the
// ad place, and a close button. From construction until it closes, an input lock on the world input
// refuses every tap on the world too. The close button hides it.
class InterstitialPanel final : public Engine::Component {
public:
    // Template data.
    Engine::Button* closeButton = nullptr;
    Engine::Text* placeText = nullptr;  // the ad place, in small print

    InterstitialPanel();
    ~InterstitialPanel() override;

    void Inject(Engine::Container& container) override;
    // Locks the world input until the panel closes.
    void Construct(GameInput::IInput& input);

    // The ad place the advert stands for, shown on the card.
    void SetPlace(const std::string& place);
    const std::string& Place() const { return _place; }

    // Raised once, when the panel closes: by Hide, or when it is destroyed without one (the world input is
    // unlocked then too, unless it has gone already).
    Engine::Event<>& Closed() { return _closed; }
    // Unlocks the world input, raises Closed and takes the panel out of the scene (at the end of the frame).
    // Later calls do nothing.
    void Hide();
    bool IsOpen() const { return !_done; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    Engine::Event<> _closed;
    std::unique_ptr<GameInput::InputLock> _lock;
    // Removes the lock however the panel goes; declared after it, so it goes first.
    GameInput::RestrictionHandle _lockHeld;
    std::string _place;
    bool _done = false;
};

}  // namespace GameUI
