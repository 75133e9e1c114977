/*
 * Checks how a chain passes control from task to task: in order, each started when the one before
 * has ended, with a cancellation or an exception ending the whole chain. The order is tested with
 * real move and wave tasks, the rest with small tasks that count their runs or throw.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/core/Awaitables.h"
#include "game/dudes/TaskChain.h"
#include "TaskRig.h"

using CoreMechanic::Dudes::IDudeTask;
using CoreMechanic::Dudes::TaskChain;
using namespace TasksTest;

namespace {

class ThrowingTask : public IDudeTask {
public:
    Engine::Task<> Execute(Engine::CancellationToken ct) override {
        // Waiting a frame first makes the exception surface when the task is resumed, not while
        // the chain is still starting it.
        co_await Engine::NextFrame(ct);
        throw std::runtime_error("broken task");
    }
};

// Counts in the caller's variable, because the chain takes ownership of the task itself. The
// variable has to outlive the chain.
class RecordingTask : public IDudeTask {
public:
    explicit RecordingTask(int& runs) : _runs(runs) {}
    Engine::Task<> Execute(Engine::CancellationToken) override {
        ++_runs;
        // Already complete, so a chain of these tasks finishes inside Execute and needs no world
        // to step it.
        return Engine::CompletedTask();
    }

private:
    int& _runs;
};

TEST(TaskChainTest, AnEmptyChainEndsAtOnce) {
    TaskChain chain({});
    Outcome outcome;
    Engine::Task<> observer = Observe(chain.Execute({}), &outcome);
    EXPECT_EQ(outcome, Outcome::Completed);
}

TEST(TaskChainTest, RunsItsTasksInOrderUnderItsOwnTokenAndStopsAtACancellation) {
    TaskRig rig(R"({"dudeSpeed": 4.0, "animationTime": [1.0, 1.0]})");
    const glm::vec3 first{1.0f, 0.0f, 0.0f};
    const glm::vec3 second{-3.0f, 0.0f, 4.0f};
    std::deque<std::unique_ptr<IDudeTask>> tasks;
    // The two moves differ in point and priority, so a second move that started by mistake would
    // show in the agent's destination and avoidance priority.
    tasks.push_back(rig.factory.GetMoveTask(*rig.dude, first, 10));
    tasks.push_back(rig.factory.GetWaveTask(*rig.dude));
    tasks.push_back(rig.factory.GetMoveTask(*rig.dude, second, 20));
    TaskChain chain(std::move(tasks));

    Engine::CancellationTokenSource cts;
    Outcome outcome;
    Engine::Task<> observer = Observe(chain.Execute(cts.Token()), &outcome);
    EXPECT_EQ(rig.run->begins, 1);

    int frames = 0;
    while (!rig.animator->GetTrigger("wave") && frames++ < 300) {
        rig.world.Step();
    }
    ASSERT_TRUE(rig.animator->GetTrigger("wave")) << "the wave never began";
    EXPECT_EQ(rig.run->ends, 1);  // the first move is over
    rig.world.Step(20);           // well inside the one-second wave
    cts.Cancel();
    rig.world.Step();
    EXPECT_EQ(outcome, Outcome::Cancelled);

    // Two seconds are ample for a wrongly started second move to show itself.
    rig.world.Step(120);
    // The second move never started: no new run, the agent still bound for the first point.
    EXPECT_EQ(rig.run->begins, 1);
    EXPECT_NEAR(rig.agent->destination().x, first.x, 1e-5f);
    EXPECT_NEAR(rig.agent->destination().z, first.z, 1e-5f);
    EXPECT_EQ(rig.agent->avoidancePriority, 10);
}

TEST(TaskChainTest, AFailingTaskEndsTheChainWithItsFailure) {
    TestWorld world;
    int runs = 0;
    std::deque<std::unique_ptr<IDudeTask>> tasks;
    tasks.push_back(std::make_unique<RecordingTask>(runs));
    tasks.push_back(std::make_unique<ThrowingTask>());
    tasks.push_back(std::make_unique<RecordingTask>(runs));
    TaskChain chain(std::move(tasks));
    Outcome outcome;
    Engine::Task<> observer = Observe(chain.Execute({}), &outcome);
    world.Step(3);
    EXPECT_EQ(outcome, Outcome::Failed);
    // Only the first counter ran; the one behind the failing task was never started.
    EXPECT_EQ(runs, 1);
}

TEST(TaskChainTest, KeepsItsTasksAndCanRunThemAgain) {
    int runs = 0;
    std::deque<std::unique_ptr<IDudeTask>> tasks;
    tasks.push_back(std::make_unique<RecordingTask>(runs));
    tasks.push_back(std::make_unique<RecordingTask>(runs));
    TaskChain chain(std::move(tasks));
    Outcome outcome;
    Engine::Task<> once = Observe(chain.Execute({}), &outcome);
    // The first pass is already over here, so the second can reuse the same outcome. Two tasks run
    // twice give the 4 below.
    Engine::Task<> twice = Observe(chain.Execute({}), &outcome);
    EXPECT_EQ(outcome, Outcome::Completed);
    EXPECT_EQ(runs, 4);
}

}  // namespace
