#pragma once

#include <string_view>

#include "engine/storage/PlayerPrefs.h"

namespace CoreMechanic::Paintings {

// The player's colour-guide switch: whether the painting view tints the unpainted regions with their
// colours. Stored as "ColorGuide", 1 on and 0 off; a fresh install (no entry) has it on, and any other
// stored value reads as off, as the other switches do.
struct ColorGuide {
    static constexpr std::string_view Key = "ColorGuide";

    static bool Enabled(const Engine::PlayerPrefs& prefs) { return prefs.GetInt(Key, 1) == 1; }
    static void Store(Engine::PlayerPrefs& prefs, bool on) { prefs.SetInt(Key, on ? 1 : 0); }
};

}  // namespace CoreMechanic::Paintings
