// The colour-symbols switch as stored, and which symbol a colour of a painting gets.
#include "game/paintings/ColorSymbols.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/storage/MemoryPrefsBackend.h"
#include "engine/storage/PlayerPrefs.h"

namespace {

using CoreMechanic::Paintings::ColorSymbols;
using Engine::Color;

// "ColorSymbols": 1 on; absent, 0, any other number or a value of another kind off. Store writes 1 or 0.
TEST(ColorSymbolsSwitch, OnOnlyWhenStoredAsOne) {
    Engine::MemoryPrefsBackend backend;
    Engine::PlayerPrefs prefs(backend);
    EXPECT_FALSE(ColorSymbols::Enabled(prefs)) << "absent";
    for (const auto& [stored, on] : {std::pair{1, true}, std::pair{0, false}, std::pair{2, false}, std::pair{-1, false}}) {
        prefs.SetInt("ColorSymbols", stored);
        EXPECT_EQ(ColorSymbols::Enabled(prefs), on) << stored;
    }
    prefs.SetString("ColorSymbols", "1");
    EXPECT_FALSE(ColorSymbols::Enabled(prefs)) << "a string";
    ColorSymbols::Store(prefs, true);
    EXPECT_EQ(prefs.GetInt("ColorSymbols", -1), 1);
    ColorSymbols::Store(prefs, false);
    EXPECT_EQ(prefs.GetInt("ColorSymbols", -1), 0);
}

Color Rgb(int r, int g, int b, int a = 255) { return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }

// Palette colour i has symbol i, starting over after the last symbol; a colour matches a palette colour
// when every channel is within 3/255 of it (the mask's rounding), whatever its alpha.
TEST(ColorSymbolsAssignment, PaletteIndexToSymbolWithinThreeOf255) {
    std::vector<Color> palette;
    for (int i = 0; i < 14; ++i) {
        palette.push_back(Rgb(10 + 16 * i, 200 - 12 * i, 40 + 8 * i));
    }
    struct Case {
        const char* what;
        Color colour;
        int symbol;
    };
    const Case cases[] = {
        {"the first colour", palette[0], 0},
        {"the fifth", palette[4], 4},
        {"the last with a symbol of its own", palette[11], 11},
        {"the thirteenth starts over", palette[12], 0},
        {"the fourteenth", palette[13], 1},
        {"3/255 off on every channel", Rgb(10 + 16 * 2 + 3, 200 - 24 - 3, 40 + 16 + 3), 2},
        {"4/255 off on one channel", Rgb(10 + 16 * 2 + 4, 200 - 24, 40 + 16), -1},
        {"another alpha", Rgb(10 + 16 * 3, 200 - 36, 40 + 24, 0), 3},
        {"a colour the palette lacks", Rgb(255, 255, 255), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorSymbols::SymbolOf(palette, c.colour), c.symbol) << c.what;
    }
    EXPECT_EQ(ColorSymbols::SymbolOf({}, palette[0]), -1) << "no palette";
}

}  // namespace
