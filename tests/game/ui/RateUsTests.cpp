#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "PanelFixture.h"
#include "engine/core/Cancellation.h"
#include "engine/scene/Instantiator.h"
#include "foundation/UIConfig.h"
#include "game/ui/UIFactory.h"
#include "game/ui/UITemplates.h"
#include "engine/core/Log.h"
#include "engine/math/Color.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/ui/GooglePlayLink.h"
#include "game/ui/RateUs.h"

using namespace PanelTesting;
using GameUI::GooglePlayLink;
using GameUI::RateUs;

namespace {

const std::string StorePage = "https://play.google.com/store/apps/details?id=org.paintdudes.game";

class RateUsTest : public PanelTest {
protected:
    RateUs& OpenRateUs() {
        Engine::GameObject& root = Open("UI/RateUs");
        auto* panel = root.GetComponent<RateUs>();
        EXPECT_NE(panel, nullptr);
        panel->Rated() += [this] { ++rated; };
        panel->Closed() += [this] { ++closed; };
        return *panel;
    }
    static Engine::Color StarColor(const RateUs& panel, size_t i) { return panel.stars[i]->targetGraphic()->color(); }
    int rated = 0;
    int closed = 0;
};

// Stars pressed by the player, then rate: the tints, the rating, the store page for more than three
// stars, Rated once; the prompt stays (its owner hides it on Rated) and keeps the world locked.
TEST_F(RateUsTest, StarsTintTheRowAndRateOpensTheStoreAboveThree) {
    struct Case {
        std::optional<int> pressed;  // none: rate at once (five stars by default)
        int rate;
        bool store;
    };
    for (const Case c : {Case{std::nullopt, 5, true}, Case{2, 3, false}, Case{3, 4, true}, Case{0, 1, false},
                         Case{4, 5, true}}) {
        SCOPED_TRACE(c.pressed ? "star " + std::to_string(*c.pressed) : std::string("default"));
        rated = 0;
        opener.opened.clear();
        RateUs& panel = OpenRateUs();
        const Engine::CancellationToken gone = panel.gameObject().GetCancellationTokenOnDestroy();
        world.Step();
        ASSERT_EQ(panel.stars.size(), 5u);
        if (c.pressed) {
            TapOn(panel.stars[static_cast<size_t>(*c.pressed)]->transform());
        }
        EXPECT_EQ(panel.Rate(), c.rate);
        for (size_t i = 0; i < panel.stars.size(); ++i) {
            EXPECT_EQ(StarColor(panel, i), static_cast<int>(i) < c.rate ? Engine::Color::White() : Engine::Color::Clear())
                << "star " << i;
        }
        TapOn(panel.rateButton->transform());
        EXPECT_EQ(rated, 1);
        EXPECT_EQ(opener.opened, c.store ? std::vector<std::string>{StorePage} : std::vector<std::string>{});
        world.Step();
        EXPECT_FALSE(gone.IsCancellationRequested()) << "rate does not hide the prompt itself";
        EXPECT_FALSE(worldInput.Allows());
        panel.Hide();
        world.Step();
        EXPECT_TRUE(worldInput.Allows());
    }
}

// From construction to Hide the world takes no taps; close counts as an answer and hides the prompt; a
// second Hide (the owner's, on Rated) raises Closed again and finds no lock to remove.
TEST_F(RateUsTest, TheWorldIsLockedWhileOpenAndCloseAnswersAndUnlocks) {
    EXPECT_TRUE(worldInput.Allows());
    RateUs* panel = &OpenRateUs();
    panel->Rated() += [&] { panel->Hide(); };  // what the publisher adapter does
    const Engine::CancellationToken gone = panel->gameObject().GetCancellationTokenOnDestroy();
    EXPECT_FALSE(worldInput.Allows()) << "locked as soon as it is constructed";
    world.Step(5);
    EXPECT_FALSE(worldInput.Allows());

    TapOn(panel->closeButton->transform());
    EXPECT_EQ(rated, 1);
    EXPECT_EQ(closed, 2);
    EXPECT_TRUE(gone.IsCancellationRequested());
    EXPECT_TRUE(worldInput.Allows());
    EXPECT_EQ(worldInput.restrictions.Count(), 0u);
    EXPECT_TRUE(opener.opened.empty()) << "closing never opens the store";
}

// A prompt taken out of the scene without Hide (its object or a parent destroyed) leaves no lock behind:
// the world takes taps again and the input holds no restriction that points at the gone panel.
TEST_F(RateUsTest, APromptRemovedWithoutHideUnlocksTheWorld) {
    RateUs& panel = OpenRateUs();
    world.Step();
    ASSERT_FALSE(worldInput.Allows());
    world.scene.Destroy(panel.gameObject());
    world.scene.FlushDestroyed();
    EXPECT_EQ(worldInput.restrictions.Count(), 0u);
    EXPECT_TRUE(worldInput.Allows());
}

// The store's address and the identifier are settings; the identifier is URL-encoded and the address
// reaches the opener whole, as one argument.
TEST_F(RateUsTest, TheStoreLinkIsBuiltFromItsSettings) {
    struct Case {
        const char* address;
        const char* id;
        const char* expected;
    };
    const Case cases[] = {
        {"https://play.google.com", "org.paintdudes.game", "https://play.google.com/store/apps/details?id=org.paintdudes.game"},
        {"http://localhost:8080/mirror/", "org.paint_dudes-2~x", "http://localhost:8080/mirror/store/apps/details?id=org.paint_dudes-2~x"},
        {"https://store.example", "a b&c=d;$(rm -rf)/é", "https://store.example/store/apps/details?id=a%20b%26c%3Dd%3B%24%28rm%20-rf%29%2F%C3%A9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(GooglePlayLink::Address(c.address, c.id), c.expected);
        opener.opened.clear();
        RateUs& panel = OpenRateUs();
        panel.storeAddress = c.address;
        panel.applicationId = c.id;
        world.Step();
        TapOn(panel.rateButton->transform());
        EXPECT_EQ(opener.opened, std::vector<std::string>{c.expected});
        panel.Hide();
        world.Step();
    }
    for (const char* bad : {"", "play.google.com", "ftp://play.google.com", "https://", "https:///x", "https://a b",
                            "https://x/?id=1", "https://x/#top"}) {
        EXPECT_THROW(GooglePlayLink::Address(bad, "org.paintdudes.game"), std::invalid_argument) << bad;
    }
    EXPECT_THROW(GooglePlayLink::Address("https://play.google.com", ""), std::invalid_argument);
}

TEST_F(RateUsTest, AStorePageThatCannotBeOpenedIsLoggedAndTheAnswerStillCounts) {
    opener.succeed = false;
    Engine::LogCapture log;
    RateUs& panel = OpenRateUs();
    world.Step();
    TapOn(panel.rateButton->transform());
    EXPECT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(rated, 1);
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning, "store page could not be opened"), 1u);

    // A broken setting is caught the same way.
    panel.applicationId.clear();
    opener.opened.clear();
    TapOn(panel.rateButton->transform());
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_EQ(rated, 2);
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning, "store page could not be opened"), 2u);
}

// The factory makes the prompt with the UI root, not in the middle of play, and the request shows that
// copy as a new one would be shown: injected then (the world locks at the request), started in its first
// frame. Once hidden it goes, and a later request copies the template.
TEST_F(RateUsTest, TheFactoryMakesThePromptWithTheRootAndTheRequestShowsIt) {
    GameUI::RegisterUITemplates(templates);
    const Configs::UIConfig config =
        Configs::UIConfig::Load(std::filesystem::path(PD_ASSETS_DIR) / "configs" / "UIConfig.json");
    Engine::Instantiator instantiator{templates, world.scene, container};
    GameUI::UIFactory factory{instantiator, config};
    factory.SpawnRoot();
    const size_t children = factory.root()->childCount();
    EXPECT_TRUE(worldInput.Allows()) << "not injected before it is asked for";

    auto* first = dynamic_cast<RateUs*>(&factory.GetRateUs());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(factory.root()->childCount(), children) << "no copy made on request";
    EXPECT_EQ(&factory.GetRateUs(), first);
    EXPECT_TRUE(first->gameObject().activeInHierarchy());
    EXPECT_FALSE(worldInput.Allows());
    world.Step();
    EXPECT_EQ(first->Rate(), 5) << "started in its first frame";
    const Engine::CancellationToken gone = first->gameObject().GetCancellationTokenOnDestroy();
    first->Hide();
    world.Step();
    EXPECT_TRUE(gone.IsCancellationRequested());
    EXPECT_TRUE(worldInput.Allows());

    auto* second = dynamic_cast<RateUs*>(&factory.GetRateUs());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(factory.root()->childCount(), children) << "a new copy in place of the one that went";
    EXPECT_FALSE(worldInput.Allows());
}

}  // namespace
