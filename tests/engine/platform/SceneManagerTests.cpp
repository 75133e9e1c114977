/*
 * Drives SceneManager through a PlayerLoop, frame by frame, and checks how scenes are loaded,
 * activated, replaced and dropped. Factories registered with the manager build test scenes whose
 * load steps, activation and destructor leave traces in a shared journal or watch object, so a
 * test can compare the order of events. Background loads advance when the fixture runs a frame,
 * with activation in a frame after the last step. The last group starts coroutines from a scene
 * and checks that they are destroyed while the scene still exists.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Awaitables.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Task.h"
#include "engine/platform/SceneManager.h"

using namespace Engine;

namespace {

// A scene that writes what happens to it into a shared journal.
class JournalScene final : public LoadableScene {
public:
    // The default failingStep of -1 matches no step, since steps count from 0.
    JournalScene(std::string name, std::vector<std::string>& journal, std::vector<float> weights,
                 int failingStep = -1, bool failActivation = false)
        : _name(std::move(name)),
          _journal(journal),
          _weights(std::move(weights)),
          _failingStep(failingStep),
          _failActivation(failActivation) {}
    // Marks the moment of destruction, which lets a test see whether the old scene went before or
    // after the new one became active.
    ~JournalScene() override { _journal.push_back(_name + " gone"); }

    const std::string& name() const override { return _name; }
    void PlanLoading(SceneLoadPlan& plan) override {
        for (size_t i = 0; i < _weights.size(); ++i) {
            plan.Add("step " + std::to_string(i), _weights[i], [this, i] {
                // Throws before the journal entry, so a failed step leaves no trace of its own and
                // the journal lists completed steps.
                if (static_cast<int>(i) == _failingStep) {
                    throw std::runtime_error("bad asset in " + _name);
                }
                _journal.push_back(_name + " step " + std::to_string(i));
            });
        }
    }
    void Activate() override {
        if (_failActivation) {
            throw std::runtime_error("activation of " + _name);
        }
        _journal.push_back(_name + " active");
    }

private:
    std::string _name;
    std::vector<std::string>& _journal;
    std::vector<float> _weights;
    int _failingStep;
    bool _failActivation;
};

struct SceneManagerFixture : ::testing::Test {
    std::vector<std::string> journal;  // outlives the scenes, which write to it as they go
    PlayerLoop loop;
    // Members are destroyed in reverse order: the manager with its scenes first, then the loop it
    // was built on, then the journal that the scene destructors write to.
    SceneManager scenes{loop};

    int Add(const std::string& name, std::vector<float> weights, int failingStep = -1, bool failActivation = false) {
        // The factory copies the name, weights and flags, so it can build a fresh scene for each
        // load. The journal is reached through the captured fixture. The returned index follows
        // the order of adding, starting at 0.
        return scenes.AddToBuild([=, this] {
            return std::make_unique<JournalScene>(name, journal, weights, failingStep, failActivation);
        });
    }
    void Frame() { loop.RunFrame(1.0 / 60.0); }
};

}  // namespace

TEST_F(SceneManagerFixture, BackgroundLoadRunsOneStepAFrameAndWaitsForActivation) {
    Add("Loading", {});
    const int game = Add("Game", {1.0f, 3.0f, 1.0f});
    scenes.LoadScene(0);
    ASSERT_EQ(scenes.activeScene()->name(), "Loading");

    auto operation = scenes.LoadSceneAsync(game);
    operation->SetAllowSceneActivation(false);
    int completions = 0;
    operation->completed().Subscribe([&](AsyncOperation&) { ++completions; });
    EXPECT_FLOAT_EQ(operation->progress(), 0.0f);

    // Progress follows the steps' weights and stops at 0.9 while the activation is held back.
    std::vector<float> seen;
    // The weights 1, 3 and 1 add up to 5. Frame one finishes 1 of 5 and gives 0.18, frame two 4 of
    // 5 and gives 0.72, frame three all of it and gives 0.9. The other three frames show that it
    // stays there.
    for (int i = 0; i < 6; ++i) {
        Frame();
        seen.push_back(operation->progress());
    }
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_NEAR(seen[0], 0.9f * 1.0f / 5.0f, 1e-6f);
    EXPECT_NEAR(seen[1], 0.9f * 4.0f / 5.0f, 1e-6f);
    for (size_t i = 2; i < seen.size(); ++i) {
        EXPECT_FLOAT_EQ(seen[i], 0.9f);
    }
    EXPECT_FALSE(operation->isDone());
    EXPECT_EQ(scenes.activeScene()->name(), "Loading");
    EXPECT_EQ(completions, 0);

    std::string changedTo;
    // Subscribed after the first scene was loaded, so the name recorded can come only from the
    // switch to the second.
    scenes.activeSceneChanged().Subscribe([&](LoadableScene& s) { changedTo = s.name(); });
    operation->SetAllowSceneActivation(true);
    Frame();
    EXPECT_TRUE(operation->isDone());
    EXPECT_FALSE(operation->failed());
    EXPECT_FLOAT_EQ(operation->progress(), 1.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(changedTo, "Game");
    EXPECT_EQ(scenes.activeScene()->name(), "Game");
    // The new scene comes to life before the old one goes.
    const std::vector<std::string> expected = {"Loading active", "Game step 0", "Game step 1", "Game step 2",
                                               "Game active", "Loading gone"};
    EXPECT_EQ(journal, expected);

    // One more frame after completion shows that the event is not raised again.
    Frame();
    EXPECT_EQ(completions, 1);
}

TEST_F(SceneManagerFixture, FrameBudgetRunsSeveralStepsAFrame) {
    Add("Game", {1.0f, 1.0f, 1.0f, 1.0f});
    // Without a budget each frame runs one step, as the test above shows. With it, the four steps
    // share the first frame and progress reaches 0.9 at once.
    scenes.SetFrameBudget(10.0);  // ample: everything in one frame
    auto operation = scenes.LoadSceneAsync(0);
    Frame();
    EXPECT_FLOAT_EQ(operation->progress(), 0.9f);
    EXPECT_FALSE(operation->isDone());  // the activation has a frame of its own
    Frame();
    EXPECT_TRUE(operation->isDone());
    EXPECT_EQ(scenes.activeScene()->name(), "Game");
}

TEST_F(SceneManagerFixture, FailuresDropTheNewSceneAndKeepTheOld) {
    Add("Loading", {});
    const int badStep = Add("BadStep", {1.0f, 1.0f}, /*failingStep=*/1);
    const int badActivation = Add("BadActivation", {1.0f}, -1, /*failActivation=*/true);
    scenes.LoadScene(0);

    for (const int index : {badStep, badActivation}) {
        SCOPED_TRACE(index);
        auto operation = scenes.LoadSceneAsync(index);
        int completions = 0;
        operation->completed().Subscribe([&](AsyncOperation& op) {
            ++completions;
            EXPECT_TRUE(op.failed());
        });
        // Both loads need two frames: step 0 and the failing step 1, or the one step and the
        // failing activation. The two spare frames would reveal a second completion event.
        for (int i = 0; i < 4; ++i) {
            Frame();
        }
        EXPECT_TRUE(operation->isDone());
        // An ASSERT, because the next line rethrows the stored exception and needs one to be
        // there.
        ASSERT_TRUE(operation->failed());
        EXPECT_THROW(std::rethrow_exception(operation->failure()), std::runtime_error);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(scenes.activeScene()->name(), "Loading");
    }
    // The failed scene's destructor made the last entry. Its activation threw before writing
    // "active", and the old scene has not been destroyed since.
    EXPECT_EQ(journal.back(), "BadActivation gone");
    // The synchronous load rethrows and keeps the active scene too.
    EXPECT_THROW(scenes.LoadScene(badStep), std::runtime_error);
    EXPECT_EQ(scenes.activeScene()->name(), "Loading");
}

TEST_F(SceneManagerFixture, RejectsUnknownIndexAndASecondLoad) {
    Add("A", {1.0f});
    Add("B", {1.0f});
    // Two scenes give the valid indices 0 and 1, so 2 is the first one past the end.
    EXPECT_THROW(scenes.LoadSceneAsync(2), std::out_of_range);
    EXPECT_THROW(scenes.LoadSceneAsync(-1), std::out_of_range);
    auto first = scenes.LoadSceneAsync(0);
    // While the first load is pending, both a background and a synchronous load are refused. The
    // refusals must not disturb the first, which finishes in the two frames below: one for its
    // step and one for its activation.
    EXPECT_THROW(scenes.LoadSceneAsync(1), std::logic_error);
    EXPECT_THROW(scenes.LoadScene(1), std::logic_error);
    Frame();
    Frame();
    EXPECT_TRUE(first->isDone());
    EXPECT_EQ(scenes.activeScene()->name(), "A");
}

namespace {
// A scene whose first step decides what else to load (as the game's configs list its paintings).
class GrowingScene final : public LoadableScene {
public:
    explicit GrowingScene(std::vector<std::string>& journal) : _journal(journal) {}
    const std::string& name() const override { return _name; }
    void PlanLoading(SceneLoadPlan& plan) override {
        // The step keeps a reference to the plan and adds to it while the plan is being run, so
        // the plan has to live until its steps are done. The new steps raise the total weight from
        // 1 to 10.
        plan.Add("list", 1.0f, [this, &plan] {
            for (int i = 0; i < 3; ++i) {
                plan.Add("item", 3.0f, [this, i] { _journal.push_back("item " + std::to_string(i)); });
            }
        });
    }
    void Activate() override { _journal.push_back("active"); }

private:
    std::string _name = "Growing";
    std::vector<std::string>& _journal;
};
}  // namespace

TEST_F(SceneManagerFixture, StepsThatAddStepsRunThemAndTheProgressNeverGoesBack) {
    scenes.AddToBuild([this] { return std::make_unique<GrowingScene>(journal); });
    auto operation = scenes.LoadSceneAsync(0);
    float last = 0.0f;
    // Five frames: the listing step, three items and the activation. After the first, the finished
    // weight is 1 of 1 by the old total but 1 of 10 by the new one; reporting the first and then
    // the second would make progress fall.
    for (int i = 0; i < 5; ++i) {
        Frame();
        EXPECT_GE(operation->progress(), last) << "frame " << i;
        last = operation->progress();
    }
    EXPECT_TRUE(operation->isDone());
    EXPECT_EQ(journal, (std::vector<std::string>{"item 0", "item 1", "item 2", "active"}));
}

namespace {

// What a scene's task sees of the scene's service when its clean-up runs.
struct ServiceWatch {
    // Set by the scene's load step and cleared by its destructor. Scene and tasks hold the watch
    // by shared_ptr, so it can still be read after both are gone.
    bool serviceAlive = false;
    std::vector<bool> cleanUps;  // one per task clean-up: was the service still there?
};

// Records, when destroyed, whether the service was still there.
struct CleanUp {
    std::shared_ptr<ServiceWatch> watch;
    ~CleanUp() { watch->cleanUps.push_back(watch->serviceAlive); }
};

// The condition never comes true, so the coroutine ends only by being destroyed, and that is when
// cleanUp records. The watch is taken by value to give the coroutine its own share of it.
Task<> Suspended(std::shared_ptr<ServiceWatch> watch) {
    const CleanUp cleanUp{watch};
    co_await WaitUntil([] { return false; });
}

// Waits a frame, then starts a second task from its resumed body: that one is the scene's too.
Task<> StartsAnotherLater(std::shared_ptr<ServiceWatch> watch) {
    const CleanUp cleanUp{watch};
    co_await NextFrame();
    // Runs after Activate has returned, so the manager must still count a task as the scene's when
    // one of the scene's tasks starts it later.
    Suspended(watch).Forget();
    co_await WaitUntil([] { return false; });
}

// A scene with a service (gone with the scene) and tasks started by its activation, whose clean-ups
// touch the service; its activation may fail after starting them.
class ServiceScene final : public LoadableScene {
public:
    ServiceScene(std::shared_ptr<ServiceWatch> watch, bool failActivation)
        : _watch(std::move(watch)), _failActivation(failActivation) {}
    // A task destroyed after this point would record false, which is how the test detects the
    // wrong order.
    ~ServiceScene() override { _watch->serviceAlive = false; }
    const std::string& name() const override { return _name; }
    void PlanLoading(SceneLoadPlan& plan) override {
        plan.Add("service", 1.0f, [this] { _watch->serviceAlive = true; });
    }
    void Activate() override {
        // Started before the possible throw, so a failed activation leaves a live task that has to
        // be cleaned up with the scene.
        StartsAnotherLater(_watch).Forget();
        if (_failActivation) {
            throw std::runtime_error("activation failed after starting its tasks");
        }
    }

private:
    std::string _name = "Services";
    std::shared_ptr<ServiceWatch> _watch;
    bool _failActivation;
};

enum class Teardown { FailedBackgroundLoad, FailedLoad, SwitchedAway, Unloaded };
struct TeardownCase {
    const char* name;
    Teardown teardown;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of its raw bytes.
void PrintTo(const TeardownCase& c, std::ostream* os) { *os << c.name; }

class SceneTasksTest : public SceneManagerFixture, public ::testing::WithParamInterface<TeardownCase> {};

}  // namespace

// However a scene goes, the tasks it started (and those they started) are destroyed before the scene, so
// their clean-ups find its services; a task started outside any scene is not the scene's to destroy.
TEST_P(SceneTasksTest, TheSceneTasksGoBeforeTheScene) {
    const Teardown teardown = GetParam().teardown;
    auto watch = std::make_shared<ServiceWatch>();
    Add("Loading", {});
    const bool fails = teardown == Teardown::FailedBackgroundLoad || teardown == Teardown::FailedLoad;
    const int index = scenes.AddToBuild([watch, fails] { return std::make_unique<ServiceScene>(watch, fails); });
    scenes.LoadScene(0);
    auto bystanderWatch = std::make_shared<ServiceWatch>();
    // Started after the first scene's activation has finished, with a watch of its own, so that
    // any clean-up of this task shows up separately.
    Suspended(bystanderWatch).Forget();

    switch (teardown) {
        case Teardown::FailedBackgroundLoad: {
            auto operation = scenes.LoadSceneAsync(index);
            // The first frame runs the service step and the second the activation that throws; the
            // third is spare.
            for (int i = 0; i < 3; ++i) {
                Frame();
            }
            ASSERT_TRUE(operation->failed());
            break;
        }
        case Teardown::FailedLoad: EXPECT_THROW(scenes.LoadScene(index), std::runtime_error); break;
        case Teardown::SwitchedAway:
        case Teardown::Unloaded:
            scenes.LoadScene(index);
            // The first task resumes from NextFrame within these frames and starts the second,
            // which brings the count to two.
            Frame();
            Frame();
            ASSERT_EQ(scenes.ActiveSceneTaskCount(), 2u) << "the task started by a resumed one is the scene's";
            if (teardown == Teardown::SwitchedAway) {
                scenes.LoadScene(0);
            } else {
                scenes.UnloadAll();
            }
            break;
    }
    // A failed activation drops the scene before its task resumes, so the second task never starts
    // and one clean-up is expected. In the other cases both tasks exist. Each entry must be true,
    // meaning the service was still there.
    const size_t started = fails ? 1u : 2u;
    EXPECT_EQ(watch->cleanUps, std::vector<bool>(started, true));
    EXPECT_TRUE(bystanderWatch->cleanUps.empty());
    // Counts the tasks left in the loop after the teardown. More than one would mean that a
    // scene's task survived.
    EXPECT_EQ(loop.Tasks().DetachedCount(), 1u) << "the bystander";
}

// The last argument names each test after its case. GoogleTest needs these names to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Teardowns, SceneTasksTest,
                         ::testing::Values(TeardownCase{"FailedBackgroundLoad", Teardown::FailedBackgroundLoad},
                                           TeardownCase{"FailedLoad", Teardown::FailedLoad},
                                           TeardownCase{"SwitchedAway", Teardown::SwitchedAway},
                                           TeardownCase{"Unloaded", Teardown::Unloaded}),
                         [](const auto& info) { return std::string(info.param.name); });
