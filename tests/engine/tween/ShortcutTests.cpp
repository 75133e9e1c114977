#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/tween/TweenShortcuts.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Graphic.h"
#include "support/TestWorld.h"

using namespace Engine;

namespace {
bool Near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) { return glm::all(glm::epsilonEqual(a, b, eps)); }
}  // namespace

TEST(TweenShortcutTest, MovesAdvanceInTheTweenPhaseWithScaledTime) {
    TestWorld world;
    Transform& t = world.scene.CreateGameObject("mover").transform();
    DOMove(t, {6, 0, 0}, 1.0f).SetEase(Ease::Linear);
    world.Step(30);
    EXPECT_TRUE(Near(t.position(), {3, 0, 0}));
    Time::SetTimeScale(0.5f);
    world.Step(30);  // a quarter second more of game time
    EXPECT_TRUE(Near(t.position(), {4.5f, 0, 0}));
    Time::SetTimeScale(1.0f);
    world.Step(15);
    EXPECT_TRUE(Near(t.position(), {6, 0, 0}));
}

TEST(TweenShortcutTest, DestroyingTheTargetKillsItsTweensSilently) {
    TestWorld world;
    GameObject& go = world.scene.CreateGameObject("doomed");
    bool completed = false;
    Tween move = DOLocalMove(go.transform(), {1, 2, 3}, 1.0f).OnComplete([&] { completed = true; });
    Tween scale = DOScale(go.transform(), 2.0f, 1.0f);
    world.Step(10);
    GameObject::Destroy(go);
    world.Step(1);  // the object is gone at the end of this frame
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(scale.IsActive());
    world.Step(120);  // nothing writes into freed memory (ASan would say)
    EXPECT_FALSE(completed);
}

TEST(TweenShortcutTest, LocalAxisAddTurnsWholeTurnsAndCombines) {
    TestWorld world;
    Transform& t = world.scene.CreateGameObject("spinner").transform();
    DOLocalRotate(t, {0, 360, 0}, 1.0f, RotateMode::LocalAxisAdd).SetEase(Ease::Linear);
    world.Step(30);
    EXPECT_TRUE(Near(t.forward(), {0, 0, -1}));  // half a turn
    world.Step(30);
    EXPECT_TRUE(Near(t.forward(), {0, 0, 1}));
    // Two additive tweens on one object add up; Fast goes to the orientation the short way.
    DOLocalRotate(t, {0, 45, 0}, 0.5f, RotateMode::LocalAxisAdd);
    DOLocalRotate(t, {0, 45, 0}, 0.5f, RotateMode::LocalAxisAdd);
    world.Step(31);
    EXPECT_TRUE(Near(t.forward(), {1, 0, 0}));
    DOLocalRotate(t, {0, 350, 0}, 1.0f).SetEase(Ease::Linear);
    world.Step(30);
    // From 90° to 350° the short way is through 40° (-50° of turn), not through 220°.
    EXPECT_NEAR(t.localEulerAngles().y, 40.0f, 0.5f);
}

TEST(TweenShortcutTest, FadeTouchesOnlyAlphaAndColourTweensAll) {
    TestWorld world;
    Graphic& g = world.scene.CreateGameObject("image").AddComponent<Graphic>();
    g.SetColor({0.2f, 0.4f, 0.6f, 1.0f});
    DOFade(g, 0.0f, 0.5f);
    world.Step(30);
    EXPECT_EQ(g.color(), Color(0.2f, 0.4f, 0.6f, 0.0f));
    DOColor(g, {1, 0, 0, 1}, 0.5f).SetEase(Ease::Linear);
    world.Step(15);
    EXPECT_NEAR(g.color().r, 0.6f, 1e-4f);
    EXPECT_NEAR(g.color().a, 0.5f, 1e-4f);
}
