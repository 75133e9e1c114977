#include "game/flow/OrbekHelper.h"

#include <string>

#include "engine/publisher/IPublisherSdk.h"
#include "engine/storage/PlayerPrefs.h"
#include "foundation/ExecuteAnyway.h"
#include "game/flow/Gameplay.h"
#include "game/flow/OrbekApp.h"
#include "game/flow/PaintingProvider.h"
#include "game/ui/IUIFactory.h"
#include "game/ui/Interfaces/IRateUs.h"

namespace CoreMechanic {

OrbekHelper::OrbekHelper(Gameplay& gameplay, GameUI::IUIFactory& uiFactory, Engine::PlayerPrefs& prefs,
                         Engine::Publisher::IPublisherSdk& sdk)
    : OrbekHelper(LevelEvents{gameplay.LevelStarted(), gameplay.LevelCompleted(), gameplay.AdPlaceReached(),
                              gameplay.LevelRestarted()},
                  uiFactory, prefs, sdk) {}

OrbekHelper::OrbekHelper(LevelEvents events, GameUI::IUIFactory& uiFactory, Engine::PlayerPrefs& prefs,
                         Engine::Publisher::IPublisherSdk& sdk)
    : _events(events), _uiFactory(uiFactory), _prefs(prefs), _sdk(sdk) {
    // The order matters: the level start is reported before the rate-us prompt looks at the same start.
    _startedSubscription = _events.levelStarted.Subscribe([this] { OnLevelStarted(); });
    _completedSubscription = _events.levelCompleted.Subscribe([this] { OnLevelCompleted(); });
    _adPlaceSubscription = _events.adPlaceReached.Subscribe([this] { TryShowAd(); });
    _restartedSubscription = _events.levelRestarted.Subscribe([this] { OnLevelRestarted(); });
    if (!_prefs.HasKey(RateUsShownKey)) {
        _rateUsSubscription = _events.levelStarted.Subscribe([this] { ShowRateUs(); });
        // Written the first time at a level's start.
        _prefs.Reserve(RateUsShownKey);
    }
}

OrbekHelper::~OrbekHelper() {
    _events.levelStarted.Unsubscribe(_startedSubscription);
    _events.levelCompleted.Unsubscribe(_completedSubscription);
    _events.adPlaceReached.Unsubscribe(_adPlaceSubscription);
    _events.levelRestarted.Unsubscribe(_restartedSubscription);
    if (_rateUsSubscription != 0) {
        _events.levelStarted.Unsubscribe(_rateUsSubscription);
    }
    ForgetRateUs();
}

bool OrbekHelper::IsInterstitialAvailable(std::string_view place) {
    if (PaintingProvider::PaintingsCollected(_prefs) < FirstLevelWithAds) {
        return false;
    }
    return _sdk.IsInterstitialAvailable(place);
}

void OrbekHelper::OnLevelStarted() {
    // A restart starts the same level again: it is not reported twice.
    const int level = PaintingProvider::PaintingsCollected(_prefs);
    if (_currentLevel != level) {
        _currentLevel = level;
        _sdk.ReportLevelStart(_currentLevel);
    }
}

void OrbekHelper::OnLevelCompleted() {
    // The win has already been counted: the level that was started is the one reported.
    _sdk.ReportLevelComplete(_currentLevel, 0);
}

void OrbekHelper::TryShowAd() {
    if (IsInterstitialAvailable(OrbekApp::AD_INTERSTITIAL_AFTERWIN)) {
        _sdk.ShowInterstitial(OrbekApp::AD_INTERSTITIAL_AFTERWIN);
    }
}

void OrbekHelper::OnLevelRestarted() {
    if (IsInterstitialAvailable(OrbekApp::AD_INTERSTITIAL_AFTERRESTART)) {
        _sdk.ShowInterstitial(OrbekApp::AD_INTERSTITIAL_AFTERRESTART);
    }
}

void OrbekHelper::ShowRateUs() {
    // Only at the start of level 4 exactly: a player already past it (an update) is never asked.
    if (PaintingProvider::PaintingsCollected(_prefs) != LevelsTillRateUs) {
        return;
    }
    // Stored however this ends, so that the prompt never comes twice, even if the game is closed meanwhile.
    Tools::ExecuteAnyway shown([this] { _prefs.SetInt(RateUsShownKey, 1); });
    GameUI::Interfaces::IRateUs& rateUs = _uiFactory.GetRateUs();
    _rateUs = &rateUs;
    // Closing the panel counts as an answer too (it raises Rated): either way the SDK's flow follows, once.
    _ratedSubscription = rateUs.Rated().Subscribe([this] {
        GameUI::Interfaces::IRateUs* panel = _rateUs;
        ForgetRateUs();
        if (panel != nullptr) {
            panel->Hide();
        }
        _sdk.RequestRating(0);
    });
    // A panel hidden some other way is gone: nothing of this object may stay subscribed to it.
    _closedSubscription = rateUs.Closed().Subscribe([this] { ForgetRateUs(); });
    _events.levelStarted.Unsubscribe(_rateUsSubscription);
    _rateUsSubscription = 0;
}

void OrbekHelper::ForgetRateUs() {
    if (_rateUs == nullptr) {
        return;
    }
    _rateUs->Rated().Unsubscribe(_ratedSubscription);
    _rateUs->Closed().Unsubscribe(_closedSubscription);
    _rateUs = nullptr;
    _ratedSubscription = 0;
    _closedSubscription = 0;
}

}  // namespace CoreMechanic
