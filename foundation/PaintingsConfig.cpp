/*
 * Builds the painting settings from JSON, with Load and Parse sharing Read once a loader exists.
 * Read fetches the fields, requires at least one painting, checks asset names and reports unknown
 * fields last, after its final getter call.
 */
#include "foundation/PaintingsConfig.h"

#include "foundation/AssetPath.h"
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
    // The loader accepts an empty list, so the rule is enforced here.
    if (config.paintings.empty()) {
        loader.Fail("paintings", "the list is empty: the game needs at least one painting");
    }
    config.paintTime = loader.FloatAtLeast("paintTime", 0.0f);
    config.canvas = loader.Name("canvas");
    config.noiseTexture = loader.Name("noiseTexture");
    // Reading it makes the field required, though it may be an empty list, and keeps it out of the
    // unknown-field warnings.
    config.creatives = loader.Names("creatives");
    // Asset names stay inside the assets folder: a name that would leave it is a broken config.
    if (const auto refusal = Tools::AssetNamesRefusal(config.paintings)) {
        // The zero-based index points at the first refused entry.
        loader.Fail("paintings[" + std::to_string(refusal->first) + "]", refusal->second);
    }
    if (const auto refusal = Tools::AssetNameRefusal(config.canvas)) {
        loader.Fail("canvas", *refusal);
    }
    if (const auto refusal = Tools::AssetNameRefusal(config.noiseTexture)) {
        loader.Fail("noiseTexture", *refusal);
    }
    loader.WarnUnknownFields();
    return config;
}

}  // namespace Configs
