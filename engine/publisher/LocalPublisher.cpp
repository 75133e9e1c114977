#include "engine/publisher/LocalPublisher.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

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

// The level events come at every start and win: written out as their compact JSON form directly, on the
// stack, rather than built as a document.
void LocalPublisher::ReportLevelStart(int level) {
    char line[64];
    const int length = std::snprintf(line, sizeof line, R"({"event":"level_start","level":%d})", level);
    _analytics.AppendLine(std::string_view(line, static_cast<size_t>(length)));
}

void LocalPublisher::ReportLevelComplete(int level, int score) {
    char line[96];
    const int length =
        std::snprintf(line, sizeof line, R"({"event":"level_complete","level":%d,"score":%d})", level, score);
    _analytics.AppendLine(std::string_view(line, static_cast<size_t>(length)));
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
    // Written out by hand into the stack, as the JSON entry would be: the request comes in the middle of
    // play, where making a JSON object and its text would allocate.
    char line[64];
    std::snprintf(line, sizeof line, "{\"event\":\"rating\",\"rating\":%d}", rating);
    _analytics.AppendLine(line);
    std::snprintf(line, sizeof line, "publisher: rating flow handed over, rating %d", rating);
    Log::Info(line);
}

}  // namespace Engine::Publisher
