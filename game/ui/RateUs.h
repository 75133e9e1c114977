#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "game/input/InputLock.h"
#include "game/input/RestrictionHandle.h"
#include "game/ui/Interfaces/IRateUs.h"

namespace Engine {
class Button;
class Container;
class Graphic;
}  // namespace Engine

namespace GameInput {
class IInput;
}  // namespace GameInput

namespace GameUI {

class IUrlOpener;

// The game's own rating prompt: a row of stars (five selected when it opens), a rate button and a close
// button. From the moment it is constructed until Hide, an input lock on the world input refuses every
// tap on the world, so nothing behind the prompt can be tapped; its own buttons still work (they are
// served by the UI event system). Rating with more than three stars opens the store's page of the game.
// Both buttons raise Rated; only close hides the prompt itself (the one who asked for it hides it on
// Rated otherwise).
class RateUs final : public Engine::Component, public Interfaces::IRateUs {
public:
    // Template data.
    Engine::Button* closeButton = nullptr;
    Engine::Button* rateButton = nullptr;
    std::vector<Engine::Button*> stars;  // left to right, at least five
    std::string storeAddress;            // the store's address (GooglePlayLink)
    std::string applicationId;           // the game's identifier in the store

    RateUs();
    ~RateUs() override;

    // The world input from the container; the address opener too when one is bound (otherwise the
    // platform's).
    void Inject(Engine::Container& container) override;
    // Locks the world input until Hide.
    void Construct(GameInput::IInput& input);
    void SetUrlOpener(IUrlOpener& opener) { _opener = &opener; }

    Engine::Event<>& Closed() override { return _closed; }
    Engine::Event<>& Rated() override { return _rated; }
    // Raises Closed, unlocks the world input and takes the prompt out of the scene (at the end of the
    // frame). A second call raises Closed again; the unlock then finds nothing to remove.
    void Hide() override;

    // Selects index + 1 stars: those up to `index` are shown white, the rest fully transparent.
    void StarClicked(int index);
    // The selected rating, 1 to the number of stars (0 before the prompt starts).
    int Rate() const { return _rate; }
    // The store page the rate button opens for more than three stars.
    std::string StoreLink() const;

protected:
    void Start() override;

private:
    void OnRateClicked();
    void OnCloseClicked();
    static Engine::Graphic* ImageOf(Engine::Button& star);

    Engine::Event<> _closed;
    Engine::Event<> _rated;
    GameInput::IInput* _input = nullptr;
    GameInput::InputLock _restriction;  // held by the input from Construct to Hide
    // Removes the lock however the panel goes, hidden or not; declared after it, so it goes first.
    GameInput::RestrictionHandle _lockHeld;
    IUrlOpener* _opener = nullptr;
    int _rate = 0;
};

}  // namespace GameUI
