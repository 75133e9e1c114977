// The settings panel, the rate-us prompt and the next button drawn from their templates over the HUD, on a
// 540 x 960 screen (half the reference resolution), as the game shows them. PD_UI_SHOTS=dir keeps the
// pictures to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "HudRenderFixture.h"
#include "PanelFixture.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/storage/MemoryPrefsBackend.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "game/ui/CustomToggle.h"
#include "game/ui/Interfaces/ILevelUI.h"
#include "game/ui/Interfaces/INextButton.h"
#include "game/ui/Interfaces/IProgressBar.h"
#include "game/ui/RateUs.h"
#include "game/ui/SettingsSlider.h"
#include "game/ui/SettingsTemplates.h"

using namespace Engine;

namespace {

class PanelRenderTest : public HudRenderFixture {
protected:
    Engine::MemoryPrefsBackend backend;
    Engine::PlayerPrefs prefs{backend};
    PanelTesting::Haptics haptics;
    PanelTesting::Sound sound;
    PanelTesting::Music music;
    PanelTesting::WorldInput worldInput;
    PanelTesting::Opener opener;

    void SetUp() override {
        HudRenderFixture::SetUp();
        GameUI::RegisterSettingsTemplates(library);
        container.BindInstance<CoreMechanic::IVibrate>(haptics);
        container.BindInstance<CoreMechanic::ISoundPlayer>(sound);
        container.BindInstance<CoreMechanic::IMusicPlayer>(music);
        container.BindInstance<Engine::PlayerPrefs>(prefs);
        container.BindInstance<GameInput::IInput>(worldInput);
        container.BindInstance<GameUI::IUrlOpener>(opener);
        factory.SpawnRoot();
        factory.GetLevelUI().SetLevel(4);
        GameUI::Interfaces::IProgressBar& bar = factory.GetProgressBar();
        bar.SetTarget(4);
        bar.SetProgress(1);
    }
    using HudRenderFixture::At;
    Color32 At(glm::vec2 p) const { return At(static_cast<int>(p.x), static_cast<int>(p.y)); }
    // Pixels within `radius` of a screen point that match `test`.
    int CountAround(glm::vec2 centre, float radius, const std::function<bool(const Color32&)>& test) const {
        int n = 0;
        for (int y = static_cast<int>(centre.y - radius); y <= static_cast<int>(centre.y + radius); ++y) {
            for (int x = static_cast<int>(centre.x - radius); x <= static_cast<int>(centre.x + radius); ++x) {
                if (x < 0 || y < 0 || x >= W || y >= H) {
                    continue;
                }
                n += test(pixels[static_cast<size_t>(y * W + x)]) ? 1 : 0;
            }
        }
        return n;
    }
    static bool Red(const Color32& c) { return c.r > 180 && c.g < 120 && c.b < 130; }
    static bool Gold(const Color32& c) { return c.r > 220 && c.g > 160 && c.b < 120; }
    static bool Grey(const Color32& c) {
        return c.r > 150 && c.r < 245 && std::abs(c.r - c.g) < 20 && std::abs(c.r - c.b) < 24;
    }
};

// Half the star's drawn size, in screen pixels (132 canvas units at half scale).
constexpr float StarHalf = 33.0f;
// Half a switch's drawn size, in screen pixels (150 canvas units at half scale).
constexpr float SwitchHalf = 37.0f;

// The switches slide out below the HUD's top strip (level text, buttons, bar: left as they were), each a
// white disc with its dark icon while on; off, the icon is veiled pale under a red cross.
TEST_F(PanelRenderTest, SettingsSwitchesShowTheirIconsOnAndARedCrossOff) {
    Run(0.5);
    Render("hud_under_settings");
    const std::vector<Color32> hud = pixels;
    const int strip = H / 6;  // the top sixth: down to just under the bar's shadow

    prefs.SetInt("ColorSymbols", 1);  // off on a fresh install
    auto& panel = dynamic_cast<GameUI::SettingsSlider&>(factory.GetSettings());
    Run(1.0);
    Render("settings_on");
    const std::vector<GameUI::CustomToggle*> switches{panel.vibration, panel.sound, panel.music, panel.colorGuide,
                                                      panel.colorSymbols, panel.hints};
    for (int y = H - strip; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const size_t i = static_cast<size_t>(y * W + x);
            ASSERT_EQ(pixels[i], hud[i]) << "the open panel covers the HUD at " << x << "," << y;
        }
    }
    for (GameUI::CustomToggle* toggle : switches) {
        SCOPED_TRACE(toggle->gameObject().name());
        const glm::vec2 centre(toggle->transform().position());
        EXPECT_LT(centre.y + SwitchHalf, static_cast<float>(H - strip)) << "below the strip";
        EXPECT_GT(CountAround(centre, SwitchHalf * 0.6f, Ink), 150) << "the icon, in ink";
        EXPECT_EQ(CountAround(centre, SwitchHalf, Red), 0) << "no cross while on";
        EXPECT_EQ(At(centre + glm::vec2(SwitchHalf - 6.0f, 0.0f)), Color32(255, 255, 255, 255)) << "the white disc";
    }

    for (GameUI::CustomToggle* toggle : switches) {
        TapOn(toggle->transform());
    }
    ASSERT_FALSE(haptics.enabled);
    ASSERT_FALSE(sound.enabled);
    ASSERT_FALSE(music.enabled);
    ASSERT_EQ(prefs.GetInt("ColorGuide", -1), 0);
    ASSERT_EQ(prefs.GetInt("ColorSymbols", -1), 0);
    ASSERT_EQ(prefs.GetInt("Hints", -1), 0);
    Render("settings_off");
    for (GameUI::CustomToggle* toggle : switches) {
        SCOPED_TRACE(toggle->gameObject().name());
        const glm::vec2 centre(toggle->transform().position());
        EXPECT_GT(CountAround(centre, SwitchHalf, Red), 300) << "the cross";
        EXPECT_LT(CountAround(centre, SwitchHalf * 0.6f, Ink), 20) << "the icon veiled pale";
        EXPECT_EQ(At(centre + glm::vec2(SwitchHalf - 6.0f, 0.0f)), Color32(255, 255, 255, 255)) << "the white disc";
    }
}

// While the store refuses writes, the note under the switches reads in ink on a white card, on screen and
// clear of the switches.
TEST_F(PanelRenderTest, SettingsNoteThatProgressIsNotSavedIsReadable) {
    Engine::LogCapture log;  // the store's errors are expected
    backend.SetFailing(true);
    prefs.SetInt("PaintingIndex", 2);
    prefs.CommitFrame();
    auto& panel = dynamic_cast<GameUI::SettingsSlider&>(factory.GetSettings());
    Run(1.0);
    ASSERT_TRUE(panel.IsUnsavedNoteShown());
    Render("settings_unsaved_note");
    const glm::vec2 centre(panel.unsavedNote->transform().position());
    const glm::vec2 half(130.0f, 22.0f);  // the card's 520 x 88 at half scale
    EXPECT_GT(centre.x - half.x, 0.0f);
    EXPECT_LT(centre.x + half.x, static_cast<float>(W));
    EXPECT_LT(centre.y + half.y, glm::vec2(panel.colorGuide->transform().position()).y - SwitchHalf)
        << "below the colour guide switch";
    EXPECT_LT(centre.y + half.y, glm::vec2(panel.colorSymbols->transform().position()).y - SwitchHalf)
        << "below the colour symbols switch";
    ASSERT_NE(panel.hints, nullptr);
    EXPECT_LT(centre.y + half.y, glm::vec2(panel.hints->transform().position()).y - SwitchHalf)
        << "below the lowest switch, the hints'";
    EXPECT_GT(centre.y - half.y, 0.0f) << "on screen";
    EXPECT_GT(CountAround(centre, 20.0f, Ink), 60) << "the text, in ink";
    EXPECT_EQ(At(centre + glm::vec2(half.x - 14.0f, 0.0f)), Color32(255, 255, 255, 255)) << "the white card";
}

// The prompt dims the screen behind its white card; its stars have dark rims, chosen ones warm gold,
// the others soft grey: five chosen at first, then two, then five again.
TEST_F(PanelRenderTest, RateUsDimsTheScreenAndShowsChosenStarsGold) {
    Run(0.5);
    Render("hud_under_rateus");
    const Color32 hudCorner = At({W / 2.0f, 40.0f});

    auto& panel = dynamic_cast<GameUI::RateUs&>(factory.GetRateUs());
    Run(0.5);
    auto expectStars = [&](int chosen) {
        for (int i = 0; i < static_cast<int>(panel.stars.size()); ++i) {
            SCOPED_TRACE("star " + std::to_string(i));
            const glm::vec2 centre(panel.stars[static_cast<size_t>(i)]->transform().position());
            const int gold = CountAround(centre, 10.0f, Gold);
            const int grey = CountAround(centre, 10.0f, Grey);
            EXPECT_EQ(gold > 250, i < chosen) << gold << " gold pixels";
            EXPECT_EQ(grey > 250, i >= chosen) << grey << " grey pixels";
            EXPECT_EQ(gold == 0, i >= chosen) << gold << " gold pixels";
            EXPECT_GT(CountAround(centre, StarHalf, Ink), 400) << "the dark rim";
            EXPECT_EQ(CountAround(centre, 8.0f, Ink), 0) << "the body is not ink";
        }
    };
    Render("rateus_5");
    const Color32 dimmed = At({W / 2.0f, 40.0f});
    EXPECT_LT(dimmed.r + 40, hudCorner.r) << "the backdrop dims the screen";
    EXPECT_LT(dimmed.b + 40, hudCorner.b);
    EXPECT_EQ(At({60.0f, H / 2.0f + 20.0f}), Color32(255, 255, 255, 255)) << "the card, left of the stars";
    expectStars(5);

    TapOn(panel.stars[1]->transform());
    ASSERT_EQ(panel.Rate(), 2);
    Render("rateus_2");
    expectStars(2);

    TapOn(panel.stars[4]->transform());
    ASSERT_EQ(panel.Rate(), 5);
    Render("rateus_5_again");
    expectStars(5);
}

// The next button over a won level: a big orange pill with a dark arrow and a shadow under it.
TEST_F(PanelRenderTest, NextButtonIsABigOrangePillWithADarkArrow) {
    factory.GetProgressBar().SetProgress(4);
    auto& next = dynamic_cast<Component&>(factory.GetNextButton());
    Run(1.0);
    Render("next");
    const Transform& button = next.transform().GetChild(0);  // the pill the pulse scales
    const glm::vec2 centre(button.position());
    EXPECT_GT(CountAround(centre, 45.0f, Orange), 4000) << "the face, about 230 x 100 pixels";
    EXPECT_GT(CountAround(centre, 20.0f, Ink), 300) << "the arrow";
    const Color32 below = At(centre - glm::vec2(0.0f, 54.0f));
    const Color32 background = Color32::FromColor(Background);
    EXPECT_LT(below.g + 12, background.g) << "the shadow under the face";
}

}  // namespace
