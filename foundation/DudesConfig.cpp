/*
 * Builds the dude settings from JSON and keeps their limits when they are edited later. Load and
 * Parse differ only in where the loader gets its text; both pass it to Read, which fetches the
 * fields, refuses bad asset names, reports unknown fields and then applies the rules between
 * fields. The setters clamp their own value, and those for the two idle chances finish with
 * OnValidate, so the rule between them holds after loading and after each edit.
 */
#include "foundation/DudesConfig.h"

#include <algorithm>

#include "foundation/AssetPath.h"
#include "foundation/ConfigLoader.h"

namespace Configs {

DudesConfig DudesConfig::Load(const std::filesystem::path& path) {
    ConfigLoader loader = ConfigLoader::FromFile(path);
    return Read(loader);
}

DudesConfig DudesConfig::Parse(std::string_view text, std::string source) {
    ConfigLoader loader = ConfigLoader::FromText(text, std::move(source));
    return Read(loader);
}

// A missing or mistyped field throws, so the initial values in the class never stand in for absent
// data.
DudesConfig DudesConfig::Read(ConfigLoader& loader) {
    DudesConfig config;
    config.dudeSpeed = loader.FloatAtLeast("dudeSpeed", 0.0f);
    // Replaced by the default further down, yet still read: the field stays required and is not
    // reported as unknown.
    config.maxDudes = loader.IntAtLeast("maxDudes", 1);
    config.defaultMaxDudes = loader.IntAtLeast("defaultMaxDudes", 1);
    config.dudePrefab = loader.Name("dudePrefab");
    config.bombPrefab = loader.Name("bombPrefab");
    config.dudesLayer = loader.Int("dudesLayer");
    config.dudeDelay = loader.RangeAtLeast("dudeDelay", 0.0f);
    config.animationTime = loader.RangeAtLeast("animationTime", 0.0f);
    config.danceChance = loader.FloatInRange("danceChance", 0.0f, MaxIdleChance);
    config.wavingChance = loader.FloatInRange("wavingChance", 0.0f, MaxIdleChance);
    config.bombChance = loader.FloatInRange("bombChance", 0.0f, 1.0f);
    config.distanceToStop = loader.FloatAtLeast("distanceToStop", 0.0f);
    config.sameColorWaypointChance = loader.FloatInRange("sameColorWaypointChance", MinModifier, MaxModifier);
    config.waypointPercentModifier = loader.FloatInRange("waypointPercentModifier", MinModifier, MaxModifier);
    config.colorPercentModifier = loader.FloatInRange("colorPercentModifier", MinModifier, MaxModifier);
    config.deathSounds = loader.Names("deathSounds");
    // Asset names stay inside the assets folder: a name that would leave it is a broken config.
    if (const auto refusal = Tools::AssetNameRefusal(config.dudePrefab)) {
        loader.Fail("dudePrefab", *refusal);
    }
    if (const auto refusal = Tools::AssetNameRefusal(config.bombPrefab)) {
        loader.Fail("bombPrefab", *refusal);
    }
    if (const auto refusal = Tools::AssetNamesRefusal(config.deathSounds)) {
        // The index is added to the field name, so a bad third sound is reported as
        // deathSounds[2].
        loader.Fail("deathSounds[" + std::to_string(refusal->first) + "]", refusal->second);
    }
    loader.WarnUnknownFields();

    // The stored maxDudes is whatever a previous session left; every run starts from the default.
    config.maxDudes = config.defaultMaxDudes;

    // Warned about before OnValidate, which raises the value silently. With danceChance 0.4 and
    // wavingChance 0.1 the log names both, and waving ends at 0.4.
    if (config.wavingChance < config.danceChance) {
        loader.Warn("wavingChance", ConfigLoader::FormatFloat(config.wavingChance) +
                                        " is below danceChance " +
                                        ConfigLoader::FormatFloat(config.danceChance) + "; using " +
                                        ConfigLoader::FormatFloat(config.danceChance));
    }
    config.OnValidate();
    return config;
}

// Has a lower limit only, and leaves defaultMaxDudes alone.
void DudesConfig::SetMaxDudes(int value) {
    maxDudes = std::max(value, 1);
}

// Can change waving as well: with waving at 0.2, setting dance to 0.3 lifts both to 0.3. Lowering
// dance again does not bring waving back down.
void DudesConfig::SetDanceChance(float value) {
    danceChance = std::clamp(value, 0.0f, MaxIdleChance);
    OnValidate();
}

// A value below the current dance chance ends up equal to it.
void DudesConfig::SetWavingChance(float value) {
    wavingChance = std::clamp(value, 0.0f, MaxIdleChance);
    OnValidate();
}

void DudesConfig::OnValidate() {
    // Waving is never rarer than dancing.
    wavingChance = std::max(wavingChance, danceChance);
}

}  // namespace Configs
