/*
 * Builds a BombsConfig by passing JSON from a file or from memory through one ConfigLoader to a
 * shared Read.
 */
#include "foundation/BombsConfig.h"

#include "foundation/ConfigLoader.h"

namespace Configs {

BombsConfig BombsConfig::Load(const std::filesystem::path& path) {
    ConfigLoader loader = ConfigLoader::FromFile(path);
    return Read(loader);
}

BombsConfig BombsConfig::Parse(std::string_view text, std::string source) {
    ConfigLoader loader = ConfigLoader::FromText(text, std::move(source));
    return Read(loader);
}

BombsConfig BombsConfig::Read(ConfigLoader& loader) {
    BombsConfig config;
    config.bombPrefab = loader.Name("bombPrefab");
    config.bombDelay = loader.RangeAtLeast("bombDelay", 0.0f);
    config.maxBombs = loader.IntAtLeast("maxBombs", 0);
    // Must follow the reads above: a field not read by now is reported as unknown.
    loader.WarnUnknownFields();
    return config;
}

}  // namespace Configs
