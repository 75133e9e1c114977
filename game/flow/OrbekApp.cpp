/*
 * Holds the publisher settings and hands them to the SDK once, however often Start is called. The
 * SDK is only referenced; the settings are owned here.
 */
#include "game/flow/OrbekApp.h"

#include "engine/core/Log.h"
#include "engine/publisher/IPublisherSdk.h"
#include "engine/publisher/LocalPublisher.h"

namespace CoreMechanic {

OrbekApp::OrbekApp(Engine::Publisher::IPublisherSdk& sdk, OrbekConfig config)
    : _sdk(sdk), _config(std::move(config)) {}

void OrbekApp::Start() {
    if (_started) {
        return;
    }
    // Set before the calls below, so a nested Start returns at once.
    _started = true;
    if (const std::string missing = _config.MissingSettingsMessage(); !missing.empty()) {
        Engine::Log::Warning(missing);
    }
    _sdk.Start(_config.StartConfig());
}

float OrbekApp::InitializationProgress() const { return _sdk.InitializationProgress(); }

std::unique_ptr<Engine::Publisher::LocalPublisher> OrbekApp::MakeLocalSdk(const OrbekConfig& config,
                                                                          const std::filesystem::path& dataDir) {
    Engine::Publisher::LocalPublisher::Options options;
    options.dataDir = dataDir;
    options.initializationSeconds = config.InitializationSeconds();
    // Taken from the accessor, which answers None for a configuration limited to analytics,
    // whatever mode was set.
    options.interstitials = config.Interstitials();
    return std::make_unique<Engine::Publisher::LocalPublisher>(std::move(options));
}

}  // namespace CoreMechanic
