#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace CoreMechanic::Dudes::Behaviours {

// Which behaviour (task giver, spawn pacing, bombs on or off) a level uses; each painting names one.
enum class BehaviourOverrides : int32_t {
    Default = 0,
    TutorialWarpAndWave = 1,
    TutorialPatrol = 2,
    Patrol = 3,
    DefaultNoBombs = 4,
};

inline constexpr std::array<std::string_view, 5> BehaviourOverridesNames = {
    "Default", "TutorialWarpAndWave", "TutorialPatrol", "Patrol", "DefaultNoBombs"};

// The enumerator's name; "?" for a value that has none.
constexpr std::string_view ToString(BehaviourOverrides value) {
    auto index = static_cast<int32_t>(value);
    return index >= 0 && index < static_cast<int32_t>(BehaviourOverridesNames.size())
               ? BehaviourOverridesNames[static_cast<size_t>(index)]
               : std::string_view("?");
}

// The value named exactly `name`, or nothing.
constexpr std::optional<BehaviourOverrides> ParseBehaviourOverrides(std::string_view name) {
    for (size_t i = 0; i < BehaviourOverridesNames.size(); ++i) {
        if (BehaviourOverridesNames[i] == name) {
            return static_cast<BehaviourOverrides>(i);
        }
    }
    return std::nullopt;
}

}  // namespace CoreMechanic::Dudes::Behaviours
