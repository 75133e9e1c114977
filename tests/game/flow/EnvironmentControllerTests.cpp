// The background gradient: blends of StepTime scaled seconds through the palette, the stored position in
// the cycle across restarts, what is written to the store and when, pausing and ending.
#include "game/flow/EnvironmentController.h"

#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/storage/MemoryPrefsBackend.h"
#include "engine/storage/PlayerPrefs.h"
#include "foundation/EnvironmentConfig.h"
#include "support/TestWorld.h"

namespace {

using CoreMechanic::EnvironmentController;
using Engine::Color;

const Color A(0.0f, 0.0f, 0.0f, 1.0f);
// Components that 8-bit config colours hold exactly.
const Color B(1.0f, 0.4f, 0.0f, 1.0f);
const Color C(0.0f, 0.8f, 1.0f, 0.6f);

std::string Hex(const Color& c) {
    char text[10];
    auto byte = [](float v) { return static_cast<unsigned>(v * 255.0f + 0.5f); };
    std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    return text;
}

// Within what 8-bit config colours and float time allow.
void ExpectColor(const Color& actual, const Color& expected, const std::string& where = {}) {
    constexpr float tolerance = 1e-3f;
    EXPECT_NEAR(actual.r, expected.r, tolerance) << where;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << where;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << where;
    EXPECT_NEAR(actual.a, expected.a, tolerance) << where;
}

class EnvironmentControllerTest : public testing::Test {
protected:
    EnvironmentControllerTest() {
        world.loop.AddSystem(Engine::LoopPhase::Cleanup, 100, [this] { prefs->CommitFrame(); });
        camera.SetBackgroundColor(Color(0.3f, 0.3f, 0.3f, 1.0f));
    }
    ~EnvironmentControllerTest() override { Engine::Time::SetTimeScale(1.0f); }

    // A stored position in the cycle, as a previous run left it.
    void Store(int colorIndex, float progress) {
        prefs->SetInt(EnvironmentController::ColorIndexKey, colorIndex);
        prefs->SetFloat(EnvironmentController::ProgressKey, progress);
        prefs->CommitFrame();
    }

    EnvironmentController& Start(const std::vector<Color>& colors, float stepTime) {
        std::string list;
        for (const Color& c : colors) {
            list += (list.empty() ? "\"" : ", \"") + Hex(c) + "\"";
        }
        controller.reset();
        config = std::make_unique<Configs::EnvironmentConfig>(Configs::EnvironmentConfig::Parse(
            "{\"colors\": [" + list + "], \"stepTime\": " + std::to_string(stepTime) + "}",
            "EnvironmentConfig.json"));
        controller = std::make_unique<EnvironmentController>(*config, camera, *prefs, sceneToken.Token());
        return *controller;
    }

    int StoredIndex() const { return prefs->GetInt(EnvironmentController::ColorIndexKey, -99); }
    float StoredProgress() const { return prefs->GetFloat(EnvironmentController::ProgressKey, -99.0f); }
    Color Background() const { return camera.backgroundColor(); }
    // One second of frames.
    static constexpr int Second = 60;

    TestWorld world;
    Engine::MemoryPrefsBackend backend;
    std::unique_ptr<Engine::PlayerPrefs> prefs = std::make_unique<Engine::PlayerPrefs>(backend);
    Engine::Camera& camera = world.scene.CreateGameObject("Main Camera").AddComponent<Engine::Camera>();
    Engine::CancellationTokenSource sceneToken;
    std::unique_ptr<Configs::EnvironmentConfig> config;
    std::unique_ptr<EnvironmentController> controller;
};

TEST_F(EnvironmentControllerTest, BlendsThroughThePaletteAndWrapsAround) {
    Start({A, B, C}, 1.0f);
    ExpectColor(Background(), A, "set at once, on construction");
    world.Step(Second / 2);
    ExpectColor(Background(), Color::Lerp(A, B, 0.5f));
    world.Step(Second / 2);
    ExpectColor(Background(), B);
    EXPECT_EQ(StoredIndex(), 0) << "the finished blend hands over in the next pass";
    world.Step();
    EXPECT_EQ(StoredIndex(), 1);
    ExpectColor(Background(), B);
    world.Step(2 * Second + 2);  // B -> C, then C back to A, each blend plus its hand-over frame
    EXPECT_EQ(StoredIndex(), 3) << "the stored index keeps growing";
    ExpectColor(Background(), A);
    world.Step(Second / 2);
    ExpectColor(Background(), Color::Lerp(A, B, 0.5f));
}

TEST_F(EnvironmentControllerTest, ASingleColourStaysPutWhileTheIndexGrows) {
    Start({C}, 0.5f);
    for (int frame = 1; frame <= 3 * Second; ++frame) {
        world.Step();
        ExpectColor(Background(), C, "frame " + std::to_string(frame));
    }
    // A blend takes 30 frames plus the frame in which it hands over.
    EXPECT_EQ(StoredIndex(), 5);
}

// The stored index is brought back into the palette at start-up; the blend runs from that colour on.
struct IndexCase {
    const char* name;
    std::vector<Color> colors;
    int stored;
    int startIndex;
    Color from;
    Color to;
};

class StoredIndexTest : public EnvironmentControllerTest, public testing::WithParamInterface<IndexCase> {};

TEST_P(StoredIndexTest, StartsFromTheStoredColourModuloThePalette) {
    const IndexCase& c = GetParam();
    Store(c.stored, 0.0f);
    Start(c.colors, 2.0f);
    EXPECT_EQ(StoredIndex(), c.startIndex);
    ExpectColor(Background(), c.from);
    world.Step(Second);
    ExpectColor(Background(), Color::Lerp(c.from, c.to, 0.5f));
    world.Step(Second);
    ExpectColor(Background(), c.to);
}

INSTANTIATE_TEST_SUITE_P(EnvironmentController, StoredIndexTest,
                         testing::Values(IndexCase{"FiveOfTwoIsOneSoBToA", {A, B}, 5, 1, B, A},
                                         IndexCase{"InRange", {A, B, C}, 2, 2, C, A},
                                         IndexCase{"NegativeFromADamagedStore", {A, B, C}, -1, 2, C, A}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EnvironmentControllerTest, AStoredProgressShortensTheFirstBlendButNotItsColours) {
    Store(0, 0.75f);
    Start({A, B, C}, 8.0f);
    ExpectColor(Background(), A, "the blend starts again from its start colour");
    world.Step();
    EXPECT_FLOAT_EQ(StoredProgress(), 0.0f) << "the shortened blend counts from 0";
    world.Step(Second - 1);
    ExpectColor(Background(), Color::Lerp(A, B, 0.5f));
    EXPECT_NEAR(StoredProgress(), 0.5f, 0.01f);
    world.Step(Second);
    ExpectColor(Background(), B);
    world.Step();
    EXPECT_EQ(StoredIndex(), 1) << "2 s for the rest of the blend";
    world.Step(4 * Second);
    ExpectColor(Background(), Color::Lerp(B, C, 0.5f));  // the next blend takes the whole 8 s
}

TEST_F(EnvironmentControllerTest, AStoredProgressOutsideABlendIsKeptAsideAndStartsAfresh) {
    for (const float damaged : {5.0f, -0.5f, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(damaged);
        controller.reset();
        prefs->DeleteKey(EnvironmentController::ProgressBackupKey);
        Store(0, damaged);
        Engine::LogCapture log;
        Start({A, B, C}, 2.0f);
        EXPECT_EQ(log.Count(Engine::LogLevel::Warning, "EnvironmentGradientProgress"), 1u);
        EXPECT_EQ(prefs->GetFloat(EnvironmentController::ProgressBackupKey, -99.0f), damaged);
        // A whole blend from the start colour, as on a fresh start.
        ExpectColor(Background(), A);
        world.Step(Second);
        ExpectColor(Background(), Color::Lerp(A, B, 0.5f));
    }
}

TEST_F(EnvironmentControllerTest, ABlendOfNoLengthFinishesAtOnce) {
    // The last run ended in the frame in which a blend finished.
    Store(0, 1.0f);
    Start({A, B, C}, 2.0f);
    ExpectColor(Background(), B);
    world.Step();
    EXPECT_EQ(StoredIndex(), 1);
    world.Step(Second);
    ExpectColor(Background(), Color::Lerp(B, C, 0.5f));

    // A zero step time changes colour every frame rather than standing still.
    controller.reset();
    Store(0, 0.0f);
    Start({A, B, C}, 0.0f);
    world.Step(4);
    EXPECT_EQ(StoredIndex(), 4);
}

TEST_F(EnvironmentControllerTest, StoresThePreviousPassesProgressOnceAFrameAndNothingWhilePaused) {
    Start({A, Color(1, 1, 1, 1)}, 1.0f);  // the red channel is the progress
    float shown = Background().r;
    for (int frame = 1; frame <= 20; ++frame) {
        const int commits = backend.ApplyCount();
        world.Step();
        EXPECT_FLOAT_EQ(StoredProgress(), shown) << "frame " << frame;
        EXPECT_EQ(backend.ApplyCount(), commits + 1) << "one commit a frame, from the frame loop";
        shown = Background().r;
    }
    EXPECT_NEAR(shown, 20.0f / 60.0f, 1e-4f);
    const auto& committed = backend.Values().at(std::string(EnvironmentController::ProgressKey));
    EXPECT_FLOAT_EQ(std::get<float>(committed), 19.0f / 60.0f);

    // Scaled time stands still: so does the colour, and after one frame catching up nothing is written.
    Engine::Time::SetTimeScale(0.0f);
    world.Step();
    const int commits = backend.ApplyCount();
    world.Step(Second);
    EXPECT_FLOAT_EQ(Background().r, shown);
    EXPECT_FLOAT_EQ(StoredProgress(), shown);
    EXPECT_EQ(backend.ApplyCount(), commits);

    Engine::Time::SetTimeScale(1.0f);
    world.Step(Second / 2);
    EXPECT_NEAR(Background().r, shown + 0.5f, 1e-4f);
}

TEST_F(EnvironmentControllerTest, EndsWithTheSceneTokenOrWithItsOwner) {
    Start({A, B}, 1.0f);
    world.Step(10);
    ASSERT_EQ(world.loop.Tasks().DetachedCount(), 1u);
    sceneToken.Cancel();
    const Color stopped = Background();
    const float stored = StoredProgress();
    world.Step(Second);
    EXPECT_EQ(world.loop.Tasks().DetachedCount(), 0u) << "ended at its next wait";
    EXPECT_EQ(Background(), stopped);
    EXPECT_FLOAT_EQ(StoredProgress(), stored);

    // Destroyed while the scene goes on: the blend must not touch it again.
    Engine::CancellationTokenSource other;
    controller = std::make_unique<EnvironmentController>(*config, camera, *prefs, other.Token());
    world.Step(10);
    ASSERT_EQ(world.loop.Tasks().DetachedCount(), 1u);
    controller.reset();
    world.Step();
    EXPECT_EQ(world.loop.Tasks().DetachedCount(), 0u);
}

}  // namespace
