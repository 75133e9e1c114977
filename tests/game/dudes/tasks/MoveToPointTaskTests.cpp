/*
 * Checks the walk task through the agent's state and the begin and end counts of the run
 * animators. A walk sets up the agent and starts the animators inside Execute, then tests the
 * remaining distance once a frame, so even a walk of no length takes one step. Whether it arrives
 * or is cancelled, a begun run is ended exactly once, and a dude off the nav mesh never begins
 * one.
 */
#include <gtest/gtest.h>

#include "TaskRig.h"

using namespace TasksTest;

namespace {

TEST(MoveToPointTaskTest, WalksWithTheConfiguredAgentUntilWithinDistanceToStopThenEndsTheRunAnimators) {
    TaskRig rig(R"({"dudeSpeed": 4.0, "distanceToStop": 0.5})");
    rig.agent->SetIsStopped(true);  // as the previous task's clean-up leaves it
    const glm::vec3 point{3.0f, 0.0f, -2.0f};
    auto task = rig.factory.GetMoveTask(*rig.dude, point, 7);
    Outcome outcome;
    Engine::Task<> observer = Observe(task->Execute({}), &outcome);

    EXPECT_EQ(rig.agent->speed, 4.0f);
    EXPECT_FALSE(rig.agent->isStopped());
    EXPECT_NEAR(glm::distance(rig.agent->destination(), point), 0.0f, 1e-5f);
    EXPECT_EQ(rig.agent->avoidancePriority, 7);
    EXPECT_TRUE(rig.animator->GetTrigger("run"));
    EXPECT_EQ(rig.run->begins, 1);
    EXPECT_EQ(rig.run->ends, 0);

    // Each frame's check sees where the agent stood at the end of the previous frame.
    for (int frame = 0; frame < 600 && outcome == Outcome::Running; ++frame) {
        const float remaining = rig.agent->remainingDistance();
        rig.world.Step();
        // Together the two branches pin the ending to one frame: 0.52 left before a step must keep
        // the task running, and 0.48 must end it in that step.
        if (outcome == Outcome::Running) {
            ASSERT_GT(remaining, 0.5f) << "still walking although it had arrived";
        } else {
            EXPECT_LE(remaining, 0.5f);
        }
    }
    EXPECT_EQ(outcome, Outcome::Completed);
    EXPECT_EQ(rig.run->ends, 1);
    // Stopping the agent is left to the dude.
    EXPECT_FALSE(rig.agent->isStopped());
}

// The point is 0.05 away, inside the 0.1 stop distance, yet the run animators still get their
// matching begin and end.
TEST(MoveToPointTaskTest, ADudeAlreadyThereEndsAfterExactlyOneFrame) {
    TaskRig rig(R"({"distanceToStop": 0.1})");
    auto task = rig.factory.GetMoveTask(*rig.dude, {0.05f, 0.0f, 0.0f}, 50);
    Outcome outcome;
    Engine::Task<> observer = Observe(task->Execute({}), &outcome);
    EXPECT_EQ(outcome, Outcome::Running);
    rig.world.Step();
    EXPECT_EQ(outcome, Outcome::Completed);
    EXPECT_EQ(rig.run->begins, 1);
    EXPECT_EQ(rig.run->ends, 1);
}

TEST(MoveToPointTaskTest, OffTheNavMeshItEndsAtOnceWithoutMovingOrAnimating) {
    TaskRig rig(R"({"dudeSpeed": 4.0})");
    // Far outside the rig's 40 by 40 ground.
    rig.Root().SetPosition({100.0f, 0.0f, 0.0f});
    const float speed = rig.agent->speed;
    auto task = rig.factory.GetMoveTask(*rig.dude, {1.0f, 0.0f, 0.0f}, 7);
    Outcome outcome;
    Engine::Task<> observer = Observe(task->Execute({}), &outcome);
    // Being off the mesh counts as a normal end, not as a failure or a cancellation.
    EXPECT_EQ(outcome, Outcome::Completed);
    EXPECT_EQ(rig.agent->speed, speed);
    EXPECT_FALSE(rig.agent->hasPath());
    EXPECT_FALSE(rig.animator->GetTrigger("run"));
    EXPECT_EQ(rig.run->begins, 0);
}

TEST(MoveToPointTaskTest, ACancelledWalkStillEndsItsRunAnimators) {
    TaskRig rig;
    // Ten units at the default speed of 2 take about five seconds, so the cancellation after 10
    // frames lands in mid-walk.
    auto task = rig.factory.GetMoveTask(*rig.dude, {10.0f, 0.0f, 0.0f}, 50);
    Engine::CancellationTokenSource cts;
    Outcome outcome;
    Engine::Task<> observer = Observe(task->Execute(cts.Token()), &outcome);
    rig.world.Step(10);
    cts.Cancel();
    EXPECT_EQ(rig.run->ends, 0);  // seen at the next check, not at once
    rig.world.Step();
    EXPECT_EQ(outcome, Outcome::Cancelled);
    EXPECT_EQ(rig.run->ends, 1);
}

}  // namespace
