/*
 * Checks the endless wave and the warp made by the task factory against a live scene. TapEffectRig
 * adds a working effect pipeline to the scene of a TaskRig, so a wave test can inspect the player
 * that the dude's effect config started. A task is started through Observe, which turns its end
 * into an Outcome, and the world is then stepped at 60 frames a second. Cancellations are checked
 * one step after the token is set, because a task reacts to its token in a later frame.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <glm/geometric.hpp>

#include "effects/EffectConfig.h"
#include "effects/EffectManager.h"
#include "effects/EffectPlayer.h"
#include "effects/EffectProperty.h"
#include "effects/Effects.h"
#include "engine/core/Random.h"
#include "engine/scene/TemplateLibrary.h"
#include "game/dudes/tasks/WarpAndScaleTask.h"
#include "TaskRig.h"

using namespace TasksTest;
namespace Fx = Corvane::Core::Effects;

namespace {

class TapPlayer : public Fx::EffectPlayer {
public:
    // Looping, because the endless wave test expects no end over 600 frames until the task itself
    // stops the effect.
    bool IsLooping() const override { return true; }
};

// The real registry and manager, with a "DudeTap" template written to a scratch folder.
struct TapEffectRig {
    // The process id keeps test processes that run side by side out of each other's folder. The
    // path is declared before the library, which is initialised from it.
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("pd_tasks_fx_" + std::to_string(::getpid()));
    Engine::TemplateLibrary library{root};
    std::unique_ptr<Fx::EffectManager> manager;

    explicit TapEffectRig(Engine::Scene& scene) {
        std::filesystem::create_directories(root / "Prefabs/Effects");
        // The temporary stream closes at the end of this statement, so the template is complete on
        // disk before anything loads it. The folder has to exist first, as a stream does not
        // create it.
        std::ofstream(root / "Prefabs/Effects/DudeTap.json") << R"({"builder": "Tap"})";
        // The name has to match the "builder" value in the template above.
        library.Register("Tap", [](Engine::GameObject& object, const nlohmann::json&, Engine::TemplateLibrary::Context&) {
            object.AddComponent<TapPlayer>();
        });
        auto& effects = scene.CreateGameObject("Effects").AddComponent<Fx::Effects>();
        effects.SetTemplates(library);
        effects.EffectsProperties().push_back(std::make_unique<Fx::EffectProperty>("DudeTap", 4));
        // The manager is built on a component that the scene owns. The tests declare this rig
        // after the TaskRig, so the manager is destroyed before that scene.
        manager = std::make_unique<Fx::EffectManager>(effects);
        manager->Init();
    }
    ~TapEffectRig() { std::filesystem::remove_all(root); }
};

float AngleGap(float a, float b) {
    // Works the short way round: 350 and 10 differ by 340, which gives min(340, 20) = 20, and 315
    // against -45 gives 0.
    const float d = std::fmod(std::abs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

TEST(EndlessWaveTaskTest, PlaysTheTapEffectWavesUntilCancelledThenStopsTheEffect) {
    TaskRig rig{R"({"animationTime": [0.5, 0.5]})"};
    TapEffectRig fx(rig.world.scene);
    rig.Root().SetPosition({2.0f, 0.0f, 1.0f});
    rig.Root().SetEulerAngles({0.0f, 180.0f, 0.0f});
    // A child of the model, so it tilts along with it. With the root at (2, 0, 1) and the anchor
    // 1.5 up, the upright anchor is at (2, 1.5, 1).
    Engine::GameObject& anchor = rig.world.scene.CreateGameObject("Head", rig.model);
    anchor.transform().SetLocalPosition({0.0f, 1.5f, 0.0f});
    rig.dude->tapEffect = Fx::EffectConfig("DudeTap", &anchor.transform());
    rig.dude->tapEffect.Construct(*fx.manager);

    auto task = rig.factory.GetEndlessWaveTask(*rig.dude);
    Engine::CancellationTokenSource cts;
    Outcome outcome;
    Engine::Task<> observer = Observe(task->Execute(cts.Token()), &outcome);
    rig.world.Step(25);  // past the longest start delay (0.4 s)
    Fx::EffectPlayer* tap = rig.dude->tapEffect.CurrentEffectPlayer();
    ASSERT_NE(tap, nullptr);
    EXPECT_TRUE(tap->IsPlaying());
    // Where the anchor was when it played, before the model tilted back.
    EXPECT_NEAR(glm::distance(tap->transform().position(), glm::vec3(2.0f, 1.5f, 1.0f)), 0.0f, 1e-5f);
    const glm::vec3 angles = tap->transform().eulerAngles();
    EXPECT_NEAR(AngleGap(angles.x, -45.0f), 0.0f, 0.01f);
    EXPECT_NEAR(AngleGap(angles.y, 0.0f), 0.0f, 0.01f);
    EXPECT_TRUE(rig.animator->GetTrigger("wave"));
    int stops = 0;
    tap->EndEffect.Subscribe([&stops](Fx::EffectPlayer&) { ++stops; });

    rig.world.Step(600);  // far past AnimationTime: it does not end by itself
    EXPECT_EQ(outcome, Outcome::Running);
    EXPECT_EQ(stops, 0);
    cts.Cancel();
    rig.world.Step();
    EXPECT_EQ(outcome, Outcome::Cancelled);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(tap->IsPlaying());
    EXPECT_NEAR(AngleGap(rig.model->localEulerAngles().x, 0.0f), 0.0f, 1e-3f);
}

// The token is cancelled before Execute, so the task must give up in its delay, before it touches
// the effect or the animator.
TEST(EndlessWaveTaskTest, CancelledDuringItsStartDelayItPlaysNothing) {
    TaskRig rig;
    TapEffectRig fx(rig.world.scene);
    rig.dude->tapEffect = Fx::EffectConfig("DudeTap", &rig.Root());
    rig.dude->tapEffect.Construct(*fx.manager);
    Engine::CancellationTokenSource cts;
    cts.Cancel();
    auto task = rig.factory.GetEndlessWaveTask(*rig.dude);
    Outcome outcome;
    Engine::Task<> observer = Observe(task->Execute(cts.Token()), &outcome);
    rig.world.Step();
    EXPECT_EQ(outcome, Outcome::Cancelled);
    EXPECT_EQ(rig.dude->tapEffect.CurrentEffectPlayer(), nullptr);
    EXPECT_FALSE(rig.animator->GetTrigger("wave"));
}

// The task completes in the frame it starts, with the dude placed but at scale zero. The growth
// goes on afterwards without it, over 0.25 s or 15 frames, which the test samples after 7 and
// after 15.
TEST(WarpTaskTest, TheFactorysWarpPlacesTheDudeFacingTheFrontAndPopsItIn) {
    TaskRig rig;
    const glm::vec3 point{3.0f, 0.0f, 4.0f};
    auto task = rig.factory.GetWarpTask(*rig.dude, point);
    EXPECT_NE(dynamic_cast<CoreMechanic::Dudes::Tasks::WarpAndScaleTask*>(task.get()), nullptr);
    Outcome outcome;
    Engine::Task<> observer = Observe(task->Execute({}), &outcome);
    EXPECT_EQ(outcome, Outcome::Completed);  // in the same frame
    EXPECT_EQ(rig.Root().position(), point);
    // The dude looks at the point (0, 0, -10): from (3, 0, 4) that is the direction (-3, 0, -14),
    // normalised.
    const glm::vec3 facing = glm::normalize(glm::vec3(0.0f, 0.0f, -10.0f) - point);
    EXPECT_NEAR(glm::distance(rig.Root().forward(), facing), 0.0f, 1e-5f);
    EXPECT_EQ(rig.Root().localScale(), glm::vec3(0.0f));

    rig.world.Step(7);
    const float midway = rig.Root().localScale().x;
    EXPECT_GT(midway, 0.1f);
    EXPECT_LT(midway, 1.0f);
    rig.world.Step(8);  // 0.25 s in all
    EXPECT_EQ(rig.Root().localScale(), glm::vec3(1.0f));
}

}  // namespace
