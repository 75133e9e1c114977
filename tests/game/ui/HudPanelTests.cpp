#include <cmath>
#include <utility>
#include <vector>

#include "HudFixture.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/flow/ISoundPlayer.h"
#include "game/ui/Interfaces/INextButton.h"
#include "game/ui/Interfaces/ISettingsUI.h"
#include "game/ui/LevelUI.h"
#include "game/ui/NextButton.h"
#include "game/ui/ProgressBar.h"
#include "game/ui/ScreenshotFlash.h"

using namespace GameUI;

namespace {

// A bar whose fill the template lays out from x 0.05 to 0.95 (y 0.2 to 0.8).
class ProgressBarTest : public HudTest {
protected:
    ProgressBar* bar = nullptr;
    Engine::Image* fill = nullptr;
    Engine::Text* text = nullptr;

    void SetUp() override {
        HudTest::SetUp();
        // Created inactive, so the bar wakes only at `SetActive`, once `SetWidgets` has given it
        // the fill whose anchors it takes its margins from.
        Engine::GameObject& root = world.scene.CreateGameObject("bar", nullptr, false);
        root.AddComponent<Engine::RectTransform>().SetSizeDelta({1000, 100});
        Engine::GameObject& f = world.scene.CreateGameObject("fill", &root.transform());
        auto& rect = f.AddComponent<Engine::RectTransform>();
        rect.SetAnchorMin({0.05f, 0.2f});
        rect.SetAnchorMax({0.95f, 0.8f});
        // With no size of its own the fill covers exactly the area between its anchors, so moving
        // the right anchor is what makes the bar grow.
        rect.SetSizeDelta({0, 0});
        fill = &f.AddComponent<Engine::Image>();
        text = &world.scene.CreateGameObject("text", &root.transform()).AddComponent<Engine::Text>();
        bar = &root.AddComponent<ProgressBar>();
        bar->SetWidgets(*fill, *text);
        root.SetActive(true);
    }
    Engine::RectTransform& FillRect() { return *fill->rectTransform(); }
};

TEST_F(ProgressBarTest, TheBarStartsEmptyAndAFullBarMirrorsTheLeftMargin) {
    EXPECT_EQ(bar->defaultAnchorMin(), glm::vec2(0.05f, 0.2f));
    // Empty means that the right anchor sits on the left one at 0.05. Full is the mirrored margin,
    // 1 - 0.05 = 0.95, leaving a span of 0.9 for the progress to fill.
    EXPECT_EQ(bar->defaultAnchorMax(), glm::vec2(0.05f, 0.8f));
    EXPECT_FLOAT_EQ(bar->targetAnchorMax().x, 0.95f);
    EXPECT_FLOAT_EQ(bar->targetAnchorMax().y, 0.8f);
    EXPECT_EQ(FillRect().anchorMax(), glm::vec2(0.05f, 0.8f));
}

TEST_F(ProgressBarTest, ProgressShowsTheCountAndFillsItsShareOfTheSpan) {
    struct Case {
        int target, progress;
        const char* text;
        float endX;
    };
    // The end is 0.05 plus the share of the 0.9 span: 1 of 12 gives 0.125 and 2 of 4 gives 0.5. 13
    // of 12 is limited to the full share, while the text keeps the real count.
    const Case cases[] = {
        {12, 1, "1/12", 0.05f + 0.9f / 12.0f},
        {12, 0, "0/12", 0.05f},  // shown, but empty
        {12, 12, "12/12", 0.95f},
        {12, 13, "13/12", 0.95f},  // the text says it, the bar stops at full
        {4, 2, "2/4", 0.5f},
    };
    for (const Case& c : cases) {
        bar->SetTarget(c.target);
        EXPECT_EQ(text->text(), "0/" + std::to_string(c.target));
        // A new target hides the fill as well as resetting its anchor; the next `SetProgress`
        // shows it again, even for a progress of 0.
        EXPECT_FALSE(fill->gameObject().activeSelf());
        EXPECT_EQ(FillRect().anchorMax(), glm::vec2(0.05f, 0.8f));

        bar->SetProgress(c.progress);
        EXPECT_TRUE(fill->gameObject().activeSelf());
        EXPECT_EQ(text->text(), c.text);
        Run(0.1);
        // With a progress of 0 there is nothing to grow, so the check for a half-way position
        // would fail.
        if (c.endX > 0.05f) {
            const float x = FillRect().anchorMax().x;
            EXPECT_GT(x, 0.05f) << c.text;
            EXPECT_LT(x, c.endX - 1e-4f) << c.text << ": still growing";
        }
        // Brings the total to 0.3 s, by which time the growth has to be over.
        Run(0.2);
        EXPECT_NEAR(FillRect().anchorMax().x, c.endX, 1e-5) << c.text;
        EXPECT_FLOAT_EQ(FillRect().anchorMax().y, 0.8f);
        EXPECT_EQ(FillRect().anchorMin(), glm::vec2(0.05f, 0.2f));
    }
}

TEST_F(ProgressBarTest, ANewTargetEmptiesTheBarEvenWhileItIsStillGrowing) {
    bar->SetTarget(3);
    bar->SetProgress(3);
    // Three frames in, the fill is still moving. An animation that outlived `SetTarget` would push
    // the anchor away from 0.05 during the half second that follows.
    world.Step(3);
    bar->SetTarget(5);
    Run(0.5);
    EXPECT_EQ(FillRect().anchorMax(), glm::vec2(0.05f, 0.8f));
    EXPECT_FALSE(fill->gameObject().activeSelf());
}

TEST_F(HudTest, ProgressBarTemplateStartsEmptyAtItsLeftMargin) {
    factory.SpawnRoot();
    auto& bar = dynamic_cast<ProgressBar&>(factory.GetProgressBar());
    EXPECT_GT(bar.defaultAnchorMin().x, 0.0f);
    EXPECT_FLOAT_EQ(bar.targetAnchorMax().x, 1.0f - bar.defaultAnchorMin().x);
    bar.SetTarget(8);
    bar.SetProgress(8);
    Run(0.3);
    EXPECT_EQ(bar.gameObject().GetComponentInChildren<Engine::Text>()->text(), "8/8");
}

// Counts how often the HUD's settings button asks for the settings panel, and hands out one panel.
struct SettingsFactory final : IUIFactory {
    struct Settings final : Interfaces::ISettingsUI {
        Engine::Event<>& Closed() override { return closed; }
        // Stands in for the player closing the panel: it raises `Closed`, the event through which
        // the HUD learns that it can let go of the panel.
        void Hide() override { closed.Invoke(); }
        Engine::Event<> closed;
    } settings;
    int requests = 0;
    void SpawnRoot() override {}
    // The level panel has no business asking for the other panels, so such a request throws and
    // fails the test.
    Interfaces::ILevelUI& GetLevelUI() override { throw std::logic_error("unused"); }
    Interfaces::IProgressBar& GetProgressBar() override { throw std::logic_error("unused"); }
    Interfaces::INextButton& GetNextButton() override { throw std::logic_error("unused"); }
    Interfaces::ISettingsUI& GetSettings() override {
        ++requests;
        return settings;
    }
    Interfaces::IRateUs& GetRateUs() override { throw std::logic_error("unused"); }
};

class LevelUITest : public HudTest {
protected:
    SettingsFactory settingsFactory;
    Engine::Container hudContainer;
    LevelUI* hud = nullptr;
    Engine::Button* settingsButton = nullptr;
    Engine::Button* restartButton = nullptr;
    Engine::Button* galleryButton = nullptr;

    void SetUp() override {
        HudTest::SetUp();
        hudContainer.BindInstance<IUIFactory>(settingsFactory);
        Engine::GameObject& go = Engine::Instantiate(library, config.LevelUI(), world.scene, hudContainer);
        hud = go.GetComponent<LevelUI>();
        ASSERT_NE(hud, nullptr);
        std::vector<Engine::Button*> buttons;
        go.GetComponentsInChildren(buttons);
        ASSERT_EQ(buttons.size(), 3u);
        settingsButton = buttons[0];
        restartButton = buttons[1];
        galleryButton = buttons[2];
    }
    static float Z(const Engine::Button& b) { return b.transform().localEulerAngles().z; }
};

TEST_F(LevelUITest, LevelTextAndRestart) {
    hud->SetLevel(7);
    EXPECT_EQ(hud->gameObject().GetComponentInChildren<Engine::Text>()->text(), "Level 7");
    hud->SetLevel(12);
    EXPECT_EQ(hud->gameObject().GetComponentInChildren<Engine::Text>()->text(), "Level 12");

    int restarts = 0;
    hud->RestartClicked() += [&] { ++restarts; };
    restartButton->Press();
    EXPECT_EQ(restarts, 1);  // at once
    Run(0.1);
    EXPECT_GT(Z(*restartButton), 1.0f);  // one turn under way
    Run(0.2);
    // Angles wrap at 360, so a finished turn may read as just above 0 or just below 360. Adding 1
    // before the remainder brings both close to 1: 359.995 becomes 0.995 and 0 becomes 1.
    EXPECT_NEAR(std::fmod(Z(*restartButton) + 1.0f, 360.0f), 1.0f, 0.01f);  // a whole turn

    // A press on a disabled button must neither raise the event nor be remembered, so the count is
    // still 1 and goes to 2 only after the button is enabled again.
    hud->SetRestartInteractable(false);
    restartButton->Press();
    EXPECT_EQ(restarts, 1);
    hud->SetRestartInteractable(true);
    restartButton->Press();
    EXPECT_EQ(restarts, 2);
}

TEST_F(LevelUITest, SettingsButtonOpensThePanelAndSpinsBothWays) {
    settingsButton->Press();
    EXPECT_EQ(settingsFactory.requests, 1);
    EXPECT_EQ(hud->settingsUI(), &settingsFactory.settings);
    EXPECT_FALSE(settingsButton->interactable());
    // Four quick turns in 0.3 s. A short first step shows the way it turns (angles read in 0..360).
    world.loop.RunFrame(0.002);
    const float early = Z(*settingsButton);
    EXPECT_GT(early, 200.0f);  // clockwise
    EXPECT_LT(early, 359.0f);
    Run(0.35);
    EXPECT_TRUE(settingsButton->interactable());
    EXPECT_NEAR(std::fmod(Z(*settingsButton) + 1.0f, 360.0f), 1.0f, 0.01f);

    // Closing the panel clears the HUD's pointer at once and starts the spin back. The button is
    // disabled for that spin too, so the panel cannot be asked for again until it ends.
    settingsFactory.settings.Hide();
    EXPECT_EQ(hud->settingsUI(), nullptr);
    EXPECT_FALSE(settingsButton->interactable());
    world.loop.RunFrame(0.002);
    const float back = Z(*settingsButton);
    EXPECT_GT(back, 1.0f);
    EXPECT_LT(back, 160.0f);  // the other way
    Run(0.35);
    EXPECT_TRUE(settingsButton->interactable());
}

// The gallery button opens the factory's gallery; a factory without one has the button go.
TEST_F(LevelUITest, TheGalleryButtonGoesWhereThereIsNoGallery) {
    EXPECT_EQ(galleryButton->gameObject().name(), "GalleryButton");
    EXPECT_TRUE(galleryButton->gameObject().activeInHierarchy());
    galleryButton->Press();
    EXPECT_FALSE(galleryButton->gameObject().activeInHierarchy());
}

// The scale of the next button's pressable part.
float Scale(Interfaces::INextButton& next) {
    auto& root = dynamic_cast<NextButton&>(next).gameObject();
    return root.GetComponentInChildren<Engine::Button>()->transform().localScale().x;
}

TEST_F(HudTest, NextButtonPopsUpThenPulsesBackAndForth) {
    factory.SpawnRoot();
    Interfaces::INextButton& next = factory.GetNextButton();
    EXPECT_EQ(Scale(next), 0.0f);  // invisible before its first frame
    // The template's times: grow 0.3 s, shrink 0.2 s.
    std::vector<std::pair<double, float>> samples;
    for (int frame = 1; frame <= 120; ++frame) {
        world.Step();
        samples.emplace_back(frame * TestWorld::FrameTime, Scale(next));
    }
    // The first sample is taken after one step, so frame n sits at index n - 1: 0.3 s is frame 18,
    // index 17.
    auto at = [&](double t) {
        const auto frame = static_cast<size_t>(std::lround(t / TestWorld::FrameTime)) - 1;
        return samples.at(frame).second;
    };
    EXPECT_NEAR(at(0.3), 1.05f, 1e-3);
    // Forward: down in 0.2 s, up in 0.3 s; backward: down in 0.3 s, up in 0.2 s; forward again.
    const std::pair<double, float> turns[] = {{0.5, 1.0f}, {0.8, 1.05f}, {1.1, 1.0f}, {1.3, 1.05f}, {1.5, 1.0f},
                                              {1.8, 1.05f}};
    for (const auto& [t, value] : turns) {
        EXPECT_NEAR(at(t), value, 1.5e-3) << "at " << t;
    }
    // 0.65 s is the middle of the rise from 0.5 to 0.8, so the scale has to be clearly between 1
    // and 1.05 rather than jumping from one to the other.
    EXPECT_LT(at(0.65), 1.045f);
    EXPECT_GT(at(0.65), 1.005f);

    int clicks = 0;
    next.Clicked() += [&] { ++clicks; };
    dynamic_cast<NextButton&>(next).gameObject().GetComponentInChildren<Engine::Button>()->Press();
    // The button stays live after a click, so a second press is counted as well.
    dynamic_cast<NextButton&>(next).gameObject().GetComponentInChildren<Engine::Button>()->Press();
    EXPECT_EQ(clicks, 2);
}

// Counts the clicks it is asked for.
struct ClickCounter final : CoreMechanic::ISoundPlayer {
    bool Enabled() const override { return true; }
    void SetEnabled(bool) override {}
    void PlaySound(std::string_view) override {}
    void PlaySoundAt(std::string_view, float) override {}
    void PlayWin() override {}
    void PlayClick() override { ++clicks; }
    int clicks = 0;
};

// The gear, the restart and the next button each click when pressed (and a HUD built without a sound
// player, as above, still works).
TEST_F(LevelUITest, EveryButtonClicks) {
    ClickCounter sound;
    hudContainer.BindInstance<CoreMechanic::ISoundPlayer>(sound);
    container.BindInstance<CoreMechanic::ISoundPlayer>(sound);
    Engine::GameObject& go = Engine::Instantiate(library, config.LevelUI(), world.scene, hudContainer);
    std::vector<Engine::Button*> buttons;
    go.GetComponentsInChildren(buttons);
    ASSERT_EQ(buttons.size(), 3u);
    buttons[0]->Press();
    EXPECT_EQ(sound.clicks, 1) << "the gear";
    buttons[1]->Press();
    EXPECT_EQ(sound.clicks, 2) << "the restart";
    buttons[2]->Press();
    EXPECT_EQ(sound.clicks, 3) << "the gallery";

    factory.SpawnRoot();
    Interfaces::INextButton& next = factory.GetNextButton();
    world.Step();
    dynamic_cast<NextButton&>(next).gameObject().GetComponentInChildren<Engine::Button>()->Press();
    EXPECT_EQ(sound.clicks, 4) << "the next button";
}

TEST_F(HudTest, ANewNextButtonAfterHidePopsUpAgain) {
    factory.SpawnRoot();
    Interfaces::INextButton& first = factory.GetNextButton();
    Run(1.0);
    EXPECT_GT(Scale(first), 0.99f);
    int closed = 0;
    first.Closed() += [&] { ++closed; };
    first.Hide();
    EXPECT_EQ(closed, 1);
    // Gives the hidden button a frame to go before the factory is asked for another.
    world.Step();
    Interfaces::INextButton& second = factory.GetNextButton();
    EXPECT_EQ(Scale(second), 0.0f);
    Run(0.05);
    EXPECT_GT(Scale(second), 0.05f);
    EXPECT_LT(Scale(second), 0.8f);
    Run(0.25);
    // 0.05 s and 0.25 s make up the 0.3 s of growth, so the second button follows the same timing
    // from scale 0 as the first.
    EXPECT_NEAR(Scale(second), 1.05f, 1e-3);
}

// The next button comes after every level: the copy shown again is made with the root, not when it is
// asked for, and each showing starts as a new copy would (nobody from the last one listens, a press
// reaches only the live one). Within the frame of a Hide, a request still gets a copy of its own.
TEST_F(HudTest, TheNextButtonShownAgainIsMadeWithTheRootAndStartsAfresh) {
    factory.SpawnRoot();
    const size_t children = factory.root()->childCount();
    // Where a new copy would go: after every panel under the root, so drawn over them.
    auto isLast = [&](Interfaces::INextButton& next) {
        return &factory.root()->GetChild(factory.root()->childCount() - 1) ==
               &dynamic_cast<NextButton&>(next).transform();
    };
    auto press = [](Interfaces::INextButton& next) {
        dynamic_cast<NextButton&>(next).gameObject().GetComponentInChildren<Engine::Button>()->Press();
    };
    int oldClicks = 0, oldClosed = 0;
    {
        Interfaces::INextButton& first = factory.GetNextButton();
        EXPECT_EQ(factory.root()->childCount(), children) << "no copy made on request";
        EXPECT_TRUE(isLast(first));
        first.Clicked() += [&] { ++oldClicks; };
        first.Closed() += [&] { ++oldClosed; };
        Run(1.0);
        press(first);
        first.Hide();
        EXPECT_EQ(oldClicks, 1);
        EXPECT_EQ(oldClosed, 1);
    }
    world.Step();
    for (int showing = 0; showing < 3; ++showing) {
        SCOPED_TRACE(showing);
        if (showing == 1) {
            factory.GetLevelUI();  // a panel made while the button is hidden
        }
        Interfaces::INextButton& next = factory.GetNextButton();
        EXPECT_EQ(&factory.GetNextButton(), &next);
        EXPECT_EQ(factory.root()->childCount(), children + (showing >= 1 ? 1 : 0)) << "shown again, not copied";
        EXPECT_TRUE(isLast(next));
        auto& object = dynamic_cast<NextButton&>(next).gameObject();
        EXPECT_TRUE(object.activeInHierarchy());
        EXPECT_EQ(Scale(next), 0.0f) << "pops up again";
        int clicks = 0;
        next.Clicked() += [&] { ++clicks; };
        Run(0.5);
        EXPECT_NEAR(Scale(next), 1.0f, 0.06f);
        press(next);
        EXPECT_EQ(clicks, 1);
        next.Hide();
        EXPECT_FALSE(object.activeInHierarchy()) << "out of the scene once hidden";
        world.Step();
    }
    EXPECT_EQ(oldClicks, 1) << "the first showing's listeners heard nothing later";
    EXPECT_EQ(oldClosed, 1);

    // Asked again in the frame of its Hide: a copy of its own, which a late Hide of the old one leaves be.
    Interfaces::INextButton& shown = factory.GetNextButton();
    shown.Hide();
    Interfaces::INextButton& fresh = factory.GetNextButton();
    EXPECT_NE(&fresh, &shown);
    shown.Hide();
    EXPECT_EQ(&factory.GetNextButton(), &fresh);
    world.Step();
    EXPECT_TRUE(dynamic_cast<NextButton&>(fresh).gameObject().activeInHierarchy());
    EXPECT_GT(Scale(fresh), 0.0f) << "popping up";
    EXPECT_LT(Scale(fresh), 1.0f);
    // The spare slot was taken: this one goes for good when hidden, and the kept one is shown next.
    const auto gone = dynamic_cast<NextButton&>(fresh).gameObject().GetCancellationTokenOnDestroy();
    fresh.Hide();
    world.Step();
    EXPECT_TRUE(gone.IsCancellationRequested());
    EXPECT_EQ(&factory.GetNextButton(), &shown);
}

class ScreenshotFlashTest : public HudTest {
protected:
    ScreenshotFlash* flash = nullptr;
    Engine::Image* image = nullptr;

    void SetUp() override {
        HudTest::SetUp();
        Engine::GameObject& go = world.scene.CreateGameObject("flash");
        go.AddComponent<Engine::RectTransform>();
        image = &go.AddComponent<Engine::Image>();
        flash = &go.AddComponent<ScreenshotFlash>();
        // 0.8 is the alpha at the peak of a flash.
        flash->SetImage(*image, 0.8f);
        world.Step();  // its first frame clears it
    }
};

TEST_F(ScreenshotFlashTest, FlashPeaksAtHalfTimeAndClearsAtTheEnd) {
    EXPECT_EQ(image->color(), Engine::Color(0, 0, 0, 0));
    flash->Flash(1.0f);
    // A quarter of the way through, the alpha is on its way up; at 0.5 s it reaches 0.8 with red
    // at 1, and at 1 s both are back at 0.
    Run(0.25);
    EXPECT_GT(image->color().a, 0.1f);
    EXPECT_LT(image->color().a, 0.8f);
    Run(0.25);
    EXPECT_NEAR(image->color().a, 0.8f, 1e-4);
    EXPECT_NEAR(image->color().r, 1.0f, 1e-4);
    Run(0.5);
    EXPECT_NEAR(image->color().a, 0.0f, 1e-4);
    EXPECT_NEAR(image->color().r, 0.0f, 1e-4);

    // A flash of no length must still end fully clear, not stay at its peak or produce an invalid
    // colour.
    flash->Flash(0.0f);
    world.Step(2);
    EXPECT_EQ(image->color(), Engine::Color(0, 0, 0, 0));

    int closed = 0;
    flash->Closed() += [&] { ++closed; };
    flash->Hide();
    EXPECT_EQ(closed, 1);
    // Read with no step in between, so `Hide` marks the object as destroyed at once, right after
    // raising `Closed`.
    EXPECT_TRUE(flash->gameObject().IsDestroyed());
}

}  // namespace
