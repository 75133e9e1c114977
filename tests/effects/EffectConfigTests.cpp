// Effect references: playing at or under the anchor, replay stopping the previous copy, fade forgetting
// at once, the fallback container, destroyed copies, and the template form read by builders.
#include <gtest/gtest.h>

#include "EffectsWorld.h"
#include "effects/EffectConfig.h"
#include "effects/EffectConfigComponent.h"
#include "effects/MultiEffectConfigComponent.h"
#include "effects/ParticlePlayer.h"
#include "engine/particles/ParticleSystem.h"

namespace EffectsTests {
namespace {

using Corvane::Core::Effects::EffectConfig;
using Corvane::Core::Effects::EffectConfigComponent;
using Corvane::Core::Effects::EffectManager;
using Corvane::Core::Effects::EffectPlayer;
using Corvane::Core::Effects::MultiEffectConfigComponent;
using Corvane::Core::Effects::ReadEffectConfig;
using nlohmann::json;

// The registry under test pools two effects, "Pop" and "Glow", each with room for three copies, so
// a test that sees only one copy knows the cap did not force it. The anchor stands off the origin,
// at (2, 0, 3), which tells a copy placed at the anchor from one left at zero.
class EffectConfigTest : public EffectsWorld {
protected:
    void SetUp() override {
        EffectsWorld::SetUp();
        WriteScripted("Pop");
        // Particles that outlive their emission by 0.5 s: something to fade.
        folder.Write("Prefabs/Effects/Glow",
                     {{"builder", "ParticleEffect"},
                      {"system", {{"main", {{"startLifetime", 0.5}}}, {"emission", {{"rateOverTime", 30}}}}}});
        // Sets `registry` and `manager`. `Reference` dereferences the manager, so this has to run
        // before a test body makes its first reference.
        MakeRegistry(json::array({{{"effectName", "Pop"}, {"maxCount", 3}}, {{"effectName", "Glow"}, {"maxCount", 3}}}));
        anchor = &world.scene.CreateGameObject("dude");
        anchor->transform().SetPosition({2, 0, 3});
    }
    // The fallback is set through a static call and outlasts the test that sets it, while the
    // container it points to is a local of that test. Clearing it here covers a test that leaves
    // early, so that no later test reaches a dead container.
    void TearDown() override { EffectConfig::SetFallbackContainer(nullptr); }

    // Hands the manager over by calling `Construct` directly, so the tests that use it need no
    // container. Each call gives a separate reference that remembers its own copy, even when two
    // of them name the same effect.
    EffectConfig Reference(const char* name) {
        EffectConfig config(name, &anchor->transform());
        config.Construct(*manager);
        return config;
    }

    // Owned by the scene. One test destroys it, after which this pointer must not be used.
    Engine::GameObject* anchor = nullptr;
};

TEST_F(EffectConfigTest, PlaysAtTheAnchorsPlaceOrUnderTheAnchor) {
    EffectConfig config = Reference("Pop");
    // In place means only the position is taken from the anchor: the parent stays the registry, so
    // the copy would not move along with the anchor.
    EffectPlayer* atPlace = config.PlayEffectInPos();
    ASSERT_NE(atPlace, nullptr);
    EXPECT_EQ(atPlace->transform().parent(), &registry->transform());
    EXPECT_EQ(atPlace->transform().position(), glm::vec3(2, 0, 3));
    EXPECT_TRUE(config.IsPlaying());

    EffectPlayer* under = config.PlayEffectInParent();
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->transform().parent(), &anchor->transform());
    EXPECT_EQ(under->transform().localPosition(), glm::vec3(0.0f));
    // Moved after the play on purpose. A copy that merely started at the anchor's old place would
    // stay at (2, 0, 3); only a child with a zero local position ends up at (5, 0, 5).
    anchor->transform().SetPosition({5, 0, 5});
    EXPECT_EQ(under->transform().position(), glm::vec3(5, 0, 5)) << "it follows the anchor";
}

TEST_F(EffectConfigTest, ReplayStopsTheFirstCopyBeforeTheSecondStarts) {
    EffectConfig config = Reference("Pop");
    // The cast gives access to the `ended` counter, which shows when the copy was stopped: 0 after
    // this play, 1 after the replay, 2 after `StopEffect`, and still 2 after the second
    // `StopEffect`.
    auto* first = dynamic_cast<ScriptedPlayer*>(config.PlayEffectInPos());
    ASSERT_NE(first, nullptr);
    auto* second = dynamic_cast<ScriptedPlayer*>(config.PlayEffectInPos());
    EXPECT_EQ(first->ended, 1) << "returned to the pool first";
    EXPECT_EQ(second, first) << "so the idle copy is the one played again";
    EXPECT_TRUE(second->IsPlaying());
    EXPECT_EQ(registry->ActiveEffects(), (std::vector<EffectPlayer*>{second}));
    // The cap of three would have allowed a second copy. A size of one therefore shows that the
    // first was stopped before the registry looked for an idle copy; the other order would have
    // found it busy and made another.
    EXPECT_EQ(registry->CopiesOf("Pop").size(), 1u) << "one reference never has two copies running";

    config.StopEffect();
    EXPECT_EQ(second->ended, 2);
    EXPECT_FALSE(config.IsPlaying());
    EXPECT_EQ(config.CurrentEffectPlayer(), nullptr);
    config.StopEffect();
    EXPECT_EQ(second->ended, 2) << "nothing is remembered any more";
}

// Two references can meet on one pooled copy, one after the other. The reference that played it
// earlier has to notice that the copy now serves someone else, and may neither report it as its
// own nor stop it.
TEST_F(EffectConfigTest, CopyReplayedForAnotherReferenceIsNoLongerOursToStop) {
    EffectConfig mine = Reference("Pop");
    EffectConfig theirs = Reference("Pop");
    auto* copy = dynamic_cast<ScriptedPlayer*>(mine.PlayEffectInPos());
    ASSERT_NE(copy, nullptr);
    // `Finish` only ends the playing state. The sweep in the step below then stops the copy and
    // brings it back to the registry, which leaves it idle for `theirs`.
    copy->Finish();
    world.Step();  // returned to the pool
    ASSERT_EQ(theirs.PlayEffectInPos(), copy) << "the idle copy serves the next request";
    // Already 1 at this point, from the sweep, so the checks below compare with this count and not
    // with zero.
    const int endedBefore = copy->ended;

    EXPECT_FALSE(mine.IsPlaying());
    EXPECT_EQ(mine.CurrentEffectPlayer(), nullptr);
    mine.StopEffect();
    mine.FadeEffect();
    // The shared copy is busy and the cap is three, so the registry makes a second copy. Had
    // `mine` still held on to the first, this play would have stopped it under `theirs`.
    EffectPlayer* next = mine.PlayEffectInPos();
    EXPECT_NE(next, copy);
    EXPECT_EQ(copy->ended, endedBefore) << "their effect is not cut short";
    EXPECT_TRUE(copy->IsPlaying());
    EXPECT_TRUE(theirs.IsPlaying());
    EXPECT_EQ(theirs.CurrentEffectPlayer(), copy);
}

// The empty name has to be noticed before the previous copy is stopped. In the other order the
// running effect would be cut off with nothing to replace it.
TEST_F(EffectConfigTest, EmptyNamePlaysNothingAndKeepsTheRememberedCopy) {
    EffectConfig config = Reference("Pop");
    EffectPlayer* copy = config.PlayEffectInPos();
    config.SetEffectName("");
    EXPECT_EQ(config.PlayEffectInPos(), nullptr);
    EXPECT_EQ(config.PlayEffectInParent(), nullptr);
    EXPECT_EQ(config.CurrentEffectPlayer(), copy);
    EXPECT_TRUE(copy->IsPlaying());
    EXPECT_EQ(registry->ActiveEffects().size(), 1u);
}

TEST_F(EffectConfigTest, FadeForgetsTheCopyAtOnceWhileItFadesOut) {
    EffectConfig config = Reference("Glow");
    EffectPlayer* copy = config.PlayEffectInParent();
    ASSERT_NE(copy, nullptr);
    // Ten steps are a sixth of a second, enough for about five particles at 30 per second. Without
    // live particles there would be nothing to fade.
    world.Step(10);
    config.FadeEffect();
    EXPECT_FALSE(config.IsPlaying());
    EXPECT_EQ(config.CurrentEffectPlayer(), nullptr);
    EXPECT_TRUE(copy->IsPlaying()) << "its particles live on";
    EXPECT_TRUE(copy->gameObject().activeSelf());
    // Forty steps are about 0.67 s, longer than the 0.5 s the last particle can live, with some
    // steps to spare for the fade to end and the sweep to take the copy back.
    world.Step(40);
    EXPECT_TRUE(IsReturned(*copy));
}

// The copy is played under the anchor so that destroying the anchor takes it along. The reference
// is not told; it must find out by itself that what it remembers is gone.
TEST_F(EffectConfigTest, DestroyedCopyCountsAsNone) {
    EffectConfig config = Reference("Pop");
    ASSERT_NE(config.PlayEffectInParent(), nullptr);
    Engine::GameObject::Destroy(*anchor);
    world.Step();
    EXPECT_EQ(config.CurrentEffectPlayer(), nullptr);
    EXPECT_FALSE(config.IsPlaying());
    // Both calls must do nothing here, without touching the destroyed copy.
    config.StopEffect();
    config.FadeEffect();
    EXPECT_TRUE(registry->CopiesOf("Pop").empty());
}

// A reference that never went through `Construct` looks for its manager in the fallback container
// when it first needs one, and throws `std::logic_error` if there is none.
TEST_F(EffectConfigTest, UninjectedReferenceUsesTheFallbackContainer) {
    EffectConfig config("Pop", &anchor->transform());
    EXPECT_THROW(config.PlayEffectInPos(), std::logic_error) << "no manager anywhere";

    Engine::Container project;
    project.BindInstance<EffectManager>(*manager);
    EffectConfig::SetFallbackContainer(&project);
    EXPECT_NE(config.PlayEffectInPos(), nullptr);
    EXPECT_EQ(&config.GetEffectManager(), manager.get());
    // With the fallback gone again, the next play can only work if the reference stored the
    // manager on its first successful lookup.
    EffectConfig::SetFallbackContainer(nullptr);
    EXPECT_NE(config.PlayEffectInPos(), nullptr) << "the manager found is kept";
}

TEST_F(EffectConfigTest, ComponentsForwardToTheirReferencesAndAreInjected) {
    // The manager has to be bound before `InjectTree` runs, since the injection takes it from this
    // container.
    container.BindInstance<EffectManager>(*manager);
    auto& single = anchor->AddComponent<EffectConfigComponent>();
    single.SetEffect(EffectConfig("Pop", &anchor->transform()));
    auto& multi = anchor->AddComponent<MultiEffectConfigComponent>();
    // The references are put in place before the injection, which must reach each of them inside
    // the component. The middle one has neither effect nor anchor and must not disturb its
    // neighbours.
    multi.EffectConfigs() = {EffectConfig("Pop", &anchor->transform()), EffectConfig("", nullptr),
                             EffectConfig("Glow", &anchor->transform())};
    Engine::InjectTree(*anchor, container);

    EXPECT_NE(single.PlayEffectInPos(), nullptr);
    EXPECT_TRUE(single.IsPlaying());
    // The result has one entry per reference, in the same order, so an index in `players` matches
    // the index in the configs. A reference that plays nothing leaves a null in its slot.
    const std::vector<EffectPlayer*> players = multi.PlayEffectInParent();
    ASSERT_EQ(players.size(), 3u);
    EXPECT_NE(players[0], nullptr);
    EXPECT_EQ(players[1], nullptr) << "the reference with no effect";
    EXPECT_NE(players[2], nullptr);
    EXPECT_TRUE(multi.IsPlaying());
    // Both components play "Pop", but through separate references and so on separate copies.
    // Stopping one component leaves the other's copy running.
    multi.StopEffect();
    EXPECT_FALSE(multi.IsPlaying());
    EXPECT_TRUE(single.IsPlaying());
    single.FadeEffect();
    EXPECT_FALSE(single.IsPlaying());
}

TEST_F(EffectConfigTest, TemplateFormNamesAnEffectAndAnAnchorPath) {
    Engine::GameObject& root = world.scene.CreateGameObject("Dude");
    Engine::GameObject& model = world.scene.CreateGameObject("Model", &root.transform());
    Engine::GameObject& body = world.scene.CreateGameObject("Body", &model.transform());
    const std::filesystem::path file = "Dude.json";

    // The anchor path starts below the root: "Model/Body" goes from `root` to its child "Model"
    // and on to "Body", without the root's own name.
    EffectConfig deep = ReadEffectConfig(json{{"effect", "Pop"}, {"anchor", "Model/Body"}}, root, file, "deathEffect");
    EXPECT_EQ(deep.EffectName(), "Pop");
    EXPECT_EQ(deep.Parent(), &body.transform());
    EffectConfig atRoot = ReadEffectConfig(json{{"effect", "Pop"}, {"anchor", ""}}, root, file);
    EXPECT_EQ(atRoot.Parent(), &root.transform());
    // Both keys are optional. No "effect" gives an empty name, which plays nothing, and no
    // "anchor" means the root, just like an empty path.
    EffectConfig none = ReadEffectConfig(json::object(), root, file);
    EXPECT_TRUE(none.EffectName().empty());
    EXPECT_EQ(none.Parent(), &root.transform());

    // Each message starts with the file, then the field name passed in, then the key at fault.
    // "Model//Body" is an error because the empty part between the slashes is looked up as a name
    // and not skipped.
    const struct {
        json data;
        const char* message;
    } bad[] = {
        {json{{"effect", 3}}, "Dude.json: deathEffect.effect: not a string"},
        {json{{"effect", "Pop"}, {"anchor", "Model/Tail"}}, "Dude.json: deathEffect.anchor: no object"},
        {json{{"effect", "Pop"}, {"anchor", "Model//Body"}}, "Dude.json: deathEffect.anchor: no object"},
        {json("Pop"), "Dude.json: deathEffect: not an object"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.data.dump());
        try {
            ReadEffectConfig(c.data, root, file, "deathEffect");
            ADD_FAILURE() << "no error";
        } catch (const Engine::TemplateError& e) {
            // Compared as a part of the whole text, so a message may go on after the words listed
            // in the table.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace EffectsTests
