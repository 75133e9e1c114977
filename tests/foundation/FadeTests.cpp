/*
 * Drives fades on a Graphic by stepping a test world frame by frame and reading the alpha between
 * steps. Each test starts a coroutine that awaits the fade, and its task stays alive while the
 * world advances. The numbers rest on 60 steps making one second.
 */
#include <gtest/gtest.h>

#include "engine/core/Awaitables.h"
#include "engine/ui/Graphic.h"
#include "foundation/Utils.h"
#include "support/TestWorld.h"

using namespace Engine;

namespace {
struct FadeTest : ::testing::Test {
    TestWorld world;
    Graphic& graphic = world.scene.CreateGameObject("image").AddComponent<Graphic>();
};
}  // namespace

TEST_F(FadeTest, FadeInStartsFromZeroAndEndsWithTheTweenAtTheEndAlpha) {
    graphic.SetColor({0.1f, 0.2f, 0.3f, 0.9f});
    int64_t endedAt = -1;
    // The coroutine reaches its captures through the closure object, so the lambda is named and
    // must outlive the task.
    auto body = [&]() -> Task<> {
        co_await Tools::Utils::FadeIn(graphic, 0.8f, 0.5f, Ease::Linear);
        endedAt = Time::frameCount();
    };
    auto task = body();
    EXPECT_EQ(graphic.color().a, 0.0f);  // at once, before any frame
    // 15 steps are half of the 0.5 second fade, so alpha is half of 0.8, which is 0.4.
    world.Step(15);
    EXPECT_NEAR(graphic.color().a, 0.4f, 1e-4f);
    world.Step(15);
    EXPECT_EQ(endedAt, 30);
    EXPECT_EQ(graphic.color(), Color(0.1f, 0.2f, 0.3f, 0.8f));
}

TEST_F(FadeTest, CancellingKillsTheFadeWhereItStandsAndThrows) {
    graphic.SetColor({1, 1, 1, 1});
    CancellationTokenSource cts;
    bool cancelled = false;
    auto body = [&]() -> Task<> {
        try {
            co_await Tools::Utils::FadeOut(graphic, 1.0f, Ease::Linear, cts.Token());
        } catch (const OperationCanceledException&) {
            cancelled = true;
        }
    };
    auto task = body();
    world.Step(30);
    cts.Cancel();
    world.Step(1);
    EXPECT_TRUE(cancelled);
    const float stoodAt = graphic.color().a;
    // The tolerance covers one extra frame of a one second fade, about 0.017.
    EXPECT_NEAR(stoodAt, 0.5f, 0.02f);
    world.Step(60);
    EXPECT_EQ(graphic.color().a, stoodAt);
}

TEST_F(FadeTest, CurveEasingShapesTheFade) {
    graphic.SetColor({1, 1, 1, 1});
    // Holds at full alpha for most of the time, then drops.
    AnimationCurve late(std::vector<Keyframe>{{0.0f, 0.0f, 0.0f, 0.0f}, {0.8f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}});
    auto body = [&]() -> Task<> { co_await Tools::Utils::FadeOut(graphic, 1.0f, late); };
    auto task = body();
    // 45 of 60 steps is 0.75 of the way, still before the key at 0.8, so the curve gives 0 and
    // alpha stays at 1.
    world.Step(45);
    EXPECT_NEAR(graphic.color().a, 1.0f, 1e-4f);
    world.Step(15);
    EXPECT_EQ(graphic.color().a, 0.0f);
    EXPECT_TRUE(task.IsCompleted());
}
