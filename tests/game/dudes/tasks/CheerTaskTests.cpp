// The cheer over a finished painting: the dude stands still and cheers facing the player for its cheer
// time, then runs (faster than it walks) to the point beside the picture and stops there.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "TaskRig.h"
#include "engine/core/Random.h"

using namespace TasksTest;

namespace {

TEST(CheerTaskTest, StandsAndCheersForItsTimeThenRunsFasterThanItWalksToThePointAsideAndEndsThere) {
    TaskRig rig(R"({"dudeSpeed": 2.0, "distanceToStop": 0.1})");
    Engine::Random::InitState(3);
    rig.dude->cheer = {.time = 0.5f, .maxDelay = 0.0f, .speedFactor = 2.5f, .aside = 1.0f};
    rig.Root().SetPosition({1.0f, 0.0f, 2.0f});
    rig.Root().SetRotation(Engine::Transform::FromEuler({0.0f, 90.0f, 0.0f}));
    // Walking when the painting is finished: the cheer stops it where it is.
    rig.agent->SetIsStopped(false);
    rig.agent->SetDestination({-5.0f, 0.0f, 2.0f});
    const glm::vec3 aside{6.5f, 0.0f, 2.0f};
    auto task = rig.factory.GetCheerTask(*rig.dude, aside, 4);
    Outcome outcome;
    Engine::Task<> observer = Observe(task->Execute({}), &outcome);

    EXPECT_TRUE(rig.agent->isStopped());
    rig.world.Step(2);
    EXPECT_TRUE(rig.animator->GetTrigger("cheer"));
    rig.world.Step(20);  // the cheer, with its turn to the player, is done well before the run
    EXPECT_NEAR(glm::distance(rig.Root().position(), glm::vec3(1.0f, 0.0f, 2.0f)), 0.0f, 0.05f)
        << "the dude walked on during its cheer";
    EXPECT_LT(rig.Root().forward().z, -0.95f) << "it cheers facing the player";
    EXPECT_FALSE(rig.animator->GetTrigger("run"));

    rig.world.Step(12);  // past the 0.5 s cheer
    EXPECT_TRUE(rig.animator->GetTrigger("run"));
    EXPECT_FALSE(rig.agent->isStopped());
    EXPECT_FLOAT_EQ(rig.agent->speed, 5.0f);
    EXPECT_EQ(rig.agent->avoidancePriority, 4);
    rig.StepUntilDone(outcome);
    EXPECT_EQ(outcome, Outcome::Completed);
    EXPECT_LE(glm::distance(rig.Root().position(), aside), 0.2f);
    EXPECT_EQ(rig.run->begins, 1);
    EXPECT_EQ(rig.run->ends, 1);
}

}  // namespace
