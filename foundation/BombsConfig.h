#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

namespace Configs {

class ConfigLoader;

// When and how many bombs appear (BombsConfig.json).
class BombsConfig {
public:
    static constexpr std::string_view FileName = "BombsConfig.json";

    // Throws ConfigError when the file cannot be used; values outside their limits are clamped with a
    // warning.
    static BombsConfig Load(const std::filesystem::path& path);
    static BombsConfig Parse(std::string_view text, std::string source);

    const std::string& BombPrefab() const { return bombPrefab; }
    // (min, max) seconds between bombs.
    glm::vec2 BombDelay() const { return bombDelay; }
    int MaxBombs() const { return maxBombs; }

private:
    BombsConfig() = default;
    static BombsConfig Read(ConfigLoader& loader);

    std::string bombPrefab;
    glm::vec2 bombDelay{0.0f};
    int maxBombs = 0;
};

}  // namespace Configs
