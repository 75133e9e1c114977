#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"

namespace Configs {

class ConfigLoader;

// The background palette the environment cycles through (EnvironmentConfig.json).
class EnvironmentConfig {
public:
    static constexpr std::string_view FileName = "EnvironmentConfig.json";

    // Throws ConfigError when the file cannot be used; values outside their limits are clamped with a
    // warning.
    static EnvironmentConfig Load(const std::filesystem::path& path);
    static EnvironmentConfig Parse(std::string_view text, std::string source);

    const std::vector<Engine::Color>& Colors() const { return colors; }
    // Seconds per palette step.
    float StepTime() const { return stepTime; }

private:
    EnvironmentConfig() = default;
    static EnvironmentConfig Read(ConfigLoader& loader);

    std::vector<Engine::Color> colors;
    float stepTime = 0.0f;
};

}  // namespace Configs
