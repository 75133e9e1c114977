#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "game/flow/OrbekConfig.h"

namespace Engine::Publisher {
class IPublisherSdk;
class LocalPublisher;
}  // namespace Engine::Publisher

namespace CoreMechanic {

// Starts the publisher's SDK when the application loads, with the build's publisher settings, and names
// the ad places the game asks for adverts at. Lives for the whole run (the project scope).
class OrbekApp {
public:
    // Ad places, as the publisher knows them.
    static constexpr std::string_view AD_INTERSTITIAL_AFTERWIN = "ad_interstitial_afterWin";
    static constexpr std::string_view AD_INTERSTITIAL_AFTERRESTART = "ad_interstitial_afterRestart";

    // `sdk` must outlive this object.
    OrbekApp(Engine::Publisher::IPublisherSdk& sdk, OrbekConfig config);

    // Once, at application load. Without a required setting it says which, and starts the SDK all the
    // same (analytics only): the loading screen waits for the SDK's progress, and a player must never be
    // kept out of the game by the publisher's settings.
    void Start();
    // The SDK's initialisation progress, 0 to 1 (read by the loading screen).
    float InitializationProgress() const;

    const OrbekConfig& Config() const { return _config; }
    Engine::Publisher::IPublisherSdk& Sdk() const { return _sdk; }

    // The local stand-in for the SDK as the settings ask, writing analytics under `dataDir`.
    static std::unique_ptr<Engine::Publisher::LocalPublisher> MakeLocalSdk(const OrbekConfig& config,
                                                                            const std::filesystem::path& dataDir);

private:
    Engine::Publisher::IPublisherSdk& _sdk;
    OrbekConfig _config;
    bool _started = false;
};

}  // namespace CoreMechanic
