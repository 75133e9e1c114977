#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Configs {

class ConfigLoader;

// The paintings in play order and how painting looks (PaintingsConfig.json).
class PaintingsConfig {
public:
    static constexpr std::string_view FileName = "PaintingsConfig.json";

    // Throws ConfigError when the file cannot be used; values outside their limits are clamped with a
    // warning.
    static PaintingsConfig Load(const std::filesystem::path& path);
    static PaintingsConfig Parse(std::string_view text, std::string source);

    // Painting folder names in play order; the painting loader turns them into painting data.
    const std::vector<std::string>& PaintingNames() const { return paintings; }
    // Seconds a region takes to fill with colour.
    float PaintTime() const { return paintTime; }
    const std::string& Canvas() const { return canvas; }
    const std::string& NoiseTexture() const { return noiseTexture; }
    // Material for store pages and ads; the game itself does not use it.
    const std::vector<std::string>& Creatives() const { return creatives; }

private:
    PaintingsConfig() = default;
    static PaintingsConfig Read(ConfigLoader& loader);

    std::vector<std::string> paintings;
    float paintTime = 0.0f;
    std::string canvas;
    std::string noiseTexture;
    std::vector<std::string> creatives;
};

}  // namespace Configs
