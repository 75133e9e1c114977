#pragma once

#include <string>
#include <string_view>

namespace Engine::Publisher {

// What the game hands the publisher's SDK at start-up. Apart from the application key, the game keeps
// the defaults.
struct StartConfig {
    // Secret-ish: never logged, never written to a file.
    std::string appKey;
    std::string interstitialAdUnitId;
    std::string bannerAdUnitId;
    std::string rewardedAdUnitId;
    std::string languageOverride = "English";
    int analyticsSegmentOverride = -1;
    bool disableAutoBanner = false;
    bool customNotificationRequest = false;
};

// The publisher's SDK as the game sees it: start-up with a progress, level analytics, interstitial adverts
// by ad place, and the store-rating flow. Every call returns at once; adverts and the rating flow run on the
// SDK's side. Main thread only.
class IPublisherSdk {
public:
    virtual ~IPublisherSdk() = default;

    virtual void Start(const StartConfig& config) = 0;
    // 0 before Start, rising to 1 when the SDK is ready (the loading screen waits for it).
    virtual float InitializationProgress() const = 0;

    virtual void ReportLevelStart(int level) = 0;
    virtual void ReportLevelComplete(int level, int score) = 0;

    // True when an interstitial can be shown at `place` now.
    virtual bool IsInterstitialAvailable(std::string_view place) = 0;
    // Shows it without waiting for it; nobody is told when it closes.
    virtual void ShowInterstitial(std::string_view place) = 0;

    // Hands the rating flow over to the SDK, after the game's own prompt has been answered.
    virtual void RequestRating(int rating) = 0;
};

}  // namespace Engine::Publisher
