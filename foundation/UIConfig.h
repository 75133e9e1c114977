/*
 * Holds the template names for the UI as a read-only value that is filled once by the static
 * factories and then queried through accessors.
 */
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Configs {

class ConfigLoader;

// Template names of the UI screens and widgets (UIConfig.json).
class UIConfig {
public:
    // Load does not add this name itself; it expects the path of the file, not of its folder.
    static constexpr std::string_view FileName = "UIConfig.json";

    // Throws ConfigError when the file cannot be used.
    static UIConfig Load(const std::filesystem::path& path);
    static UIConfig Parse(std::string_view text, std::string source);

    // The accessors return references into this object, so the config must outlive any reference
    // kept from them.
    const std::string& Canvas() const { return canvas; }
    const std::string& LevelUI() const { return levelUI; }
    const std::string& ProgressBar() const { return progressBar; }
    const std::string& Settings() const { return settings; }
    const std::string& DebugSettings() const { return debugSettings; }
    const std::string& DebugWindow() const { return debugWindow; }
    const std::string& NextButton() const { return nextButton; }
    const std::string& RateUs() const { return rateUs; }

private:
    // Private, so that outside code cannot make a config with blank names.
    UIConfig() = default;
    static UIConfig Read(ConfigLoader& loader);

    std::string canvas;
    std::string levelUI;
    std::string progressBar;
    std::string settings;
    std::string debugSettings;
    std::string debugWindow;
    std::string nextButton;
    std::string rateUs;
};

}  // namespace Configs
