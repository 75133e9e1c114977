#include "game/dudes/Explosion.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>
#include <unistd.h>

#include "effects/ParticlePlayer.h"
#include "engine/core/Random.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TemplateLibrary.h"
#include "game/dudes/Dude.h"
#include "support/TestWorld.h"

namespace {

using namespace CoreMechanic::Dudes;
using Engine::GameObject;

// An explosion template in the effects library's particle format: one burst shot straight up, its
// particles colliding with the tappable layer (8) and reporting it.
constexpr const char* ExplosionJson = R"({
    "builder": "ExplosionEffect",
    "system": {
        "main": {"duration": 1, "loop": false, "startLifetime": 1.5, "startSpeed": 4, "startSize": 0.2},
        "emission": {"rateOverTime": 0, "bursts": [{"time": 0, "count": 8}]},
        "shape": {"shapeType": "Cone", "radius": 0, "angle": 0},
        "collision": {"enabled": true, "collidesWith": 256, "lifetimeLoss": 1, "sendCollisionMessages": true}
    }
})";

struct ExplosionTest : ::testing::Test {
    static std::filesystem::path Dir() {
        return std::filesystem::temp_directory_path() / ("pd-explosion-" + std::to_string(::getpid()));
    }

    ExplosionTest() {
        Engine::Random::InitState(77);
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "BombExplosion.json") << ExplosionJson;
        Explosion::RegisterTemplate(templates);
    }
    ~ExplosionTest() override { std::filesystem::remove_all(dir); }

    // A dude with a dude-sized collider, counting its deaths.
    GameObject& MakeTarget(const char* name, glm::vec3 position, int layer, int& deaths) {
        GameObject& object = world.scene.CreateGameObject(name);
        object.SetLayer(layer);
        object.transform().SetPosition(position);
        auto& capsule = object.AddComponent<Engine::CapsuleCollider>();
        capsule.SetRadius(0.4f);
        capsule.SetHeight(1.0f);
        object.AddComponent<Dude>().Died().Subscribe([&deaths](Dude&) { ++deaths; });
        return object;
    }

    std::filesystem::path dir = Dir();
    TestWorld world;
    Engine::TemplateLibrary templates{Dir()};
};

TEST_F(ExplosionTest, ParticlesExplodeTheDudesTheyHitAndNoOthers) {
    int hit = 0, beside = 0, otherLayer = 0;
    MakeTarget("InThePath", glm::vec3(0.0f, 2.0f, 0.0f), 8, hit);
    MakeTarget("Beside", glm::vec3(3.0f, 2.0f, 0.0f), 8, beside);
    // In the path too, but not on a layer the particles collide with: they fly through it.
    MakeTarget("OnAnotherLayer", glm::vec3(0.0f, 1.0f, 0.0f), 0, otherLayer);

    GameObject& effect = templates.Build("BombExplosion", world.scene, nullptr);
    ASSERT_NE(effect.GetComponent<Explosion>(), nullptr);
    effect.SetActive(true);
    auto* player = effect.GetComponent<Corvane::Core::Effects::ParticlePlayer>();
    ASSERT_NE(player, nullptr);

    world.Step(30);
    EXPECT_EQ(hit, 0) << "nothing explodes before the effect plays";

    player->Play(nullptr, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    world.Step(60);
    EXPECT_EQ(hit, 1);  // one burst reaches it in one frame: one message, one death
    EXPECT_EQ(beside, 0);
    EXPECT_EQ(otherLayer, 0);

    // Under something on the same layer that is no dude (another bomb, say) the particles stop there and
    // nothing else happens.
    GameObject& crate = world.scene.CreateGameObject("Crate");
    crate.SetLayer(8);
    crate.transform().SetPosition(glm::vec3(6.0f, 2.0f, 0.0f));
    crate.AddComponent<Engine::SphereCollider>().SetRadius(0.5f);
    player->Play(nullptr, glm::vec3(6.0f, 0.0f, 0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    world.Step(30);  // 0.5 s: long enough to reach the crate, well short of the particles' 1.5 s
    const auto* system = effect.GetComponent<Engine::ParticleSystem>();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->particleCount(), 0) << "the burst never reached the crate";
    EXPECT_EQ(hit + beside + otherLayer, 1);
}

}  // namespace
