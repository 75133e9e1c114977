#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/publisher/AnalyticsLog.h"
#include "engine/publisher/IPublisherSdk.h"

namespace Engine::Publisher {

// What the local stand-in does for interstitials.
enum class InterstitialMode {
    // None is ever available (the default: nothing interrupts play).
    None,
    // Always available once started, and showing one raises InterstitialShown, for the game to show a
    // dismissable full-screen panel; one at a time, until DismissInterstitial. For checking the advert flow.
    Placeholder,
};

// "none" / "placeholder"; nothing for any other text.
std::optional<InterstitialMode> ParseInterstitialMode(std::string_view text);

// The stand-in for the publisher's SDK on desktop and in tests: analytics go as JSON lines to a local
// file, the start-up takes a configurable time, adverts are off or placeholders, the rating hand-over is
// logged and recorded.
//
// The initialisation progress counts real time (Time::realtimeSinceStartup by default), not scaled game
// time: the SDK's start-up is outside the game, so pausing or slowing the game must not hold the loading
// screen. Headless runs step real time by the fixed frame, so they stay reproducible.
class LocalPublisher final : public IPublisherSdk {
public:
    struct Options {
        // Where analytics.jsonl goes (the data dir).
        std::filesystem::path dataDir;
        // Seconds from Start to a progress of 1; 0 or less: ready at once.
        double initializationSeconds = 1.0;
        InterstitialMode interstitials = InterstitialMode::None;
        // Seconds of real time; Time::realtimeSinceStartup when empty.
        std::function<double()> clock;
    };

    explicit LocalPublisher(Options options);

    void Start(const StartConfig& config) override;
    float InitializationProgress() const override;
    void ReportLevelStart(int level) override;
    void ReportLevelComplete(int level, int score) override;
    bool IsInterstitialAvailable(std::string_view place) override;
    void ShowInterstitial(std::string_view place) override;
    void RequestRating(int rating) override;

    // Placeholder mode: an interstitial is shown at this place; the game shows its panel and calls
    // DismissInterstitial when the player closes it.
    Engine::Event<const std::string&>& InterstitialShown() { return _interstitialShown; }
    void DismissInterstitial() { _showing = false; }
    bool InterstitialShowing() const { return _showing; }

    bool Started() const { return _started; }
    InterstitialMode Interstitials() const { return _options.interstitials; }
    const AnalyticsLog& Analytics() const { return _analytics; }

private:
    double Now() const;

    Options _options;
    AnalyticsLog _analytics;
    Engine::Event<const std::string&> _interstitialShown;
    bool _started = false;
    double _startedAt = 0.0;
    bool _showing = false;
};

}  // namespace Engine::Publisher
