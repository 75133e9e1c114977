#pragma once

#include <cmath>
#include <span>
#include <string_view>

#include "engine/math/Color.h"
#include "engine/storage/PlayerPrefs.h"

namespace CoreMechanic::Paintings {

// The player's colour-symbols switch (a colour-blind mode): every colour of the painting gets a simple
// symbol from assets/textures/symbols.png, drawn faintly in its unpainted regions and on its dudes'
// bellies, so that no two colours need telling apart by hue alone. Stored as "ColorSymbols", 1 on and 0
// off; absent (a fresh install) or any other value, it is off.
//
// Colour i of a painting's palette has symbol i; a palette longer than the atlas starts over at symbol 0
// (the shipped paintings have at most 8 colours, the atlas 12 symbols).
//
// The shaders find the symbol themselves: the canvas view publishes the painting's palette as the global
// texture "_SymbolPalette" (one texel a colour, in palette order) beside the atlas, "_SymbolAtlas"; a
// colour is palette colour i when each channel is within MatchTolerance of it (the mask's colours are
// their palette colours within 3/255).
struct ColorSymbols {
    static constexpr std::string_view Key = "ColorSymbols";
    // The global shader textures the canvas view publishes.
    static constexpr std::string_view AtlasProperty = "_SymbolAtlas";
    static constexpr std::string_view PaletteProperty = "_SymbolPalette";
    // The atlas: square cells, AtlasColumns to a row, symbol i in cell i (left to right, top to bottom).
    static constexpr int SymbolCount = 12;
    static constexpr int AtlasColumns = 4;
    static constexpr int AtlasRows = 3;
    // Colours beyond these are not matched (and get no symbol).
    static constexpr int MaxPaletteColors = 32;
    static constexpr float MatchTolerance = 3.5f / 255.0f;

    static bool Enabled(const Engine::PlayerPrefs& prefs) { return prefs.GetInt(Key, 0) == 1; }
    static void Store(Engine::PlayerPrefs& prefs, bool on) { prefs.SetInt(Key, on ? 1 : 0); }

    // The symbol of palette colour `paletteIndex`.
    static constexpr int SymbolOfIndex(int paletteIndex) { return paletteIndex % SymbolCount; }

    // The symbol of `color` in `palette` (its first colour within MatchTolerance on every channel), or -1
    // when none matches (the alpha is not compared).
    static int SymbolOf(std::span<const Engine::Color> palette, const Engine::Color& color) {
        const int count = static_cast<int>(palette.size()) < MaxPaletteColors ? static_cast<int>(palette.size())
                                                                               : MaxPaletteColors;
        for (int i = 0; i < count; ++i) {
            const Engine::Color& p = palette[static_cast<size_t>(i)];
            if (std::abs(p.r - color.r) <= MatchTolerance && std::abs(p.g - color.g) <= MatchTolerance &&
                std::abs(p.b - color.b) <= MatchTolerance) {
                return SymbolOfIndex(i);
            }
        }
        return -1;
    }
};

}  // namespace CoreMechanic::Paintings
