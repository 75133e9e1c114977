/*
 * Reads the UI template names from a file or from text, with both routes meeting in Read, which
 * stores one name per JSON key.
 */
#include "foundation/UIConfig.h"

#include "foundation/ConfigLoader.h"

namespace Configs {

UIConfig UIConfig::Load(const std::filesystem::path& path) {
    ConfigLoader loader = ConfigLoader::FromFile(path);
    return Read(loader);
}

UIConfig UIConfig::Parse(std::string_view text, std::string source) {
    ConfigLoader loader = ConfigLoader::FromText(text, std::move(source));
    return Read(loader);
}

// The names are taken as text only; nothing here checks that a template of that name exists. The
// keys are spelled exactly like the members they fill.
UIConfig UIConfig::Read(ConfigLoader& loader) {
    UIConfig config;
    config.canvas = loader.Name("canvas");
    config.levelUI = loader.Name("levelUI");
    config.progressBar = loader.Name("progressBar");
    config.settings = loader.Name("settings");
    config.debugSettings = loader.Name("debugSettings");
    config.debugWindow = loader.Name("debugWindow");
    config.nextButton = loader.Name("nextButton");
    config.rateUs = loader.Name("rateUs");
    loader.WarnUnknownFields();
    return config;
}

}  // namespace Configs
