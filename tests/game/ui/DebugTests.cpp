// The developer window and its tools from their template: gone in a player's game, working with the
// developer tools on; the tools' slider, the dude count, the painting choice, and F2.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PanelFixture.h"
#include "engine/input/Input.h"
#include "engine/scene/Instantiator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "foundation/DudesConfig.h"
#include "foundation/UIConfig.h"
#include "game/ui/DebugLevelControl.h"
#include "game/ui/DebugOptions.h"
#include "game/ui/DebugSlider.h"
#include "game/ui/DebugTemplates.h"
#include "game/ui/DebugWindow.h"
#include "game/ui/DeveloperWindowOpener.h"
#include "game/ui/DudesCountDebugTool.h"
#include "game/ui/PaintingsDebugTool.h"

namespace {

using GameUI::DebugSlider;
using GameUI::DebugWindow;

// Three paintings; records the jumps asked for.
struct FakeLevels final : GameUI::IDebugLevelControl {
    // The count follows `names`, so the three entries give valid indices 0 to 2, and adding a name
    // also widens the range the paintings tool offers.
    int PaintingCount() const override { return static_cast<int>(names.size()); }
    int CurrentPainting() const override { return current; }
    // `at` throws on an index outside 0 to 2, so a tool that steps past the last painting fails
    // the test here rather than reading beyond the vector.
    std::string PaintingName(int index) const override { return names.at(static_cast<size_t>(index)); }
    void PlayPainting(int index) override { played.push_back(index); }
    std::vector<std::string> names{"apple_tree", "butterfly", "cosy_house"};
    // Index 1 has a neighbour on both sides, so a step to the right and a step to the left both
    // have somewhere to go.
    int current = 1;
    std::vector<int> played;
};

// Without a `DeveloperTools` binding the container describes a player's game, and that is the
// state `SetUp` leaves. A test that wants the tools to stay calls `DeveloperToolsOn` before it
// opens the window.
class DebugTest : public PanelTesting::PanelTest {
protected:
    // Loaded from the shipped configs, so the starting count of 6 that the tests expect comes from
    // the asset file and changes with it. The tools edit this very object through the container,
    // which is why the tests can read `MaxDudes` back from it.
    Configs::DudesConfig dudesConfig =
        Configs::DudesConfig::Load(std::filesystem::path(PD_ASSETS_DIR) / "configs/DudesConfig.json");
    Configs::UIConfig uiConfig =
        Configs::UIConfig::Load(std::filesystem::path(PD_ASSETS_DIR) / "configs/UIConfig.json");
    FakeLevels levels;
    GameUI::DeveloperTools developerTools{true};
    int closed = 0;

    void SetUp() override {
        PanelTest::SetUp();
        GameUI::RegisterDebugTemplates(templates);
        container.BindInstance<Configs::DudesConfig>(dudesConfig);
        container.BindInstance<GameUI::IDebugLevelControl>(levels);
    }
    void DeveloperToolsOn() { container.BindInstance<GameUI::DeveloperTools>(developerTools); }

    // Hooks a fresh handler to each window opened, while `closed` keeps counting over the whole
    // test. Two windows closed one after the other therefore give 2, not 1 twice.
    DebugWindow& OpenWindow() {
        DebugWindow* window = Open(uiConfig.DebugWindow()).GetComponent<DebugWindow>();
        EXPECT_NE(window, nullptr);
        window->Closed() += [this] { ++closed; };
        return *window;
    }
    // Picks the first of the window's tools whose dynamic type is `Tool`. It throws when there is
    // none, so callers can use the returned reference without a check.
    template <class Tool>
    Tool& ToolOf(DebugWindow& window) {
        for (GameUI::DebugTool* tool : window.tools) {
            if (auto* found = dynamic_cast<Tool*>(tool)) {
                return *found;
            }
        }
        throw std::logic_error("no such tool");
    }
    static std::string Caption(const DebugSlider& slider) { return slider.optionText->text(); }
};

// --- DebugSlider, on a hand-made slider with its two buttons ----------------------------------------------

class DebugSliderTest : public DebugTest {
protected:
    DebugSlider* debug = nullptr;
    Engine::Slider* slider = nullptr;
    Engine::Button* left = nullptr;
    Engine::Button* right = nullptr;
    std::vector<int> raised;

    void SetUp() override {
        DebugTest::SetUp();
        // Inactive while its fields are set: the component wakes when the object first becomes active.
        Engine::GameObject& object = world.scene.CreateGameObject("DebugSlider", canvasRoot, false);
        object.AddComponent<Engine::RectTransform>();
        slider = &world.scene.CreateGameObject("Slider", &object.transform()).AddComponent<Engine::Slider>();
        left = &world.scene.CreateGameObject("Left", &object.transform()).AddComponent<Engine::Button>();
        right = &world.scene.CreateGameObject("Right", &object.transform()).AddComponent<Engine::Button>();
        debug = &object.AddComponent<DebugSlider>();
        debug->slider = slider;
        debug->left = left;
        debug->right = right;
        debug->optionText = &world.scene.CreateGameObject("Text", &object.transform()).AddComponent<Engine::Text>();
        // The widget fields must be filled by now, because activation wakes the component. The
        // handler is added after it, so `raised` starts out empty of anything that happens during
        // waking.
        object.SetActive(true);
        debug->SliderValueChanged() += [this](int value) { raised.push_back(value); };
    }
};

TEST_F(DebugSliderTest, StepButtonsGoThroughTheWidgetSoItsLimitsHold) {
    slider->SetWholeNumbers(true);
    // With two arguments these are the value and the maximum; with three they are the value, the
    // minimum and the maximum. Here the slider sits at its maximum of 5, so a step to the right
    // has nowhere to go.
    debug->SetSliderValues(5, 5);
    right->Press();
    EXPECT_EQ(slider->value(), 5.0f);
    EXPECT_TRUE(raised.empty()) << "clamped at the maximum: no change";
    left->Press();
    EXPECT_EQ(slider->value(), 4.0f);
    EXPECT_EQ(raised, (std::vector<int>{4}));

    // The value drops from 4 to 0 here, yet `raised` still holds just the earlier 4 after the next
    // press: setting values from code is silent, and so is a press against the minimum.
    debug->SetSliderValues(0, 0, 5);
    left->Press();
    EXPECT_EQ(raised, (std::vector<int>{4})) << "clamped at the minimum";
    right->Press();
    EXPECT_EQ(raised, (std::vector<int>{4, 1}));
}

TEST_F(DebugSliderTest, SettingTheValuesRaisesNothingEvenWhenTheNewRangeClampsTheOldValue) {
    debug->SetSliderValues(3, 10);
    EXPECT_EQ(slider->value(), 3.0f);
    EXPECT_EQ(slider->maxValue(), 10.0f);
    slider->SetValue(9);  // a real change
    // The old 9 lies above the new maximum and the requested 2 below the new minimum, so the
    // widget's value has to move while the range is replaced. None of those moves may reach
    // `raised`, which keeps the single 9 set through the widget.
    debug->SetSliderValues(2, 4, 6);  // the old 9 is clamped on the way
    EXPECT_EQ(slider->minValue(), 4.0f);
    EXPECT_EQ(slider->maxValue(), 6.0f);
    EXPECT_EQ(slider->value(), 4.0f) << "3 is below the new minimum";
    EXPECT_EQ(raised, (std::vector<int>{9}));
    debug->SetText("Dudes: 4");
    EXPECT_EQ(Caption(*debug), "Dudes: 4");
}

TEST_F(DebugSliderTest, AChangeIsRaisedAsTheNearestIntegerWithHalvesToEven) {
    debug->SetSliderValues(0, 0, 10);
    // Whole numbers are not switched on, so fractions reach the component and it does the rounding
    // itself. 2.5 tells the rule from rounding halves up, which would give 3, and 3.5 tells it
    // from cutting the fraction off.
    const struct {
        float value;
        int raised;
    } cases[] = {{2.5f, 2}, {3.5f, 4}, {0.5f, 0}, {2.6f, 3}, {7.49f, 7}};
    for (const auto& c : cases) {
        raised.clear();
        slider->SetValue(c.value);
        EXPECT_EQ(raised, (std::vector<int>{c.raised})) << c.value;
    }
    // The negative tie rules out rounding away from zero, which would give -3.
    EXPECT_EQ(DebugSlider::Nearest(-2.5f), -2);
}

// --- The window ---------------------------------------------------------------------------------------------

TEST_F(DebugTest, InAPlayersGameTheWindowAndItsToolsRemoveThemselvesInTheirFirstFrame) {
    DebugWindow& window = OpenWindow();
    // A tool on its own, out of the window, goes too.
    Engine::GameObject& tool = ToolOf<GameUI::DudesCountDebugTool>(window).gameObject();
    // Moved directly under the canvas, the tool no longer goes down with the window, so it has to
    // find out for itself that this is a player's game. The canvas then has two children, the
    // window and the tool.
    tool.transform().SetParent(canvasRoot, false);
    ASSERT_EQ(canvasRoot->childCount(), 2u);
    world.Step();
    EXPECT_EQ(canvasRoot->childCount(), 0u);
    // Removing itself is not a close: `Closed` stays silent, and neither the dude count nor the
    // level control has been touched.
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(dudesConfig.MaxDudes(), 6);
    EXPECT_TRUE(levels.played.empty());
}

TEST_F(DebugTest, WithDeveloperToolsTheWindowStaysUntilAPressOnItsBackdropOrItsCloseButton) {
    DeveloperToolsOn();
    DebugWindow& window = OpenWindow();
    Engine::GameObject& tool = ToolOf<GameUI::PaintingsDebugTool>(window).gameObject();
    // Three frames, where a player's window is gone after one.
    world.Step(3);
    ASSERT_EQ(canvasRoot->childCount(), 1u);
    EXPECT_EQ(&tool.transform().parent()->parent()->gameObject(), &window.gameObject()) << "the tool stays";

    // The card keeps its presses: its title is no button, and neither is the card's face beside it.
    TapOn(*window.transform().Find("Card")->Find("Label"));
    // 400 to the left of the centre at 540 is x = 140, beside the title but still on the card.
    Tap({540 - 400, 960});
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(canvasRoot->childCount(), 1u);

    Tap({540, 1880});  // the backdrop above the card
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(canvasRoot->childCount(), 0u);

    // The first window is gone after its backdrop press, so this is a new one with its own
    // handler, and its close button takes the running total from 1 to 2.
    DebugWindow& again = OpenWindow();
    world.Step();
    TapOn(again.closeButton->transform());
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(canvasRoot->childCount(), 0u);
}

// --- The tools ----------------------------------------------------------------------------------------------

TEST_F(DebugTest, TheDudeCountToolEditsMaxDudesWithinItsRange) {
    DeveloperToolsOn();
    DebugWindow& window = OpenWindow();
    world.Step();
    DebugSlider& slider = *ToolOf<GameUI::DudesCountDebugTool>(window).slider;
    EXPECT_EQ(Caption(slider), "Dudes: 6");
    EXPECT_EQ(slider.slider->value(), 6.0f);
    EXPECT_EQ(slider.slider->minValue(), 1.0f);
    EXPECT_EQ(slider.slider->maxValue(), 60.0f);

    TapOn(slider.right->transform());
    EXPECT_EQ(dudesConfig.MaxDudes(), 7);
    EXPECT_EQ(Caption(slider), "Dudes: 7");

    // Sets the minimum, so the press on the left button that follows must change nothing; an
    // unclamped step would write 0 into the config.
    slider.slider->SetValue(1);
    TapOn(slider.left->transform());
    EXPECT_EQ(dudesConfig.MaxDudes(), 1);
    EXPECT_EQ(Caption(slider), "Dudes: 1");
    // The widget clamps 100 to its maximum of 60 before the tool sees the change, so the config
    // never receives the larger number.
    slider.slider->SetValue(100);
    EXPECT_EQ(dudesConfig.MaxDudes(), 60);
    EXPECT_FALSE(prefs.HasKey("MaxDudes")) << "for this run only";
}

TEST_F(DebugTest, ThePaintingsToolShowsTheChosenPaintingAndPlaysIt) {
    DeveloperToolsOn();
    DebugWindow& window = OpenWindow();
    world.Step();
    auto& tool = ToolOf<GameUI::PaintingsDebugTool>(window);
    DebugSlider& slider = *tool.slider;
    EXPECT_EQ(Caption(slider), "butterfly") << "starts on the painting being played";
    // The last index, one less than the three paintings.
    EXPECT_EQ(slider.slider->maxValue(), 2.0f);

    // From index 1 the first tap reaches 2 and the second is clamped there, so the caption stays
    // on the last name instead of wrapping round.
    TapOn(slider.right->transform());
    TapOn(slider.right->transform());  // at the last painting already
    EXPECT_EQ(Caption(slider), "cosy_house");
    EXPECT_TRUE(levels.played.empty()) << "choosing is not playing";
    ASSERT_EQ(window.toolButtons.size(), 1u);
    TapOn(window.toolButtons[0]->transform());
    EXPECT_EQ(levels.played, (std::vector<int>{2}));
    EXPECT_EQ(closed, 1) << "the window makes way for the painting it plays";
    world.Step();

    // `FakeLevels` records a jump without moving `current`, so the new window starts at index 1
    // again, and one step to the left gives index 0.
    DebugWindow& again = OpenWindow();
    world.Step();
    auto& next = ToolOf<GameUI::PaintingsDebugTool>(again);
    TapOn(next.slider->left->transform());
    EXPECT_EQ(Caption(*next.slider), "apple_tree");
    TapOn(next.playButton->transform());
    EXPECT_EQ(levels.played, (std::vector<int>{2, 0}));
    EXPECT_EQ(closed, 2);
}

// --- F2 -----------------------------------------------------------------------------------------------------

class OpenerTest : public DebugTest {
protected:
    // Works on the same container the fixture fills, so a window made by the opener sees the same
    // bindings, `DeveloperTools` among them, as one made by `OpenWindow`.
    Engine::Instantiator instantiator{templates, world.scene, container};
    GameUI::DeveloperWindowOpener* opener = nullptr;

    void SetUp() override {
        DebugTest::SetUp();
        container.BindInstance<Engine::Instantiator>(instantiator);
        container.BindInstance<Configs::UIConfig>(uiConfig);
    }
    // Sets the parent before injecting. The tests bind `DeveloperTools` before calling this, so
    // the binding is already in the container when the opener's dependencies are resolved.
    void MakeOpener() {
        Engine::GameObject& object = world.scene.CreateGameObject("DeveloperWindowOpener");
        opener = &object.AddComponent<GameUI::DeveloperWindowOpener>();
        opener->parent = canvasRoot;
        Engine::InjectTree(object, container);
    }
    // Down and up each get a frame of their own, so the key is released again before the next call
    // and that call counts as a new press.
    void PressF2() {
        Engine::Input::PostKey(Engine::KeyCode::F2, true);
        world.Step();
        Engine::Input::PostKey(Engine::KeyCode::F2, false);
        world.Step();
    }
};

TEST_F(OpenerTest, F2OpensOneWindowAndClosesIt) {
    DeveloperToolsOn();
    MakeOpener();
    PressF2();
    ASSERT_NE(opener->window(), nullptr);
    EXPECT_EQ(canvasRoot->childCount(), 1u);
    opener->window()->Closed() += [this] { ++closed; };
    // The same key closes the window through its normal route: `Closed` is raised once and the
    // opener's pointer is cleared, so no stale window is left behind.
    PressF2();
    EXPECT_EQ(opener->window(), nullptr);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(canvasRoot->childCount(), 0u);

    // Closed by its own button, it is forgotten: F2 opens a fresh one.
    PressF2();
    ASSERT_NE(opener->window(), nullptr);
    TapOn(opener->window()->closeButton->transform());
    EXPECT_EQ(opener->window(), nullptr);
    PressF2();
    EXPECT_NE(opener->window(), nullptr);
    EXPECT_EQ(canvasRoot->childCount(), 1u);
}

TEST_F(OpenerTest, F2DoesNothingInAPlayersGame) {
    MakeOpener();
    PressF2();
    EXPECT_EQ(opener->window(), nullptr);
    EXPECT_EQ(canvasRoot->childCount(), 0u);
}

}  // namespace
