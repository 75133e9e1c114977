#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/publisher/IPublisherSdk.h"
#include "engine/publisher/LocalPublisher.h"

namespace CoreMechanic {

// The publisher settings of the build: the application identity per platform, the notification and
// purchase switches, the promotion key, and how the local SDK stand-in behaves. They are read from the
// publisher configuration file (which carries no keys or secrets when committed), then from an optional
// second file under the data dir, then from the environment, each overriding the one before:
//
//   field                  variable                              kind
//   androidAppName         PD_PUBLISHER_ANDROID_APP_NAME         text
//   androidBundleId        PD_PUBLISHER_ANDROID_BUNDLE_ID        text
//   androidAppKey          PD_PUBLISHER_ANDROID_APP_KEY          text, required
//   androidAppSecret       PD_PUBLISHER_ANDROID_APP_SECRET       text
//   iosAppName ... iosAppSecret: likewise with IOS
//   notifications          PD_PUBLISHER_NOTIFICATIONS            true / false
//   purchases              PD_PUBLISHER_PURCHASES                true / false
//   promotionKey           PD_PUBLISHER_PROMOTION_KEY            text
//   interstitials          PD_PUBLISHER_INTERSTITIALS            "none" / "placeholder"
//   initializationSeconds  PD_PUBLISHER_INITIALIZATION_SECONDS   number, at least 0
//
// Keys, secrets and the promotion key are never logged or written anywhere; messages name the setting,
// never its value. A wrong value (a number where text belongs, an unknown interstitial mode) is a bad
// configuration (Configs::ConfigError); a required setting that is absent or empty is not: the game runs
// without adverts and says which setting is missing (MissingSettingsMessage).
class OrbekConfig {
public:
    struct Identity {
        std::string appName;
        std::string bundleId;
        std::string appKey;
        std::string appSecret;
    };

    // Reads an environment variable; nothing when it is not set.
    using Environment = std::function<std::optional<std::string>(std::string_view name)>;

    static constexpr std::string_view FileName = "PublisherConfig.json";

    // `file` must exist; `overlay` is read when it exists. `environment` defaults to the process's.
    static OrbekConfig Load(const std::filesystem::path& file, const std::filesystem::path& overlay = {},
                            Environment environment = {});

    // The environment variable of a field ("androidAppKey" -> "PD_PUBLISHER_ANDROID_APP_KEY").
    static std::string VariableFor(std::string_view field);

    // Required settings that are absent or empty, by field name.
    std::vector<std::string> MissingSettings() const;
    // One line naming each missing setting and where to set it, and what the game does; empty when none.
    std::string MissingSettingsMessage() const;
    // Without the required settings the SDK runs with analytics only: no adverts.
    bool AnalyticsOnly() const { return !MissingSettings().empty(); }

    // What the SDK is started with: the Android application key; everything else at its default.
    Engine::Publisher::StartConfig StartConfig() const;

    const Identity& Android() const { return _android; }
    const Identity& Ios() const { return _ios; }
    bool Notifications() const { return _notifications; }
    bool Purchases() const { return _purchases; }
    const std::string& PromotionKey() const { return _promotionKey; }
    // None whenever the configuration is analytics only.
    Engine::Publisher::InterstitialMode Interstitials() const;
    double InitializationSeconds() const { return _initializationSeconds; }

    // A configuration built in code (tests).
    OrbekConfig() = default;
    Identity& Android() { return _android; }
    void SetInterstitials(Engine::Publisher::InterstitialMode mode) { _interstitials = mode; }
    void SetInitializationSeconds(double seconds) { _initializationSeconds = seconds; }

private:
    Identity _android;
    Identity _ios;
    bool _notifications = false;
    bool _purchases = false;
    std::string _promotionKey;
    Engine::Publisher::InterstitialMode _interstitials = Engine::Publisher::InterstitialMode::None;
    double _initializationSeconds = 1.0;
    std::string _source;
};

}  // namespace CoreMechanic
