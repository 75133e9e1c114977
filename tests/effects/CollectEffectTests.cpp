// A burst of particles pulled to an end point: the reward paid in parts as they arrive, the rest at the
// end, the completion after its delay, and a stop that silences everything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "effects/CollectEffect.h"
#include "engine/core/Random.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "support/TestWorld.h"

namespace EffectsTests {
namespace {

using Corvane::Core::Effects::CollectEffect;

// Runs a particle burst through CollectEffect in a stepped world and checks the order of its
// callbacks. SetUp puts the emitter and the effect on one object and the target on another. A test
// then sets the burst size, starts the flight and steps frames. All three callbacks write to one
// shared log, so a single comparison covers both their number and their order.
class CollectEffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Random::InitState(3);
        Engine::GameObject& go = world.scene.CreateGameObject("Coins");
        system = &go.AddComponent<Engine::ParticleSystem>();
        system->main.loop = false;
        system->main.duration = 1.0f;
        // Far longer than the flight, so particles leave because they arrive and not because they
        // expire. With the emission rate at zero, the burst count is also the exact number of
        // particles.
        system->main.startLifetime = 20.0f;
        system->main.startSpeed = Engine::MinMaxFloat(1.0f, 3.0f);
        system->main.startSize = 0.5f;
        system->emission.rateOverTime = 0.0f;
        system->shape.shapeType = Engine::ParticleSystemShapeType::Sphere;
        effect = &go.AddComponent<CollectEffect>();
        effect->SetDelayOnComplete(0.5f);
        effect->SetSpeedMove(4.0f);
        effect->SetEndSize(0.1f);
        end = &world.scene.CreateGameObject("Counter");
        end->transform().SetPosition({0.0f, 5.0f, 0.0f});
    }
    // Replaces the burst list instead of adding to it, so a test can call this again for another
    // round.
    void Burst(int count) { system->emission.bursts = {Engine::ParticleBurst{0.0f, static_cast<float>(count), 1, 0.01f}}; }
    void Start(int reward) {
        effect->MoveItemLerp(
            reward, &end->transform(), [this] { log.push_back("complete"); }, [this] { log.push_back("first"); },
            [this](int part) { log.push_back(std::to_string(part)); });
    }

    TestWorld world;
    Engine::ParticleSystem* system = nullptr;
    CollectEffect* effect = nullptr;
    Engine::GameObject* end = nullptr;
    std::vector<std::string> log;
};

TEST_F(CollectEffectTest, SevenParticlesPayFourteenEachThenTheRestThenCompleteAfterTheDelay) {
    Burst(7);
    Start(100);
    EXPECT_TRUE(effect->IsPlaying());
    world.Step(20);  // past the 0.3 s wait before the flight
    ASSERT_EQ(system->particleCount(), 7);
    std::vector<Engine::Particle> before(7);
    system->GetParticles(before);
    world.Step(3);
    std::vector<Engine::Particle> during(7);
    ASSERT_EQ(system->GetParticles(during), 7);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_LT(glm::distance(during[i].position, glm::vec3(0, 5, 0)),
                  glm::distance(before[i].position, glm::vec3(0, 5, 0)));
        // The particles were emitted with a speed of 1 to 3, so a zero velocity shows that the
        // effect now moves them itself.
        EXPECT_EQ(during[i].velocity, glm::vec3(0.0f));
        EXPECT_LT(during[i].size, 0.5f);
    }
    EXPECT_TRUE(log.empty());

    // Nine entries are seven parts, "first" and the rest. The frame limit makes a stalled flight
    // fail at the assertion below instead of looping forever.
    for (int frames = 0; log.size() < 9 && frames < 600; ++frames) {
        world.Step();
    }
    ASSERT_EQ(log.size(), 9u);
    // All in: the emitter is stopped and cleared, and the completion waits its 0.5 s.
    EXPECT_EQ(system->particleCount(), 0);
    EXPECT_FALSE(system->isEmitting());
    world.Step(28);
    EXPECT_EQ(log.size(), 9u);
    EXPECT_TRUE(effect->IsPlaying());
    world.Step(3);
    // 100 / 7 is 14 in whole numbers and 7 * 14 = 98, so a last part of 2 makes up the full
    // reward. "first" follows the first payment.
    const std::vector<std::string> expected = {"14", "first", "14", "14", "14", "14", "14", "14", "2", "complete"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(effect->IsPlaying());
}

// With nothing to arrive there is no split and no "first" call, but the completion still waits for
// its delay.
TEST_F(CollectEffectTest, NoLiveParticlesPaysTheWholeRewardAtOnce) {
    Burst(0);
    Start(100);
    world.Step(20);
    EXPECT_EQ(log, (std::vector<std::string>{"100"}));
    world.Step(31);
    EXPECT_EQ(log, (std::vector<std::string>{"100", "complete"}));
}

TEST_F(CollectEffectTest, StopEffectsClearsTheEmitterAndNoCallbackRunsAfter) {
    // Both passes use the same effect, so the second also shows that a stopped effect can start
    // again.
    for (int stopAfter : {5, 23}) {  // before the flight starts, and during it
        SCOPED_TRACE(stopAfter);
        log.clear();
        Burst(7);
        Start(100);
        world.Step(stopAfter);
        effect->StopEffects();
        EXPECT_EQ(system->particleCount(), 0);
        EXPECT_FALSE(effect->IsPlaying());
        world.Step(300);
        EXPECT_TRUE(log.empty());
    }
}

TEST_F(CollectEffectTest, DestroyingTheEffectEndsItsFlight) {
    Burst(7);
    Start(100);
    world.Step(22);
    // The effect and its emitter share this object, so both go at once; neither pointer may be
    // used afterwards.
    Engine::GameObject::Destroy(effect->gameObject());
    world.Step(300);
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace EffectsTests
