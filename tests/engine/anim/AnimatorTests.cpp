#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "AnimatorFixture.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/scene/GameObject.h"

using namespace Engine;

namespace {

class AnimatorTest : public ::testing::Test {
protected:
    std::unique_ptr<AnimatorController> controller =
        AnimatorController::FromJson(nlohmann::json::parse(TestControllerJson), "Test.json");
    AnimatorWorld world;
    Rig rig = MakeRig(world.scene);
    Animator& animator = *rig.animator;

    void SetUp() override { animator.controller = controller.get(); }

    // How far ArmR stands from its rest along x: the state's number in the test controller.
    float ArmX() { return rig["Model/ArmR"].localPosition().x - rig.rest["Model/ArmR"].position.x; }

    void ExpectAtRest(Rig& r) {
        for (const auto& [path, rest] : r.rest) {
            SCOPED_TRACE(path);
            EXPECT_EQ(r[path].localPosition(), rest.position);
            EXPECT_EQ(r[path].localScale(), rest.scale);
            EXPECT_LT(AngleBetween(r[path].localRotation(), rest.rotation), 1e-3f);
        }
    }
};

}  // namespace

TEST_F(AnimatorTest, TriggersPickStatesAndCompletedReturnsToIdleFromEach) {
    struct Case {
        const char* trigger;
        int danceIndex;
        const char* state;
        float armX;
    };
    const Case cases[] = {
        {"run", 0, "Run", 1.0f},     {"dance", 0, "Dance0", 2.0f}, {"dance", 1, "Dance1", 3.0f},
        {"wave", 1, "Wave", 4.0f},   {"hop", 0, "Hop", 5.0f},
    };
    world.Step();
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        animator.SetInteger("danceIndex", c.danceIndex);
        animator.SetTrigger(c.trigger);
        world.Step();
        EXPECT_EQ(animator.CurrentStateName(), c.state);
        EXPECT_FALSE(animator.GetTrigger(c.trigger));  // used up by the transition
        world.Step(15);                                // past the longest fade, before Hop's end
        EXPECT_EQ(animator.CurrentStateName(), c.state);
        EXPECT_NEAR(ArmX(), c.armX, 1e-5f);
        // A spent trigger does not restart the state each frame.
        EXPECT_NEAR(animator.StateTime(), 15.0f / 60.0f, 1e-4f);

        animator.SetTrigger("completed");
        world.Step();
        EXPECT_EQ(animator.CurrentStateName(), "Idle");
        EXPECT_NEAR(ArmX(), 0.0f, 1e-5f);
        EXPECT_FALSE(animator.GetTrigger("completed"));
    }
}

TEST_F(AnimatorTest, ATriggerThatNoTransitionTakesStaysSet) {
    // Ids from StringToHash, the way callers keep them in statics.
    const int dance = Animator::StringToHash("dance");
    const int danceIndex = Animator::StringToHash("danceIndex");
    world.Step();
    animator.SetInteger(danceIndex, 2);
    animator.SetTrigger(dance);
    world.Step(3);
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
    EXPECT_TRUE(animator.GetTrigger(dance));
    EXPECT_EQ(animator.GetInteger("danceIndex"), 2);

    animator.SetInteger(danceIndex, 1);
    world.Step();
    EXPECT_EQ(animator.CurrentStateName(), "Dance1");
    EXPECT_FALSE(animator.GetTrigger("dance"));
}

TEST_F(AnimatorTest, ATriggerResetBeforeTheUpdateCausesNoTransition) {
    animator.SetTrigger("run");
    world.Step(15);
    ASSERT_EQ(animator.CurrentStateName(), "Run");

    // A task ends ("completed") and the next one starts in the same frame: it resets "completed" first.
    animator.SetTrigger("completed");
    animator.ResetTrigger("completed");
    animator.SetTrigger("dance");
    world.Step();
    EXPECT_EQ(animator.CurrentStateName(), "Dance0");
    world.Step(5);
    EXPECT_EQ(animator.CurrentStateName(), "Dance0");

    // No task follows: "completed" stays set and takes the dude back to Idle.
    animator.SetTrigger("completed");
    world.Step();
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
}

TEST_F(AnimatorTest, ExitTimeLeavesAStateThatDoesNotLoop) {
    world.Step();
    animator.SetTrigger("hop");
    world.Step();
    ASSERT_EQ(animator.CurrentStateName(), "Hop");
    world.Step(28);  // 28/60 s of its 0.5 s
    EXPECT_EQ(animator.CurrentStateName(), "Hop");
    EXPECT_NEAR(ArmX(), 5.0f, 1e-5f);
    world.Step(3);
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
    EXPECT_NEAR(ArmX(), 0.0f, 1e-5f);
}

TEST_F(AnimatorTest, CrossFadeMidpointLiesBetweenThePosesAndAnInterruptionFadesOnFromThere) {
    Transform& arm = rig["Model/ArmR"];
    Transform& body = rig["Model/Body"];
    const Rig::Rest armRest = rig.rest["Model/ArmR"];
    animator.Update(0.1f);
    ASSERT_EQ(animator.CurrentStateName(), "Idle");

    animator.SetTrigger("run");  // 0.2 s fade to ArmR x 1, z rotation 90, Body scale y x2
    animator.Update(0.1f);
    EXPECT_EQ(animator.CurrentStateName(), "Run");
    EXPECT_TRUE(animator.IsInTransition());
    EXPECT_NEAR(ArmX(), 0.0f, 1e-5f);

    animator.Update(0.1f);
    EXPECT_NEAR(ArmX(), 0.5f, 1e-5f);
    EXPECT_LT(AngleBetween(arm.localRotation(), armRest.rotation * Transform::FromEuler({0, 0, 45})), 0.01f);
    EXPECT_NEAR(body.localScale().y, 2.0f * 1.5f, 1e-5f);
    EXPECT_NEAR(body.localScale().x, 1.0f, 1e-6f);

    // Wave interrupts the fade: it starts from the half-way pose, not from Idle or Run.
    animator.SetTrigger("wave");
    animator.Update(0.0f);
    EXPECT_EQ(animator.CurrentStateName(), "Wave");
    EXPECT_NEAR(ArmX(), 0.5f, 1e-5f);
    animator.Update(0.1f);
    EXPECT_NEAR(ArmX(), 0.5f + 0.5f * (4.0f - 0.5f), 1e-5f);
    EXPECT_LT(AngleBetween(arm.localRotation(), armRest.rotation * Transform::FromEuler({0, 0, 22.5f})), 0.01f);
    animator.Update(0.1f);
    EXPECT_FALSE(animator.IsInTransition());
    EXPECT_NEAR(ArmX(), 4.0f, 1e-5f);
    EXPECT_LT(AngleBetween(arm.localRotation(), armRest.rotation), 0.01f);

    // Interrupted twice in a row (a walk that ends at once, then the next): each fade goes on from where
    // the parts stand, the second one too.
    animator.SetTrigger("run");
    animator.Update(0.0f);
    animator.Update(0.1f);
    ASSERT_NEAR(ArmX(), 2.5f, 1e-5f);
    animator.SetTrigger("wave");
    animator.Update(0.0f);
    animator.Update(0.1f);
    ASSERT_NEAR(ArmX(), 3.25f, 1e-5f);
    animator.SetTrigger("run");
    animator.Update(0.0f);
    EXPECT_NEAR(ArmX(), 3.25f, 1e-5f);
    animator.Update(0.1f);
    EXPECT_NEAR(ArmX(), 3.25f + 0.5f * (1.0f - 3.25f), 1e-5f);
}

TEST_F(AnimatorTest, DisablingRestoresTheRestPoseAndEnablingStartsAfresh) {
    animator.SetTrigger("run");
    world.Step(20);
    ASSERT_NEAR(ArmX(), 1.0f, 1e-5f);

    // What no state animates is left to others: a task tilting the model, a scale set on the arm.
    rig["Model/Body"].SetLocalEulerAngles({-20.0f, 0.0f, 0.0f});
    rig["Model/ArmR"].SetLocalScale({3.0f, 3.0f, 3.0f});
    world.Step();
    EXPECT_LT(AngleBetween(rig["Model/Body"].localRotation(), Transform::FromEuler({-20.0f, 0.0f, 0.0f})), 1e-3f);
    EXPECT_EQ(rig["Model/ArmR"].localScale(), glm::vec3(3.0f));
    rig["Model/Body"].SetLocalRotation(rig.rest["Model/Body"].rotation);
    rig["Model/ArmR"].SetLocalScale(rig.rest["Model/ArmR"].scale);

    animator.SetTrigger("wave");
    animator.SetEnabled(false);
    ExpectAtRest(rig);
    world.Step(5);
    ExpectAtRest(rig);

    // Parameters and state start over, like a fresh animator (a pooled dude's next life).
    animator.SetEnabled(true);
    world.Step(20);
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
    EXPECT_NEAR(ArmX(), 0.0f, 1e-5f);

    animator.SetTrigger("run");
    world.Step(20);
    rig.root->SetActive(false);
    ExpectAtRest(rig);
}

TEST_F(AnimatorTest, MissingAndDestroyedPartsAreSkipped) {
    Rig sparse = MakeRig(world.scene, {"Body", "Head"});
    sparse.animator->controller = controller.get();
    sparse.animator->SetTrigger("run");
    world.Step(20);
    EXPECT_EQ(sparse.animator->CurrentStateName(), "Run");
    EXPECT_NEAR(sparse["Model/Body"].localScale().y, 2.0f * 2.0f, 1e-5f);

    GameObject::Destroy(sparse["Model/Body"].gameObject());
    world.Step(3);
    sparse.animator->SetTrigger("completed");
    world.Step(3);
    EXPECT_EQ(sparse.animator->CurrentStateName(), "Idle");
    sparse.animator->SetEnabled(false);  // puts back what is left, and only that
    EXPECT_EQ(sparse["Model/Head"].localPosition(), sparse.rest["Model/Head"].position);
}

TEST_F(AnimatorTest, UpdateAllStepsOnlyLiveAnimators) {
    Rig other = MakeRig(world.scene);
    other.animator->controller = controller.get();
    other.animator->SetEnabled(false);
    Rig bare = MakeRig(world.scene);  // no controller: nothing to play
    animator.SetTrigger("run");
    other.animator->SetTrigger("run");
    bare.animator->SetTrigger("run");
    world.Step(20);
    EXPECT_NEAR(ArmX(), 1.0f, 1e-5f);
    EXPECT_EQ(other.animator->CurrentStateName(), "");
    ExpectAtRest(other);
    ExpectAtRest(bare);
}
