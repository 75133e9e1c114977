#include "foundation/PaintingsConfig.h"

#include "foundation/ConfigLoader.h"

namespace Configs {

PaintingsConfig PaintingsConfig::Load(const std::filesystem::path& path) {
    ConfigLoader loader = ConfigLoader::FromFile(path);
    return Read(loader);
}

PaintingsConfig PaintingsConfig::Parse(std::string_view text, std::string source) {
    ConfigLoader loader = ConfigLoader::FromText(text, std::move(source));
    return Read(loader);
}

PaintingsConfig PaintingsConfig::Read(ConfigLoader& loader) {
    PaintingsConfig config;
    config.paintings = loader.Names("paintings");
    if (config.paintings.empty()) {
        loader.Fail("paintings", "the list is empty: the game needs at least one painting");
    }
    config.paintTime = loader.FloatAtLeast("paintTime", 0.0f);
    config.canvas = loader.Name("canvas");
    config.noiseTexture = loader.Name("noiseTexture");
    config.creatives = loader.Names("creatives");
    loader.WarnUnknownFields();
    return config;
}

}  // namespace Configs
