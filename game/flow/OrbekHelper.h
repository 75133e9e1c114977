#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/Event.h"

namespace Engine {
class PlayerPrefs;
namespace Publisher {
class IPublisherSdk;
}
}  // namespace Engine

namespace GameUI {
class IUIFactory;
namespace Interfaces {
class IRateUs;
}
}  // namespace GameUI

namespace CoreMechanic {

class Gameplay;

// Turns the level events into the publisher's analytics, interstitials after a win and after a restart
// (once four levels have been won), and the one-time rate-us prompt at the start of level 4. Made eagerly
// with the game scene; lives as long as it.
class OrbekHelper {
public:
    // The level events of the loop it listens to.
    struct LevelEvents {
        Engine::Event<>& levelStarted;
        Engine::Event<>& levelCompleted;
        Engine::Event<>& adPlaceReached;
        Engine::Event<>& levelRestarted;
    };

    static constexpr int LevelsTillRateUs = 4;
    // Present (1) once the rate-us prompt has been shown.
    static constexpr std::string_view RateUsShownKey = "RateUsShown";
    // Interstitials only from this level counter on (four won levels).
    static constexpr int FirstLevelWithAds = 5;

    // Everything must outlive this object.
    OrbekHelper(Gameplay& gameplay, GameUI::IUIFactory& uiFactory, Engine::PlayerPrefs& prefs,
                Engine::Publisher::IPublisherSdk& sdk);
    OrbekHelper(LevelEvents events, GameUI::IUIFactory& uiFactory, Engine::PlayerPrefs& prefs,
                Engine::Publisher::IPublisherSdk& sdk);
    ~OrbekHelper();
    OrbekHelper(const OrbekHelper&) = delete;
    OrbekHelper& operator=(const OrbekHelper&) = delete;

    // False below the fifth level; otherwise the SDK's answer for `place`.
    bool IsInterstitialAvailable(std::string_view place);

    // The level last reported as started; -1 before the first.
    int CurrentLevel() const { return _currentLevel; }
    // Whether the rate-us prompt is still to come.
    bool RateUsArmed() const { return _rateUsSubscription != 0; }

private:
    void OnLevelStarted();
    void OnLevelCompleted();
    void TryShowAd();
    void OnLevelRestarted();
    void ShowRateUs();
    void ForgetRateUs();

    LevelEvents _events;
    GameUI::IUIFactory& _uiFactory;
    Engine::PlayerPrefs& _prefs;
    Engine::Publisher::IPublisherSdk& _sdk;
    int _currentLevel = -1;

    uint64_t _startedSubscription = 0;
    uint64_t _completedSubscription = 0;
    uint64_t _adPlaceSubscription = 0;
    uint64_t _restartedSubscription = 0;
    uint64_t _rateUsSubscription = 0;
    // The prompt while it is shown, and this object's handlers on it.
    GameUI::Interfaces::IRateUs* _rateUs = nullptr;
    uint64_t _ratedSubscription = 0;
    uint64_t _closedSubscription = 0;
};

}  // namespace CoreMechanic
