/*
 * Builds the palette config from a file or from text: both entry points make a loader, and Read
 * pulls the fields out of it.
 */
#include "foundation/EnvironmentConfig.h"

#include "foundation/ConfigLoader.h"

namespace Configs {

EnvironmentConfig EnvironmentConfig::Load(const std::filesystem::path& path) {
    ConfigLoader loader = ConfigLoader::FromFile(path);
    return Read(loader);
}

EnvironmentConfig EnvironmentConfig::Parse(std::string_view text, std::string source) {
    ConfigLoader loader = ConfigLoader::FromText(text, std::move(source));
    return Read(loader);
}

EnvironmentConfig EnvironmentConfig::Read(ConfigLoader& loader) {
    EnvironmentConfig config;
    config.colors = loader.Colors("colors");
    // A palette without colours is reported against its field, since it would leave nothing to
    // cycle through.
    if (config.colors.empty()) {
        loader.Fail("colors", "needs at least one colour");
    }
    config.stepTime = loader.FloatAtLeast("stepTime", 0.0f);
    loader.WarnUnknownFields();
    return config;
}

}  // namespace Configs
