#pragma once

#include <string>

#include "engine/core/Event.h"

namespace Engine {
class Instantiator;
namespace Publisher {
class LocalPublisher;
}
}  // namespace Engine

namespace GameUI {

class InterstitialPanel;
class UIFactory;

// Shows the local publisher's placeholder adverts: on InterstitialShown it copies the interstitial
// template under the UI root (on top of the other panels) and names the ad place on it; when the player
// closes it, the publisher is told the advert is over (DismissInterstitial), so the next one may come.
// One panel at a time: a second advert while one is open changes nothing.
class InterstitialPresenter {
public:
    static constexpr const char* DefaultTemplate = "UI/Interstitial";

    InterstitialPresenter(Engine::Publisher::LocalPublisher& publisher, Engine::Instantiator& instantiator,
                          UIFactory& factory, std::string templateName = DefaultTemplate);
    // The publisher outlives the scene: it is let go of, and an advert still open counts as closed.
    ~InterstitialPresenter();
    InterstitialPresenter(const InterstitialPresenter&) = delete;
    InterstitialPresenter& operator=(const InterstitialPresenter&) = delete;

    // The panel on screen now, or null.
    InterstitialPanel* Current() const { return _panel; }

private:
    void OnShown(const std::string& place);
    void OnClosed();

    Engine::Publisher::LocalPublisher& _publisher;
    Engine::Instantiator& _instantiator;
    UIFactory& _factory;
    std::string _template;
    Engine::Event<const std::string&>::Id _shown{};
    InterstitialPanel* _panel = nullptr;
    Engine::Event<>::Id _closed{};
};

}  // namespace GameUI
