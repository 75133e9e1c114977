// The placeholder advert: the local publisher's InterstitialShown puts the interstitial panel over the UI
// root, the world is locked while it is open, and its close button hands the advert back to the publisher.
// Drawn on a 540 x 960 screen over the HUD; PD_UI_SHOTS=dir keeps the picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "HudRenderFixture.h"
#include "PanelFixture.h"
#include "engine/core/Cancellation.h"
#include "engine/input/Input.h"
#include "engine/publisher/LocalPublisher.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/ui/Interfaces/ILevelUI.h"
#include "game/ui/Interfaces/IProgressBar.h"
#include "game/ui/InterstitialPanel.h"
#include "game/ui/InterstitialPresenter.h"
#include "game/ui/SettingsTemplates.h"

using namespace Engine;
using GameUI::InterstitialPanel;
using GameUI::InterstitialPresenter;

namespace {

const std::string AfterWin = "ad_interstitial_afterWin";
const std::string AfterRestart = "ad_interstitial_afterRestart";

class InterstitialTest : public HudRenderFixture {
protected:
    PanelTesting::WorldInput worldInput;
    PanelTesting::Opener opener;
    std::filesystem::path dataDir = std::filesystem::temp_directory_path() / "pd_interstitial_tests";
    Publisher::LocalPublisher publisher{{dataDir, 0.0, Publisher::InterstitialMode::Placeholder, {}}};
    std::unique_ptr<InterstitialPresenter> presenter;

    void SetUp() override {
        HudRenderFixture::SetUp();
        std::filesystem::create_directories(dataDir);
        GameUI::RegisterSettingsTemplates(library);
        container.BindInstance<GameInput::IInput>(worldInput);
        container.BindInstance<GameUI::IUrlOpener>(opener);
        factory.SpawnRoot();
        factory.GetLevelUI().SetLevel(5);
        factory.GetProgressBar().SetTarget(4);
        publisher.Start({});
        presenter = std::make_unique<InterstitialPresenter>(publisher, instantiator, factory);
    }
    void TearDown() override {
        presenter.reset();
        HudRenderFixture::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }
};

// Each advert shows a fresh panel under the UI root naming its place, locks the world (a press on the
// backdrop changes nothing), and only its close button ends it: the publisher is told, the world is
// unlocked, the panel goes, and the next advert may come.
TEST_F(InterstitialTest, ShownOnInterstitialShownLocksTheWorldUntilClosed) {
    for (const std::string& place : {AfterWin, AfterRestart}) {
        SCOPED_TRACE(place);
        ASSERT_TRUE(publisher.IsInterstitialAvailable(place));
        publisher.ShowInterstitial(place);
        InterstitialPanel* panel = presenter->Current();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->transform().parent(), factory.root());
        EXPECT_EQ(panel->placeText->text(), place);
        EXPECT_FALSE(worldInput.Allows());
        const CancellationToken gone = panel->gameObject().GetCancellationTokenOnDestroy();
        world.Step();

        Tap({W * 0.1f, H * 0.1f});  // the backdrop, away from the card
        EXPECT_EQ(presenter->Current(), panel);
        EXPECT_TRUE(publisher.InterstitialShowing());
        EXPECT_FALSE(publisher.IsInterstitialAvailable(place)) << "one at a time";
        EXPECT_FALSE(worldInput.Allows());

        Tap(glm::vec2(panel->closeButton->transform().position()));
        EXPECT_EQ(presenter->Current(), nullptr);
        EXPECT_FALSE(publisher.InterstitialShowing()) << "DismissInterstitial";
        EXPECT_TRUE(worldInput.Allows());
        EXPECT_TRUE(gone.IsCancellationRequested()) << "the panel is gone";
    }
}

// A panel taken out of the scene without its close button (its object destroyed) still ends the advert
// and leaves no lock behind.
TEST_F(InterstitialTest, APanelRemovedWithoutHideUnlocksTheWorld) {
    publisher.ShowInterstitial(AfterWin);
    InterstitialPanel* panel = presenter->Current();
    ASSERT_NE(panel, nullptr);
    world.Step();
    ASSERT_FALSE(worldInput.Allows());
    world.scene.Destroy(panel->gameObject());
    world.scene.FlushDestroyed();
    EXPECT_EQ(worldInput.restrictions.Count(), 0u);
    EXPECT_TRUE(worldInput.Allows());
    EXPECT_FALSE(publisher.InterstitialShowing());
}

// Its own canvas sorts it above the UI root's panels, even those made after it: the close button stays
// the first thing under the pointer.
TEST_F(InterstitialTest, StaysAbovePanelsMadeAfterIt) {
    publisher.ShowInterstitial(AfterWin);
    InterstitialPanel* panel = presenter->Current();
    ASSERT_NE(panel, nullptr);
    (void)factory.GetRateUs();  // another full-screen panel, copied later under the same root
    world.Step();
    const glm::vec2 close(panel->closeButton->transform().position());
    const Graphic* top = EventSystem::Raycast(close);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->transform().IsChildOf(panel->closeButton->transform())) << top->gameObject().name();
}

// A scene that goes with the advert open must not leave the publisher waiting for a close that never
// comes (it outlives the scene): the presenter hands the advert back and stops listening.
TEST_F(InterstitialTest, AnAdvertOpenWhenThePresenterGoesIsHandedBack) {
    publisher.ShowInterstitial(AfterRestart);
    ASSERT_NE(presenter->Current(), nullptr);
    presenter.reset();
    EXPECT_FALSE(publisher.InterstitialShowing());
    const size_t before = world.scene.ObjectCount();
    publisher.ShowInterstitial(AfterRestart);  // nobody listens: no panel, no crash
    EXPECT_EQ(world.scene.ObjectCount(), before);
}

// Over the HUD the backdrop dims every edge of the screen, the white card sits in the middle with
// "Advert" and the place in dark print, and the close button's cross is dark.
TEST_F(InterstitialTest, CoversTheWholeScreen) {
    Run(0.5);
    Render("hud_under_interstitial");
    const std::vector<Color32> hud = pixels;
    publisher.ShowInterstitial(AfterWin);
    InterstitialPanel* panel = presenter->Current();
    ASSERT_NE(panel, nullptr);
    Run(0.2);
    Render("interstitial");

    // Every pixel on the border of the screen (beyond the card) is darker than it was.
    int undimmed = 0;
    for (int x = 0; x < W; ++x) {
        for (const int y : {0, 1, H - 2, H - 1}) {
            const Color32 now = At(x, y);
            const Color32 was = hud[static_cast<size_t>(y * W + x)];
            undimmed += (now.r + now.g + now.b + 60 > was.r + was.g + was.b) ? 1 : 0;
        }
    }
    for (int y = 0; y < H; ++y) {
        for (const int x : {0, 1, W - 2, W - 1}) {
            const Color32 now = At(x, y);
            const Color32 was = hud[static_cast<size_t>(y * W + x)];
            undimmed += (now.r + now.g + now.b + 60 > was.r + was.g + was.b) ? 1 : 0;
        }
    }
    EXPECT_EQ(undimmed, 0) << "pixels of the screen's edge not dimmed";

    const auto ink = [&](glm::vec2 centre, int half) {
        int n = 0;
        for (int y = static_cast<int>(centre.y) - half; y <= static_cast<int>(centre.y) + half; ++y) {
            for (int x = static_cast<int>(centre.x) - half; x <= static_cast<int>(centre.x) + half; ++x) {
                const Color32 c = At(x, y);
                n += (c.r < 160 && c.g < 160 && c.b < 170) ? 1 : 0;
            }
        }
        return n;
    };
    const glm::vec2 card(W / 2.0f, H / 2.0f);
    EXPECT_EQ(At(static_cast<int>(card.x) - 190, static_cast<int>(card.y) - 200), Color32(255, 255, 255, 255))
        << "the white card";
    EXPECT_GT(ink(card + glm::vec2(0.0f, 30.0f), 40), 400) << "\"Advert\"";
    EXPECT_GT(ink(card + glm::vec2(0.0f, -35.0f), 10), 20) << "the ad place";
    EXPECT_GT(ink(glm::vec2(panel->closeButton->transform().position()), 10), 60) << "the close cross";
}

}  // namespace
