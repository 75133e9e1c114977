/*
 * Runs the loading screen's component against a stub SDK and two stub scenes, stepping the world
 * at 60 frames a second. Progress is a quarter of the SDK's start-up progress plus three quarters
 * of a curve played over the minimum loading time, and it drives both the lit marks and the moment
 * the loaded game scene may activate. `SetUp` registers and loads the scenes, `MakeLoader` builds
 * a loader and binds it to them, and the tests then step and watch `Progress`, `LitSteps` and
 * `gameActive`. The last test does the same with the template from the assets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/Application.h"
#include "engine/platform/SceneManager.h"
#include "engine/publisher/IPublisherSdk.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TemplateLibrary.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/GameLoader.h"
#include "game/ui/LoadingTemplate.h"
#include "support/TestWorld.h"

namespace {

// An SDK whose start-up progress the test sets.
struct StartingSdk final : Engine::Publisher::IPublisherSdk {
    void Start(const Engine::Publisher::StartConfig&) override {}
    float InitializationProgress() const override { return progress; }
    void ReportLevelStart(int) override {}
    void ReportLevelComplete(int, int) override {}
    bool IsInterstitialAvailable(std::string_view) override { return false; }
    void ShowInterstitial(std::string_view) override {}
    void RequestRating(int) override {}
    float progress = 1.0f;
};

// The scene the loader loads: one step, and a flag once active.
struct StubGame final : Engine::LoadableScene {
    explicit StubGame(bool& active) : active(active) {}
    const std::string& name() const override { return sceneName; }
    void PlanLoading(Engine::SceneLoadPlan& plan) override { plan.Add("stub", 1.0f, [] {}); }
    // `active` refers to the fixture's `gameActive`, so the test can see the activation without
    // holding a pointer to the scene.
    void Activate() override { active = true; }
    std::string sceneName = "Game";
    bool& active;
};

struct EmptyScene final : Engine::LoadableScene {
    const std::string& name() const override { return sceneName; }
    void PlanLoading(Engine::SceneLoadPlan&) override {}
    void Activate() override {}
    std::string sceneName = "Loading";
};

using Engine::Keyframe;

// Holds everything a loader is bound to, and outlives the loaders themselves. `gameActive` is not
// reset between loaders, so a test that makes several of them relies on the earlier ones not
// handing over.
class GameLoaderTest : public ::testing::Test {
protected:
    static constexpr float Width = 800.0f;

    TestWorld world;
    Engine::SceneManager scenes{world.loop};
    StartingSdk sdk;
    bool gameActive = false;
    Engine::Texture2D off{2, 2};
    Engine::Texture2D on{2, 2};
    std::vector<Engine::Image*> marks;  // of the last loader made

    void SetUp() override {
        // The order of registration gives the build index: 0 is the empty loading scene, loaded
        // below, and 1 is the game.
        scenes.AddToBuild([] { return std::make_unique<EmptyScene>(); });
        scenes.AddToBuild([this] { return std::make_unique<StubGame>(gameActive); });
        scenes.LoadScene(0);
    }

    // A loader over a bar of Width with `count` marks whose centres spread evenly over it.
    GameUI::GameLoader& MakeLoader(float minLoadingTime, Engine::AnimationCurve curve, int count = 8) {
        Engine::GameObject& root = world.scene.CreateGameObject("Loading");
        auto& bar = root.AddComponent<Engine::RectTransform>();
        bar.SetSizeDelta({Width, 100.0f});
        GameUI::GameLoader::Settings settings;
        marks.clear();
        settings.background = &bar;
        settings.minLoadingTime = minLoadingTime;
        settings.loadingCurve = std::move(curve);
        settings.deactivatedStep = &off;
        settings.activatedStep = &on;
        for (int i = 0; i < count; ++i) {
            Engine::GameObject& step = world.scene.CreateGameObject("Step", &root.transform());
            auto& rect = step.AddComponent<Engine::RectTransform>();
            // Anchored to the bar's left edge, so the x position of a mark is its distance from
            // that edge and can be compared with the filled width.
            rect.SetAnchorMin({0.0f, 0.5f});
            rect.SetAnchorMax({0.0f, 0.5f});
            // With 4 marks on a width of 800 the centres lie at 100, 300, 500 and 700, which is
            // 0.125, 0.375, 0.625 and 0.875 of the bar.
            rect.SetAnchoredPosition({Width * (static_cast<float>(i) + 0.5f) / static_cast<float>(count), 0.0f});
            auto& image = step.AddComponent<Engine::Image>();
            image.SetSprite(&off);
            settings.steps.push_back(&image);
            marks.push_back(&image);
        }
        // The settings go in before `Bind`, with the marks listed from left to right, the order in
        // which they are to light.
        auto& loader = root.AddComponent<GameUI::GameLoader>();
        loader.SetSettings(std::move(settings));
        loader.Bind(scenes, sdk);
        return loader;
    }

    // Both tangents equal the slope from (0, 0) to (1, `end`), which keeps the curve a straight
    // line between its two keys. An `end` above 1 makes it overshoot.
    static Engine::AnimationCurve Linear(float end = 1.0f) {
        return Engine::AnimationCurve({Keyframe{0.0f, 0.0f, end, end}, Keyframe{1.0f, end, end, end}});
    }
};

}  // namespace

TEST_F(GameLoaderTest, ReadySdkAndLinearCurveHandOverWhenTheCurveEnds) {
    GameUI::GameLoader& loader = MakeLoader(1.0f, Linear());
    world.Step();
    // 0.25 of the SDK plus 0.75 of the curve: a quarter at once.
    EXPECT_NEAR(loader.Progress(), 0.25f + 0.75f / 60.0f, 1e-4f);
    ASSERT_TRUE(loader.SceneLoading());
    EXPECT_FALSE(loader.SceneLoading()->allowSceneActivation());

    int frames = 1;
    // The limit of 200 frames ends the loop when the game never activates, so the test fails
    // instead of hanging.
    while (!gameActive && frames < 200) {
        world.Step();
        ++frames;
        // From 0.99 on the loader may already have allowed the activation, so the check covers
        // only the frames before that.
        if (!gameActive && loader.Progress() < 0.99f) {
            EXPECT_FALSE(loader.SceneLoading()->allowSceneActivation()) << "frame " << frames;
        }
    }
    ASSERT_TRUE(gameActive);
    // p passes 0.99 at t = 59.2 frames of the 60-frame curve; the switch follows at that frame's end.
    EXPECT_EQ(frames, 60);
    EXPECT_EQ(scenes.activeScene()->name(), "Game");
}

TEST_F(GameLoaderTest, AnSdkThatStallsOrACurveThatOvershootsHoldsTheGameBack) {
    struct Case {
        const char* what;
        float sdk;
        float curveEnd;
        float expectedProgress;
    };
    // The SDK case settles at 0.25 x 0.5 + 0.75 = 0.875 and the curve case at 0.25 + 0.75 x 1.05 =
    // 1.0375. The second grows by 0.02625 a frame, so it goes from 0.985 in frame 28 to 1.01125 in
    // frame 29 and steps over the values close to 1 at which the game would start.
    for (const Case& c : {Case{"SDK stuck at 0.5", 0.5f, 1.0f, 0.875f}, Case{"curve ends at 1.05", 1.0f, 1.05f, 1.0375f}}) {
        SCOPED_TRACE(c.what);
        sdk.progress = c.sdk;
        GameUI::GameLoader& loader = MakeLoader(0.5f, Linear(c.curveEnd));
        world.Step(300);
        EXPECT_NEAR(loader.Progress(), c.expectedProgress, 1e-5f);
        EXPECT_FALSE(loader.SceneLoading()->allowSceneActivation());
        EXPECT_FALSE(gameActive);
        EXPECT_FLOAT_EQ(loader.SceneLoading()->progress(), 0.9f);  // loaded, waiting
        // The loader goes first, and the step lets its destruction take effect before the scenes
        // it was bound to are unloaded and the loading scene is loaded afresh for the next case.
        world.scene.Destroy(loader.gameObject());
        world.Step();
        scenes.UnloadAll();
        scenes.LoadScene(0);
    }
    // Once the SDK catches up, the game follows.
    sdk.progress = 1.0f;
    MakeLoader(0.5f, Linear());
    // The curve takes 30 frames, so 40 leave room for the switch.
    world.Step(40);
    EXPECT_TRUE(gameActive);
}

TEST_F(GameLoaderTest, MarksLightOneAFrameInOrder) {
    sdk.progress = 1.0f;
    // No minimum time: the progress is full in the first frame, past every mark at once.
    GameUI::GameLoader& loader = MakeLoader(0.0f, Linear(), 5);
    std::vector<std::string> looks;
    // Two frames more than there are marks, to see that the row stays fully lit and `LitSteps`
    // stops at 5.
    for (int i = 0; i < 7; ++i) {
        world.Step();
        std::string look;
        for (const Engine::Image* mark : marks) {
            look += mark->sprite() == &on ? 'x' : '.';
        }
        looks.push_back(look);
        EXPECT_EQ(loader.LitSteps(), static_cast<int>(std::count(look.begin(), look.end(), 'x')));
    }
    EXPECT_EQ(looks, (std::vector<std::string>{"x....", "xx...", "xxx..", "xxxx.", "xxxxx", "xxxxx", "xxxxx"}));
}

TEST_F(GameLoaderTest, MarksWaitForTheProgressToReachThem) {
    sdk.progress = 0.0f;
    // Curve still: progress stays at 0.75 x 0.4 = 0.3 of the bar, past the centres of marks 0 and 1 of 4
    // (0.125, 0.375 of the width: only the first).
    const Engine::AnimationCurve flat({Keyframe{0.0f, 0.4f, 0.0f, 0.0f}, Keyframe{1.0f, 0.4f, 0.0f, 0.0f}});
    GameUI::GameLoader& loader = MakeLoader(1.0f, flat, 4);
    world.Step(30);
    EXPECT_NEAR(loader.Progress(), 0.3f, 1e-6f);
    EXPECT_EQ(loader.LitSteps(), 1);
    // 0.25 from the SDK on top of the curve's 0.3. Thirty frames are plenty for further marks at
    // one a frame, so the count of 2 is set by the progress and not by the time.
    sdk.progress = 1.0f;  // 0.55: the second mark (0.375) too, not the third (0.625)
    world.Step(30);
    EXPECT_EQ(loader.LitSteps(), 2);
}

TEST_F(GameLoaderTest, ShippedTemplateLaysTheMarksAlongTheBar) {
    Engine::Application::SetAssetsPath(PD_ASSETS_DIR);  // where the icons are
    Engine::TemplateLibrary templates(std::filesystem::path(PD_ASSETS_DIR) / "templates");
    GameUI::RegisterLoadingTemplate(templates);
    Engine::Container container;
    Engine::GameObject& root = Engine::Instantiate(templates, "UI/Loading", world.scene, container);
    auto* loader = root.GetComponent<GameUI::GameLoader>();
    ASSERT_NE(loader, nullptr);
    std::vector<Engine::Image*> images;
    root.GetComponentsInChildren(images, true);
    std::vector<float> offsets;
    float width = 0.0f;
    // The marks are recognised by their object name, which the template has to keep as "Step".
    // Their offsets are compared with the width of the parent, the bar they lie on.
    for (Engine::Image* image : images) {
        if (image->gameObject().name() == "Step") {
            offsets.push_back(image->rectTransform()->anchoredPosition().x);
            width = image->transform().parent()->gameObject().GetComponent<Engine::RectTransform>()->rect().width;
        }
    }
    ASSERT_GE(offsets.size(), 2u);
    ASSERT_GT(width, 0.0f);
    // Offsets must grow strictly in child order, so that marks lit in that order run from left to
    // right, and each must lie inside the bar.
    for (size_t i = 0; i < offsets.size(); ++i) {
        EXPECT_GT(offsets[i], 0.0f);
        EXPECT_LT(offsets[i], width);
        if (i > 0) {
            EXPECT_GT(offsets[i], offsets[i - 1]);
        }
    }
    // With a ready SDK it lights every mark and hands over within a couple of seconds.
    loader->Bind(scenes, sdk);
    // 150 frames are 2.5 s, which has to cover the template's own minimum time as well as one
    // frame for each mark.
    world.Step(150);
    EXPECT_EQ(loader->LitSteps(), static_cast<int>(offsets.size()));
    EXPECT_TRUE(gameActive);
}
