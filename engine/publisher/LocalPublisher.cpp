/*
 * Plays the publisher's SDK locally: readiness is worked out from elapsed time whenever it is
 * asked for, and reports become lines in the analytics log. A placeholder interstitial needs full
 * readiness and holds a flag from ShowInterstitial until DismissInterstitial, which blocks a
 * second one in between.
 */
#include "engine/publisher/LocalPublisher.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace Engine::Publisher {

// The match is exact and case-sensitive. An empty result lets the caller tell a mistyped mode from
// a deliberate "none".
std::optional<InterstitialMode> ParseInterstitialMode(std::string_view text) {
    if (text == "none") {
        return InterstitialMode::None;
    }
    if (text == "placeholder") {
        return InterstitialMode::Placeholder;
    }
    return std::nullopt;
}

// The log's path is built from _options, not from the moved-from parameter, so _options must stay
// declared before _analytics.
LocalPublisher::LocalPublisher(Options options)
    : _options(std::move(options)), _analytics(_options.dataDir / AnalyticsLog::FileName) {}

double LocalPublisher::Now() const { return _options.clock ? _options.clock() : Time::realtimeSinceStartup(); }

void LocalPublisher::Start(const StartConfig& /*config*/) {
    // The application key only identifies the game to the publisher's servers: the local stand-in has
    // none to talk to, and keeps it nowhere.
    if (_started) {
        // A repeated Start keeps the first start time, so progress does not fall back.
        return;
    }
    _started = true;
    _startedAt = Now();
    Log::Info(std::string("publisher: local stand-in started, interstitials ") +
              (_options.interstitials == InterstitialMode::Placeholder ? "placeholder" : "none"));
}

float LocalPublisher::InitializationProgress() const {
    if (!_started) {
        return 0.0f;
    }
    if (_options.initializationSeconds <= 0.0) {
        return 1.0f;
    }
    // With 2 seconds configured, a start at 5.0 and a clock now at 5.5, this gives 0.25. The clamp
    // holds it at 1 from 7.0 on.
    const double progress = (Now() - _startedAt) / _options.initializationSeconds;
    return static_cast<float>(std::clamp(progress, 0.0, 1.0));
}

void LocalPublisher::ReportLevelStart(int level) {
    nlohmann::ordered_json entry;
    entry["event"] = "level_start";
    entry["level"] = level;
    // The result is ignored: the log warns about a failure itself, and play goes on.
    _analytics.Append(entry);
}

void LocalPublisher::ReportLevelComplete(int level, int score) {
    nlohmann::ordered_json entry;
    entry["event"] = "level_complete";
    entry["level"] = level;
    entry["score"] = score;
    _analytics.Append(entry);
}

bool LocalPublisher::IsInterstitialAvailable(std::string_view /*place*/) {
    // Like the real thing: nothing before the SDK is ready, and one advert at a time.
    return _options.interstitials == InterstitialMode::Placeholder && InitializationProgress() >= 1.0f &&
           !_showing;
}

void LocalPublisher::ShowInterstitial(std::string_view place) {
    if (!IsInterstitialAvailable(place)) {
        Log::Debug("publisher: no interstitial to show at " + std::string(place));
        return;
    }
    // Set before the event is raised, so that a handler which dismisses the advert at once leaves
    // the flag false.
    _showing = true;
    nlohmann::ordered_json entry;
    entry["event"] = "interstitial";
    entry["place"] = place;
    _analytics.Append(entry);
    Log::Info("publisher: placeholder interstitial at " + std::string(place));
    // Handlers take a const std::string&, and a string_view does not convert to one implicitly.
    const std::string name(place);
    _interstitialShown.Invoke(name);
}

void LocalPublisher::RequestRating(int rating) {
    nlohmann::ordered_json entry;
    entry["event"] = "rating";
    entry["rating"] = rating;
    _analytics.Append(entry);
    Log::Info("publisher: rating flow handed over, rating " + std::to_string(rating));
}

}  // namespace Engine::Publisher
