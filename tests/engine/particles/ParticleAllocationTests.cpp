// Counts every heap allocation of this test executable while a steady set of systems is stepped.
#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "support/TestWorld.h"

#include "support/AllocationCounter.h"

using namespace Engine;

namespace {

class CountHits : public Component {
public:
    int hits = 0;
    void OnParticleCollision(GameObject&) override { ++hits; }
};

}  // namespace

TEST(ParticleAllocationTest, SteadySystemsStepWithoutAllocating) {
    TestWorld world;
    Random::InitState(99);

    // A fountain with a repeating burst falling onto two colliders and reporting the hits.
    GameObject& fountain = world.scene.CreateGameObject("Fountain");
    auto& ps = fountain.AddComponent<ParticleSystem>();
    ps.main.duration = 0.5f;
    ps.main.startLifetime = MinMaxFloat(0.6f, 0.9f);
    ps.main.startSpeed = MinMaxFloat(2.0f, 4.0f);
    ps.main.startSize = 0.2f;
    ps.main.gravity = {0.0f, -9.0f, 0.0f};
    ps.emission.rateOverTime = 40.0f;
    ps.emission.bursts = {{0.1f, MinMaxFloat(3.0f, 6.0f), 0, 0.2f}, {0.0f, 4.0f}};
    ps.shape.shapeType = ParticleSystemShapeType::Cone;
    ps.shape.radius = 0.2f;
    ps.collision.enabled = true;
    ps.collision.bounce = 0.3f;
    ps.collision.lifetimeLoss = 0.2f;
    ps.collision.sendCollisionMessages = true;
    auto& hits = fountain.AddComponent<CountHits>();
    GameObject& ball = world.scene.CreateGameObject("Ball");
    ball.transform().SetPosition({0.0f, 0.8f, 0.0f});
    ball.AddComponent<SphereCollider>().SetRadius(0.3f);
    GameObject& floor = world.scene.CreateGameObject("Floor");
    floor.transform().SetPosition({0.0f, -1.5f, 0.0f});
    floor.AddComponent<BoxCollider>();

    // A moving emitter in its own space, and a child that goes with Play.
    GameObject& trail = world.scene.CreateGameObject("Trail");
    auto& local = trail.AddComponent<ParticleSystem>();
    local.main.simulationSpace = ParticleSystemSimulationSpace::Local;
    local.main.startLifetime = 0.5f;
    local.emission.rateOverTime = 25.0f;
    local.shape.shapeType = ParticleSystemShapeType::Sphere;
    auto& child = world.scene.CreateGameObject("Sparks", &trail.transform()).AddComponent<ParticleSystem>();
    child.main.startLifetime = 0.3f;
    child.emission.rateOverTime = 10.0f;
    child.shape.shapeType = ParticleSystemShapeType::Circle;

    ps.Play();
    local.Play();
    std::vector<Particle> buffer(64);
    auto frame = [&](int i) {
        trail.transform().SetPosition({0.01f * static_cast<float>(i % 100), 0.0f, 0.0f});
        // What a flight effect does each frame: read the particles, change them and write them back.
        const int n = child.GetParticles(buffer);
        for (int k = 0; k < n; ++k) {
            buffer[static_cast<size_t>(k)].velocity.y += 0.01f;
        }
        child.SetParticles(std::span<const Particle>(buffer.data(), static_cast<size_t>(n)));
        world.Step();
    };
    for (int i = 0; i < 180; ++i) {  // past the longest life: the counts have settled
        frame(i);
    }
    ASSERT_GT(ps.particleCount(), 10);
    ASSERT_GT(local.particleCount(), 5);
    ASSERT_GT(child.particleCount(), 0);
    const int hitsBefore = hits.hits;

    ASSERT_TRUE(AllocationCounterInstalled());
    const long before = g_heapAllocations;
    for (int i = 180; i < 480; ++i) {
        frame(i);
    }
    EXPECT_EQ(g_heapAllocations - before, 0);
    EXPECT_GT(hits.hits, hitsBefore) << "collisions were part of the measured frames";
}
