#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace Configs {

class ConfigLoader;

// How dudes move, idle and die (DudesConfig.json).
class DudesConfig {
public:
    static constexpr std::string_view FileName = "DudesConfig.json";

    // Throws ConfigError when the file cannot be used; values outside their limits are clamped with a
    // warning.
    static DudesConfig Load(const std::filesystem::path& path);
    // The same from JSON text; `source` names it in messages.
    static DudesConfig Parse(std::string_view text, std::string source);

    float DudeSpeed() const { return dudeSpeed; }
    // Starts from the file's default on every load; the settings screen changes it for the current run.
    int MaxDudes() const { return maxDudes; }
    void SetMaxDudes(int value);
    const std::string& DudePrefab() const { return dudePrefab; }
    // Bombs have their own config now; older callers still read it here.
    const std::string& BombPrefab() const { return bombPrefab; }
    int LayerMask() const { return dudesLayer; }
    // (min, max) seconds.
    glm::vec2 DudeDelay() const { return dudeDelay; }
    glm::vec2 AnimationTime() const { return animationTime; }
    float DanceChance() const { return danceChance; }
    float WavingChance() const { return wavingChance; }
    float BombChance() const { return bombChance; }
    float DistanceToStop() const { return distanceToStop; }
    float SameColorWaypointChance() const { return sameColorWaypointChance; }
    float WaypointPercentModifier() const { return waypointPercentModifier; }
    float ColorPercentModifier() const { return colorPercentModifier; }
    const std::vector<std::string>& DeathSounds() const { return deathSounds; }

    // Editing as the config editor does: the value is kept to its slider range, then validated.
    void SetDanceChance(float value);
    void SetWavingChance(float value);

    // Applies the rules between fields after an edit: waving is at least as likely as dancing.
    void OnValidate();

    static constexpr float MaxIdleChance = 0.5f;
    static constexpr float MinModifier = 0.01f;
    static constexpr float MaxModifier = 0.99f;

private:
    DudesConfig() = default;
    static DudesConfig Read(ConfigLoader& loader);

    float dudeSpeed = 1.0f;
    int maxDudes = 1;
    int defaultMaxDudes = 1;
    std::string dudePrefab;
    std::string bombPrefab;
    int dudesLayer = 0;
    glm::vec2 dudeDelay{0.0f};
    glm::vec2 animationTime{0.0f};
    float danceChance = 0.0f;
    float wavingChance = 0.0f;
    float bombChance = 0.0f;
    float distanceToStop = 0.0f;
    float sameColorWaypointChance = 0.5f;
    float waypointPercentModifier = 0.5f;
    float colorPercentModifier = 0.5f;
    std::vector<std::string> deathSounds;
};

}  // namespace Configs
