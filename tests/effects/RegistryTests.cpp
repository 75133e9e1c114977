// The registry's pools: copies made on demand or up front, capped, recycled least recently started first,
// returned by the per-frame sweep, forgotten when destroyed by someone else.
#include <gtest/gtest.h>

#include <vector>

#include "EffectsWorld.h"
#include "engine/core/Log.h"
#include "engine/particles/ParticleSystem.h"

namespace EffectsTests {
namespace {

using Corvane::Core::Effects::EffectPlayer;
using nlohmann::json;

class RegistryTest : public EffectsWorld {};

// Follows one effect with a cap of two through its stages: no copies, one, two, and then
// recycling. The order of the copies in the list is what decides which one is taken next.
TEST_F(RegistryTest, NonStaticEffectGrowsToItsCapThenRecyclesTheOldestAtTheNewPlace) {
    WriteScripted("Pop");
    MakeRegistry(json::array({{{"effectName", "Pop"}, {"maxCount", 2}}}));
    manager->Init();
    EXPECT_TRUE(registry->CopiesOf("Pop").empty()) << "not static: nothing is made before the first request";

    ScriptedPlayer* first = Play("Pop", {1, 0, 0});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(registry->CopiesOf("Pop").size(), 1u);
    EXPECT_TRUE(first->gameObject().activeSelf());
    EXPECT_EQ(first->transform().parent(), &registry->transform());
    EXPECT_EQ(first->transform().localPosition(), glm::vec3(1, 0, 0));

    ScriptedPlayer* second = Play("Pop", {2, 0, 0});
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first) << "the first still plays: a second copy is made";
    EXPECT_EQ(registry->CopiesOf("Pop").size(), 2u);

    Engine::GameObject& holder = world.scene.CreateGameObject("holder");
    holder.transform().SetPosition({0, 0, 5});
    // The position is local to the given parent: (3, 0, 0) under a holder at (0, 0, 5). The
    // recycled copy has to change both its parent and its place.
    ScriptedPlayer* third = Play("Pop", {3, 0, 0}, &holder.transform());
    EXPECT_EQ(third, first) << "at the cap the least recently started copy is recycled";
    EXPECT_EQ(first->ended, 1) << "the recycled copy is stopped before it plays again";
    EXPECT_TRUE(first->IsPlaying());
    EXPECT_EQ(first->transform().parent(), &holder.transform());
    EXPECT_EQ(first->transform().localPosition(), glm::vec3(3, 0, 0));
    // Starting a copy moves it to the back, so [first, second] has become [second, first] and the
    // front is always the least recently started. The next request therefore takes `second`.
    EXPECT_EQ(registry->CopiesOf("Pop"), (std::vector<EffectPlayer*>{second, first}));
    EXPECT_EQ(registry->ActiveEffects(), (std::vector<EffectPlayer*>{second, first}));

    EXPECT_EQ(Play("Pop"), second) << "now the second is the least recently started";
    EXPECT_EQ(registry->CopiesOf("Pop").size(), 2u);
}

TEST_F(RegistryTest, StaticEffectStartsWithItsCopiesAndRecyclesTheLeastRecentlyStarted) {
    WriteScripted("Step");
    // The static count of 3 is above the cap of 2 on purpose: the copies made up front are all
    // kept, and the cap only stops further ones from being made.
    MakeRegistry(json::array({{{"effectName", "Step"}, {"isStatic", true}, {"staticCount", 3}, {"maxCount", 2}}}));
    manager->Init();
    const std::vector<EffectPlayer*> copies = registry->CopiesOf("Step");
    ASSERT_EQ(copies.size(), 3u);
    for (EffectPlayer* copy : copies) {
        EXPECT_TRUE(IsReturned(*copy)) << "idle copies wait inactive under the registry";
    }

    ScriptedPlayer* a = Play("Step");
    ScriptedPlayer* b = Play("Step");
    ScriptedPlayer* c = Play("Step");
    EXPECT_EQ((std::vector<EffectPlayer*>{a, b, c}), copies) << "idle copies are taken in list order";

    // An idle copy is preferred to recycling, and it is not stopped first.
    b->Finish();
    // `b` is taken although `a` has been running longer, since idle copies are looked for first.
    // The list goes from [a, b, c] to [a, c, b].
    EXPECT_EQ(Play("Step"), b);
    EXPECT_EQ(b->ended, 0);

    // With no copy idle and three already there, no fourth is made. `a` is at the front, so it is
    // stopped and started again, which gives [c, b, a].
    EXPECT_EQ(Play("Step"), a) << "all three play (above the cap of 2): the least recently started goes";
    EXPECT_EQ(a->ended, 1);
    EXPECT_EQ(registry->CopiesOf("Step"), (std::vector<EffectPlayer*>{c, b, a}));
    EXPECT_EQ(registry->CopiesOf("Step").size(), 3u) << "copies are never made beyond the larger count";
}

TEST_F(RegistryTest, SweepReturnsEveryFinishedCopyInTheSameFrame) {
    WriteScripted("Pop");
    MakeRegistry(json::array({{{"effectName", "Pop"}, {"maxCount", 4}}}));
    Engine::GameObject& holder = world.scene.CreateGameObject("holder");
    ScriptedPlayer* a = Play("Pop", {1, 0, 0}, &holder.transform());
    ScriptedPlayer* b = Play("Pop", {2, 0, 0});
    ScriptedPlayer* c = Play("Pop", {3, 0, 0});
    world.Step();
    EXPECT_EQ(registry->ActiveEffects().size(), 3u) << "nothing has finished yet";

    // The first and the last of three active copies finish together. A sweep that skipped an entry
    // after removing one, or that returned one copy per frame, would fail below.
    a->Finish();
    c->Finish();
    world.Step();
    EXPECT_TRUE(IsReturned(*a)) << "returned under the registry from the parent it played under";
    EXPECT_EQ(a->transform().localPosition(), glm::vec3(1, 0, 0)) << "its local values are kept";
    EXPECT_TRUE(IsReturned(*c));
    // `Finish` raised nothing, so this one count comes from the sweep stopping the copy as it
    // returns it.
    EXPECT_EQ(a->ended, 1);
    EXPECT_EQ(c->ended, 1);
    EXPECT_TRUE(b->gameObject().activeSelf());
    EXPECT_EQ(registry->ActiveEffects(), (std::vector<EffectPlayer*>{b}));

    // `b` is still playing. Stopping everything returns it within the call, with no step needed
    // for a sweep.
    manager->StopAllActiveEffects();
    EXPECT_TRUE(IsReturned(*b));
    EXPECT_TRUE(registry->ActiveEffects().empty());
}

TEST_F(RegistryTest, FinishedCopyNotYetSweptIsTakenBackBeforeItPlaysWithoutAParent) {
    WriteScripted("Pop");
    MakeRegistry(json::array({{{"effectName", "Pop"}, {"maxCount", 2}}}));
    Engine::GameObject& holder = world.scene.CreateGameObject("holder");
    holder.transform().SetPosition({0, 0, 5});
    ScriptedPlayer* copy = Play("Pop", {1, 0, 0}, &holder.transform());
    // No step follows, so the copy is idle but still active, still under `holder` and still in the
    // list of active effects. The next play has to cope with all three.
    copy->Finish();  // the sweep has not seen it yet

    EXPECT_EQ(Play("Pop", {2, 0, 0}), copy) << "the idle copy is reused";
    EXPECT_EQ(copy->ended, 0) << "a copy that is not playing is not stopped";
    EXPECT_EQ(copy->transform().parent(), &registry->transform()) << "not left under the old parent";
    // Under the old parent the same local position would have given (2, 0, 5) in the world.
    EXPECT_EQ(copy->transform().position(), glm::vec3(2, 0, 0));
    EXPECT_TRUE(copy->gameObject().activeSelf());
    EXPECT_EQ(registry->ActiveEffects(), (std::vector<EffectPlayer*>{copy})) << "listed once";
    // The sweep now runs over the reused copy. It must see it as playing and must not return it
    // for having finished earlier.
    world.Step();
    EXPECT_TRUE(copy->IsPlaying());
    EXPECT_EQ(registry->ActiveEffects().size(), 1u);
}

TEST_F(RegistryTest, OneShotParticleCopyIsReturnedTheFrameAfterItsLastParticleDies) {
    // Emission ends after 0.05 s and the five particles of the burst live 0.2 s, so the effect is
    // over within about 15 steps. The limit of 120 in the loop below is there only to end a run
    // that has gone wrong.
    folder.Write("Prefabs/Effects/Burst",
                 {{"builder", "ParticleEffect"},
                  {"system",
                   {{"main", {{"duration", 0.05}, {"loop", false}, {"startLifetime", 0.2}, {"startSpeed", 1}}},
                    {"emission", {{"rateOverTime", 0}, {"bursts", json::array({{{"time", 0}, {"count", 5}}})}}}}}});
    MakeRegistry(json::array({{{"effectName", "Burst"}, {"maxCount", 3}}}));
    std::vector<EffectPlayer*> players;
    for (int i = 0; i < 3; ++i) {
        players.push_back(manager->PlayEffect("Burst", nullptr, glm::vec3(i, 0, 0), glm::quat(0, 0, 0, 0)));
    }
    world.Step();
    auto& system = *players[0]->gameObject().GetComponent<Engine::ParticleSystem>();
    EXPECT_EQ(system.particleCount(), 5);

    int frames = 0;
    while (players[0]->IsPlaying() && frames < 120) {
        world.Step();
        ++frames;
        for (EffectPlayer* p : players) {
            // Holds even in the frame in which the players first report that they have finished:
            // the sweep has already run by then, so the copies go back one step later.
            ASSERT_TRUE(p->gameObject().activeSelf()) << "returned before it was seen finished";
        }
    }
    ASSERT_LT(frames, 120);
    for (EffectPlayer* p : players) {
        EXPECT_FALSE(p->IsPlaying()) << "the three finish together";
    }
    world.Step();
    for (EffectPlayer* p : players) {
        EXPECT_TRUE(IsReturned(*p));
    }
    EXPECT_TRUE(registry->ActiveEffects().empty());
}

TEST_F(RegistryTest, CopyDestroyedWithItsParentIsForgottenAndReplaced) {
    WriteScripted("Pop");
    MakeRegistry(json::array({{{"effectName", "Pop"}, {"isStatic", true}, {"staticCount", 2}, {"maxCount", 2}}}));
    manager->Init();
    Engine::GameObject& holder = world.scene.CreateGameObject("holder");
    // Played under `holder`, so it is destroyed together with it and not by the registry. The
    // pointer must not be followed after the next step.
    ScriptedPlayer* doomed = Play("Pop", {}, &holder.transform());
    ScriptedPlayer* other = Play("Pop");
    Engine::GameObject::Destroy(holder);
    world.Step();
    // The registry has to drop the dead copy from both lists, the pool and the active effects; a
    // later play or sweep would otherwise use a destroyed object.
    EXPECT_EQ(registry->CopiesOf("Pop"), (std::vector<EffectPlayer*>{other}));
    EXPECT_EQ(registry->ActiveEffects(), (std::vector<EffectPlayer*>{other}));
    (void)doomed;

    // One copy left and it plays: below the cap, a new one is made.
    ScriptedPlayer* fresh = Play("Pop", {4, 0, 0});
    // The dead copy no longer counts towards the cap of two, so a new one is made and `other` is
    // not recycled.
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, other);
    EXPECT_EQ(registry->CopiesOf("Pop").size(), 2u);
    EXPECT_EQ(fresh->transform().parent(), &registry->transform());
    world.Step();
    EXPECT_EQ(registry->ActiveEffects().size(), 2u);
}

TEST_F(RegistryTest, MissingTemplateIsWarnedAboutOncePerProperty) {
    MakeRegistry(json::array({{{"effectName", "Ghost"}, {"maxCount", 2}},
                              {{"effectName", "StaticGhost"}, {"isStatic", true}, {"staticCount", 2}}}));
    Engine::LogCapture log;
    // Only the static effect needs its template now, so this gives the first of the two warnings.
    // "Ghost" is not looked up before it is played.
    manager->Init();
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning, "Effect prefab not found"), 1u);
    EXPECT_EQ(Play("StaticGhost"), nullptr);
    // The first request for "Ghost" gives the second warning. The two requests after it, one of
    // them following a step, return null without a word.
    EXPECT_EQ(Play("Ghost"), nullptr);
    EXPECT_EQ(Play("Ghost"), nullptr);
    world.Step();
    EXPECT_EQ(Play("Ghost"), nullptr);
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning, "Effect prefab not found"), 2u) << "once for each property";
    EXPECT_TRUE(registry->ActiveEffects().empty());

    // Differs from "Ghost", which is listed but has no template: here there is no property to warn
    // about, so the count stays at 2.
    EXPECT_EQ(Play("Nobody"), nullptr) << "a name no property carries";
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning, "Effect prefab not found"), 2u);
}

TEST_F(RegistryTest, CopyOutlivingItsRegistryNoLongerCallsBack) {
    WriteScripted("Pop");
    MakeRegistry(json::array({{{"effectName", "Pop"}}}));
    // The copy plays under a holder of its own, so destroying the registry's object does not take
    // the copy with it.
    Engine::GameObject& holder = world.scene.CreateGameObject("holder");
    ScriptedPlayer* copy = Play("Pop", {}, &holder.transform());
    // From the next step on neither `registry` nor `manager` may be used, as the manager refers to
    // the destroyed registry.
    Engine::GameObject::Destroy(registry->gameObject());
    world.Step();
    // The one listener left is the counter that `ScriptedPlayer` adds in its constructor. The
    // registry has to remove its own from both events as it goes, or the `Stop` below would call
    // into a destroyed object.
    EXPECT_EQ(copy->EndEffect.Count(), 1u) << "only the test's own counter is left";
    EXPECT_EQ(copy->DestroyEffect.Count(), 0u);
    copy->Stop();
    EXPECT_EQ(copy->ended, 1);
}

}  // namespace
}  // namespace EffectsTests
