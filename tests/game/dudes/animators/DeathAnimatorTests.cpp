#include <gtest/gtest.h>

#include "engine/core/Cancellation.h"
#include "engine/math/AnimationCurve.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFactory.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "game/dudes/animators/DeathAnimator.h"
#include "support/TestWorld.h"

using CoreMechanic::Dudes::Animators::DeathAnimator;

namespace {

constexpr float StartScale = 2.0f;

struct DeathAnimatorTest : ::testing::Test {
    TestWorld world;
    Engine::Mesh mesh = Engine::MeshFactory::Box(glm::vec3(1.0f));
    Engine::GameObject& dude = world.scene.CreateGameObject("Dude");
    Engine::MeshRenderer* body = nullptr;
    DeathAnimator* death = nullptr;

    DeathAnimatorTest() {
        Engine::MeshFactory::AddSquashBlendShape(mesh, "Squash", 0.5f);
        Engine::GameObject& bodyObject = world.scene.CreateGameObject("Body", &dude.transform());
        body = &bodyObject.AddComponent<Engine::MeshRenderer>();
        body->SetMesh(&mesh);
        // The scale the animator must come back to is the one it woke up with.
        dude.transform().SetLocalScale(glm::vec3(StartScale));
        death = &dude.AddComponent<DeathAnimator>();
        death->dudeRenderer = body;
        death->animationTime = 1.0f;
        // Far from linear, so that a shrink that ignores the curve shows: 0.2 at half time.
        death->curve = Engine::AnimationCurve({{0.0f, 0.0f, 0.4f, 0.4f}, {0.5f, 0.2f, 1.6f, 1.6f}, {1.0f, 1.0f, 1.6f, 1.6f}});
        world.Step();
    }

    float Weight() const { return body->GetBlendShapeWeight(0); }
    float Scale() const { return dude.transform().localScale().x; }
};

TEST_F(DeathAnimatorTest, ShrinksAlongTheCurveAndSquashesWithTimeThenStopsBelowFullWeight) {
    ASSERT_NEAR(death->curve.Evaluate(0.5f), 0.2f, 1e-5f);
    death->BeginAnimate({});
    EXPECT_TRUE(death->IsPlaying());

    world.Step(30);  // half of the second
    EXPECT_NEAR(Weight(), 50.0f, 0.5f);
    EXPECT_NEAR(Scale(), StartScale * (1.0f - 0.2f), 0.01f);
    EXPECT_TRUE(death->IsPlaying());

    world.Step(31);
    EXPECT_FALSE(death->IsPlaying());
    // The last weight is the one of the last frame before the end.
    EXPECT_GT(Weight(), 95.0f);
    EXPECT_LT(Weight(), 100.0f);
    EXPECT_LT(Scale(), 0.1f);

    death->EndAnimate();
    EXPECT_EQ(Weight(), 0.0f);
    EXPECT_EQ(Scale(), StartScale);
}

TEST_F(DeathAnimatorTest, ZeroLengthEndsBeforeBeginAnimateReturnsAndLeavesTheDudeAlone) {
    death->animationTime = 0.0f;
    death->BeginAnimate({});
    EXPECT_FALSE(death->IsPlaying());
    world.Step(5);
    EXPECT_EQ(Scale(), StartScale);  // the shrink was killed before it could move
    EXPECT_EQ(Weight(), 0.0f);
}

TEST_F(DeathAnimatorTest, EndAnimateAfterAnInterruptedRunRestoresForGood) {
    enum class Interruption { Cancel, EndAnimate };
    for (Interruption interruption : {Interruption::Cancel, Interruption::EndAnimate}) {
        SCOPED_TRACE(interruption == Interruption::Cancel ? "cancelled" : "ended");
        Engine::CancellationTokenSource cts;
        death->BeginAnimate(cts.Token());
        world.Step(20);
        if (interruption == Interruption::Cancel) {
            cts.Cancel();
            world.Step(2);
            const float frozen = Weight();
            EXPECT_GT(frozen, 30.0f);
            // A cancelled run stops where it is and restores nothing.
            EXPECT_TRUE(death->IsPlaying());
            world.Step(2);
            EXPECT_EQ(Weight(), frozen);
            EXPECT_LT(Scale(), StartScale);
        }
        death->EndAnimate();
        EXPECT_FALSE(death->IsPlaying());
        EXPECT_EQ(Weight(), 0.0f);
        EXPECT_EQ(Scale(), StartScale);
        // Nothing left of the run may shrink the dude again.
        world.Step(60);
        EXPECT_EQ(Weight(), 0.0f);
        EXPECT_EQ(Scale(), StartScale);
    }
}

}  // namespace
