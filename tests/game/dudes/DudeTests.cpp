/*
 * Checks how a dude answers a tap, runs its tasks and dies, by stepping a small test world one
 * frame at a time. Most cases share a fixture that puts a dude with hand-driven animators on
 * walkable ground; a second fixture builds on it and adds a working effect registry. A case starts
 * Execute or Kill, steps the world so that the waiting coroutines go on, then reads the shared
 * log, the event counts and the animators' begin and end counts. Cancelling a token or finishing
 * an animator shows its result after the next step, so the order of these calls and the steps
 * matters.
 */
#include "game/dudes/Dude.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "DudesTestSupport.h"
#include "effects/EffectConfig.h"
#include "effects/EffectManager.h"
#include "effects/EffectProperty.h"
#include "effects/Effects.h"
#include "effects/ParticlePlayer.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/Container.h"
#include "engine/scene/TemplateLibrary.h"

namespace {

using namespace DudesTest;
using CoreMechanic::Dudes::ClickHandleStrategy;
using Engine::Color;

constexpr Color Pink{0.9f, 0.3f, 0.6f, 1.0f};

// --- Tap answers

TEST(DudeHandle, PaintsAnyBlobButNotATransparentSpot) {
    struct Case {
        Color blob;
        ClickHandleStrategy expected;
    };
    const Case cases[] = {
        {{1, 0, 0, 0}, ClickHandleStrategy::None},           // colour but no alpha: no blob
        {{0, 0, 0, 0}, ClickHandleStrategy::None},           // nothing found under it
        {{0, 0, 0, 0.5f}, ClickHandleStrategy::PaintBlob},   // any alpha is a blob
        {{0.2f, 0.8f, 0.2f, 1}, ClickHandleStrategy::PaintBlob},  // not its own colour: painted all the same
    };
    TestWorld world;
    Dude& dude = MakeDude(world.scene, "Dude");
    // None of the blobs below is Pink, so a PaintBlob answer cannot come from a match with the
    // dude's own colour.
    dude.SetColor(Pink);
    for (const Case& c : cases) {
        EXPECT_EQ(dude.Handle(c.blob), c.expected) << c.blob.r << " " << c.blob.g << " " << c.blob.b << " " << c.blob.a;
    }
}

// --- Running tasks

struct DudeTaskTest : ::testing::Test {
    // The members are built before this body runs, so the dude already exists, but inactive. The
    // ground has to be there before the dude is activated, so that its agent finds a surface to
    // stand on.
    DudeTaskTest() {
        scene.AddGround();
        dude.gameObject().SetActive(true);
    }

    // Must stay declared before the dude, which is created inside this scene and is held here as a
    // reference.
    DudesWorld scene;
    Dude& dude = MakeDude(scene.world.scene, "Dude", {.agent = true, .animator = true, .active = false});
    std::vector<std::string> log;
    Engine::CancellationTokenSource level;
};

// The log fixes the whole clean-up order: the task ends, the agent stops, the animators end, the
// "completed" trigger is set, and last the event is raised. Each callback writes down the state it
// finds, so swapping two steps changes a string.
TEST_F(DudeTaskTest, ATaskThatEndsByItselfIsCleanedUpInOrderAndReportedOnce) {
    ASSERT_TRUE(dude.Agent().isOnNavMesh());
    // What each clean-up step found done before it.
    TaskAnimator(dude).onEnd = [&] {
        log.push_back(std::string("animators ended; agent ") + (dude.Agent().isStopped() ? "stopped" : "walking") +
                      "; completed " + (dude.DudeAnimator().GetTrigger("completed") ? "set" : "unset"));
    };
    int completions = 0;
    dude.TaskCompleted().Subscribe([&](Dude& finished) {
        ++completions;
        EXPECT_EQ(&finished, &dude);
        log.push_back(std::string("task completed; completed ") +
                      (dude.DudeAnimator().GetTrigger("completed") ? "set" : "unset"));
    });
    // Without this the check after Execute would pass even if Execute never reset the trigger.
    dude.DudeAnimator().SetTrigger("completed");  // left over from a previous task

    Engine::Task<> run = dude.Execute(std::make_unique<FakeTask>("walk", log, 2), level.Token());
    EXPECT_FALSE(dude.DudeAnimator().GetTrigger("completed"));  // a new task starts from a reset trigger
    // The task waits two frames, so five steps take it past its end and leave room for a wrong
    // second completion to show up in the count.
    scene.world.Step(5);

    EXPECT_TRUE(run.IsCompleted());
    EXPECT_FALSE(run.IsFaulted());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"walk", "walk done", "animators ended; agent stopped; completed unset",
                                             "task completed; completed set"}));
}

// The second task is started from inside the completion event, so it runs nested in the first
// one's clean-up. If the clean-up set the trigger after raising the event, it would undo the reset
// made by the second Execute, and the last check would find the trigger set.
TEST_F(DudeTaskTest, TheNextTaskStartedOnCompletionResetsTheTrigger) {
    int completions = 0;
    dude.TaskCompleted().Subscribe([&](Dude& finished) {
        // Only the first completion starts a follow-up; the second task has no frame limit and so
        // is still running when the test ends.
        if (++completions == 1) {
            finished.Execute(std::make_unique<FakeTask>("second", log), level.Token()).Forget();
        }
    });
    dude.Execute(std::make_unique<FakeTask>("first", log, 1), level.Token()).Forget();
    scene.world.Step(3);

    EXPECT_EQ(completions, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "first done", "second"}));
    EXPECT_FALSE(dude.DudeAnimator().GetTrigger("completed"));
}

// A task that fails after a frame.
class FailingTask : public IDudeTask {
public:
    // Waiting a frame first makes the exception come out of a resumed coroutine during Step, not
    // out of the call that starts the task.
    Engine::Task<> Execute(Engine::CancellationToken ct) override {
        co_await Engine::NextFrame(ct);
        throw std::runtime_error("stumbled");
    }
};

TEST_F(DudeTaskTest, FailedAndCancelledTasksGetTheFullCleanUp) {
    int completions = 0;
    dude.TaskCompleted().Subscribe([&](Dude&) { ++completions; });

    Engine::Task<> failed = dude.Execute(std::make_unique<FailingTask>(), level.Token());
    scene.world.Step(2);
    EXPECT_TRUE(failed.IsFaulted());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(TaskAnimator(dude).ends, 1);
    EXPECT_TRUE(dude.Agent().isStopped());
    EXPECT_TRUE(dude.DudeAnimator().GetTrigger("completed"));

    // The failed task left the agent stopped. Letting it go again means the last check can pass
    // only if the second clean-up stops it too.
    dude.Agent().SetIsStopped(false);
    Engine::Task<> cancelled = dude.Execute(std::make_unique<FakeTask>("idle", log), level.Token());
    level.Cancel();
    EXPECT_EQ(completions, 1);  // seen at the task's next wait, not at Cancel
    scene.world.Step(1);
    // A cancelled run also counts as faulted, since the cancellation leaves the task as an
    // exception.
    EXPECT_TRUE(cancelled.IsFaulted());
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(TaskAnimator(dude).ends, 2);
    EXPECT_TRUE(dude.Agent().isStopped());
}

// "second" is logged before "first cancelled" because the first task learns of its cancellation
// only at the next frame, when the second is already running. Its late clean-up must therefore see
// that it was replaced and leave the animators and the event alone: ending them here would stop
// the second task's animation.
TEST_F(DudeTaskTest, AReplacedTaskDoesNotUndoTheOneAfterIt) {
    int completions = 0;
    dude.TaskCompleted().Subscribe([&](Dude&) { ++completions; });
    dude.Execute(std::make_unique<FakeTask>("first", log), level.Token()).Forget();
    dude.Execute(std::make_unique<FakeTask>("second", log), level.Token()).Forget();
    scene.world.Step(3);

    // The first one was cancelled by the second; its clean-up neither cancelled the second nor asked for more.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "first cancelled"}));
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(TaskAnimator(dude).ends, 0);
}

TEST_F(DudeTaskTest, DestroyingTheDudeCancelsItsTask) {
    int completions = 0;
    dude.TaskCompleted().Subscribe([&](Dude&) { ++completions; });
    dude.Execute(std::make_unique<FakeTask>("walk", log), level.Token()).Forget();
    Engine::GameObject::Destroy(dude.gameObject());
    scene.world.Step(2);

    EXPECT_EQ(log, (std::vector<std::string>{"walk", "walk cancelled"}));
    EXPECT_EQ(completions, 0);  // nothing is asked of a dude that is gone
}

// --- Dying

TEST_F(DudeTaskTest, KilledDuringATaskTheDudeDiesAfterItsAnimationAndComesBackOnce) {
    int completions = 0, explosions = 0, handled = 0, returned = 0;
    dude.TaskCompleted().Subscribe([&](Dude&) { ++completions; });
    dude.Died().Subscribe([&](Dude&) { ++explosions; });
    dude.OnHandled() = [&] { ++handled; };
    dude.Execute(std::make_unique<FakeTask>("walk", log), level.Token()).Forget();

    dude.Kill(
            [&](Dude& dead) {
                EXPECT_EQ(&dead, &dude);
                ++returned;
            },
            level.Token())
        .Forget();
    // Its subscribers are gone at once: a second tap or an explosion reaches nobody.
    dude.OnHandled()();
    dude.Explode();
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(explosions, 0);

    // One frame is enough for the walk to see its cancellation and clean up, and for the death
    // animation to begin after it.
    scene.world.Step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"walk", "walk cancelled"}));
    EXPECT_EQ(completions, 0);  // the clean-up ran, but the manager hears nothing
    EXPECT_EQ(TaskAnimator(dude).ends, 1);
    EXPECT_EQ(DeathAnimator(dude).begins, 1);
    scene.world.Step(10);
    EXPECT_EQ(returned, 0);  // still dying

    // Finish only clears the playing flag. The waiting Kill sees that on the next frame, then ends
    // the animator and hands the dude back.
    DeathAnimator(dude).Finish();
    scene.world.Step(1);
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(DeathAnimator(dude).ends, 1);
    scene.world.Step(5);
    EXPECT_EQ(returned, 1);
}

TEST_F(DudeTaskTest, ALevelEndDuringTheDeathStillHandsTheDudeBack) {
    // Cancelled before the death animation began, and while it played.
    for (const int framesBeforeCancel : {0, 3}) {
        SCOPED_TRACE(framesBeforeCancel);
        // Each round needs its own source: a cancelled one stays cancelled and would interrupt the
        // next Kill from the start.
        Engine::CancellationTokenSource dyingLevel;
        FakeDudeAnimator& death = DeathAnimator(dude);
        // The same dude dies in both rounds and its counters keep growing, so the checks compare
        // against the values at the start of the round.
        const int begins = death.begins, ends = death.ends;
        int returned = 0;
        dude.Kill([&](Dude&) { ++returned; }, dyingLevel.Token()).Forget();
        scene.world.Step(framesBeforeCancel);
        dyingLevel.Cancel();
        EXPECT_EQ(returned, 0);
        scene.world.Step(1);

        EXPECT_EQ(returned, 1);
        EXPECT_EQ(death.begins - begins, framesBeforeCancel > 0 ? 1 : 0);
        // EndAnimate is called once in both rounds, even with 0 frames, where BeginAnimate never
        // ran. A death animator must therefore cope with an end that had no begin.
        EXPECT_EQ(death.ends - ends, 1);
        EXPECT_FALSE(death.IsPlaying());
        scene.world.Step(3);
        EXPECT_EQ(returned, 1);
    }
}

// --- The death effect

// An effect registry with one effect, "DudeDeath": one particle emitter.
struct DeathEffectTest : DudeTaskTest {
    // The process id keeps test processes that run side by side out of each other's folder.
    static std::filesystem::path Dir() {
        return std::filesystem::temp_directory_path() / ("pd-dude-effects-" + std::to_string(::getpid()));
    }
    DeathEffectTest() {
        std::filesystem::create_directories(Dir() / "Fx");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the library reads it. The builder name in it must match the one registered next.
        std::ofstream(Dir() / "Fx" / "DudeDeath.json") << R"({"builder": "TestParticles"})";
        templates.Register("TestParticles", [](Engine::GameObject& root, const nlohmann::json&,
                                               Engine::TemplateLibrary::Context&) {
            root.AddComponent<Engine::ParticleSystem>();
            root.AddComponent<Corvane::Core::Effects::ParticlePlayer>().CollectParticles();
        });
        Engine::GameObject& registry = scene.world.scene.CreateGameObject("Effects");
        effects = &registry.AddComponent<Corvane::Core::Effects::Effects>();
        effects->SetTemplates(templates);
        effects->SetEffectsPath("Fx/");
        effects->EffectsProperties().push_back(std::make_unique<Corvane::Core::Effects::EffectProperty>("DudeDeath", 4));
        manager = std::make_unique<Corvane::Core::Effects::EffectManager>(*effects);
        manager->Init();

        Engine::Container container;
        container.BindInstance(*manager);
        // The anchor is the body's transform, not the dude's root, so the effect should follow the
        // body's offset.
        dude.deathEffect = Corvane::Core::Effects::EffectConfig("DudeDeath", &dude.dudeRenderer->transform());
        dude.Inject(container);
        dude.SetColor(Pink);
        dude.transform().SetPosition({2.0f, 0.0f, 3.0f});
        // With the dude at (2, 0, 3) this puts the anchor at (2, 0.5, 3); an effect placed at the
        // dude's root would be 0.5 too low.
        dude.dudeRenderer->transform().SetLocalPosition({0.0f, 0.5f, 0.0f});
    }
    ~DeathEffectTest() override { std::filesystem::remove_all(Dir()); }

    // Built before the constructor body creates the folder, so the library is given a path whose
    // files appear later.
    Engine::TemplateLibrary templates{Dir()};
    Corvane::Core::Effects::Effects* effects = nullptr;
    std::unique_ptr<Corvane::Core::Effects::EffectManager> manager;
};

TEST_F(DeathEffectTest, TheDeathEffectLiesFlatAtTheAnchorInTheDudesColour) {
    int returned = 0;
    // This form of Kill takes no token and plays no death animation: the dude is handed back and
    // the effect started before the call returns, with no step in between.
    dude.Kill([&](Dude&) { ++returned; });

    EXPECT_EQ(returned, 1);
    ASSERT_EQ(effects->ActiveEffects().size(), 1u);
    auto* player = dynamic_cast<Corvane::Core::Effects::ParticlePlayer*>(effects->ActiveEffects().front());
    ASSERT_NE(player, nullptr);
    const glm::vec3 position = player->transform().position();
    EXPECT_NEAR(position.x, 2.0f, 1e-5f);
    EXPECT_NEAR(position.y, 0.5f, 1e-5f);
    EXPECT_NEAR(position.z, 3.0f, 1e-5f);
    const glm::quat flat = Engine::Transform::FromEuler({-90.0f, 0.0f, 0.0f});
    // A quaternion and its negative are the same rotation, so the dot product of two equal
    // rotations may be 1 or -1; hence the absolute value.
    EXPECT_NEAR(std::abs(glm::dot(player->transform().rotation(), flat)), 1.0f, 1e-5f);
    ASSERT_EQ(player->Particles().size(), 1u);
    // The start colour is a range, and both ends must be Pink or the particles could vary in
    // colour.
    EXPECT_EQ(player->Particles().front()->main.startColor.min, Pink);
    EXPECT_EQ(player->Particles().front()->main.startColor.max, Pink);
}

TEST_F(DeathEffectTest, AnInterruptedDeathPlaysNoEffect) {
    int returned = 0;
    dude.Kill([&](Dude&) { ++returned; }, level.Token()).Forget();
    scene.world.Step(2);
    level.Cancel();
    scene.world.Step(1);

    EXPECT_EQ(returned, 1);
    EXPECT_TRUE(effects->CopiesOf("DudeDeath").empty());

    // Finished normally, the same dude does play it.
    Engine::CancellationTokenSource next;
    dude.Kill([&](Dude&) { ++returned; }, next.Token()).Forget();
    // The animation has to begin before Finish is called; otherwise BeginAnimate would set the
    // playing flag again afterwards and the death would never end.
    scene.world.Step(2);
    DeathAnimator(dude).Finish();
    scene.world.Step(1);
    EXPECT_EQ(returned, 2);
    EXPECT_EQ(effects->CopiesOf("DudeDeath").size(), 1u);
}

}  // namespace
