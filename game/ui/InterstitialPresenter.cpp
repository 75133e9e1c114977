/*
 * Links the publisher's advert events to a panel on screen. OnShown makes the panel and listens
 * for its Closed; OnClosed forgets it and dismisses the advert. A failed panel and the destructor
 * dismiss it as well, so the publisher is not left waiting for an advert nobody can close.
 */
#include "game/ui/InterstitialPresenter.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/publisher/LocalPublisher.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Instantiator.h"
#include "game/ui/InterstitialPanel.h"
#include "game/ui/UIFactory.h"

namespace GameUI {

InterstitialPresenter::InterstitialPresenter(Engine::Publisher::LocalPublisher& publisher,
                                             Engine::Instantiator& instantiator, UIFactory& factory,
                                             std::string templateName)
    : _publisher(publisher), _instantiator(instantiator), _factory(factory), _template(std::move(templateName)) {
    // A missing or unreadable template is a start-up error, not a surprise at the fifth level.
    (void)_instantiator.library().Data(_template);
    // Subscribed last: if the template lookup above throws, the destructor does not run, and a
    // handler capturing this would stay behind in the publisher.
    _shown = _publisher.InterstitialShown() += [this](const std::string& place) { OnShown(place); };
}

InterstitialPresenter::~InterstitialPresenter() {
    _publisher.InterstitialShown() -= _shown;
    if (_panel != nullptr) {
        // The panel may close after this object is gone, so its handler is removed first and the
        // dismissal is made here instead.
        _panel->Closed() -= _closed;
        _panel = nullptr;
        _publisher.DismissInterstitial();
    }
}

void InterstitialPresenter::OnShown(const std::string& place) {
    if (_panel != nullptr) {
        Engine::Log::Warning("interstitial: one is open already, " + place + " is not shown");
        return;
    }
    // This runs inside the game loop's step: a broken panel costs the advert, not the game.
    InterstitialPanel* panel = nullptr;
    try {
        Engine::GameObject& copy = _instantiator.Instantiate(_template, _factory.root());
        panel = copy.GetComponent<InterstitialPanel>();
        if (panel == nullptr) {
            Engine::GameObject::Destroy(copy);
            // Caught just below, so a template without the component takes the same path as a
            // failed instantiation.
            throw std::logic_error("UI template \"" + _template + "\" has no InterstitialPanel on its top object");
        }
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("interstitial: the panel could not be shown: ") + e.what());
        _publisher.DismissInterstitial();
        return;
    }
    _panel = panel;
    _panel->SetPlace(place);
    _closed = _panel->Closed() += [this] { OnClosed(); };
}

void InterstitialPresenter::OnClosed() {
    // Cleared before the dismissal, so an advert raised from within that call would find no panel
    // open.
    _panel = nullptr;
    _publisher.DismissInterstitial();
}

}  // namespace GameUI
