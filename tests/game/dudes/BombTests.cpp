#include "game/dudes/Bomb.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "effects/EffectConfig.h"
#include "effects/EffectManager.h"
#include "effects/EffectProperty.h"
#include "effects/Effects.h"
#include "effects/ParticlePlayer.h"
#include "engine/core/Cancellation.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/math/AnimationCurve.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TemplateLibrary.h"
#include "foundation/BombsConfig.h"
#include "foundation/DudesConfig.h"
#include "game/dudes/BombManager.h"
#include "game/dudes/BombsPool.h"
#include "game/dudes/WaypointManager.h"
#include "support/TestWorld.h"

namespace {

using namespace CoreMechanic::Dudes;
using Engine::Color;
using Engine::GameObject;

constexpr Color Red{0.8f, 0.2f, 0.2f, 1.0f};
constexpr Color Green{0.2f, 0.8f, 0.2f, 1.0f};
constexpr float SpeedMultiplier = 180.0f;  // degrees per second

Configs::BombsConfig MakeBombsConfig(float delay, int maxBombs) {
    nlohmann::json data{{"bombPrefab", "Bomb"}, {"bombDelay", {delay, delay}}, {"maxBombs", maxBombs}};
    return Configs::BombsConfig::Parse(data.dump(), "BombsConfig for bomb tests");
}

Configs::DudesConfig MakeDudesConfig() {
    return Configs::DudesConfig::Parse(R"({
        "dudeSpeed": 1.6, "maxDudes": 6, "defaultMaxDudes": 6, "dudePrefab": "Dude", "bombPrefab": "Bomb",
        "dudesLayer": 256, "dudeDelay": [0.6, 1.4], "animationTime": [1.5, 3.0], "danceChance": 0.15,
        "wavingChance": 0.3, "bombChance": 0.1, "distanceToStop": 0.1, "sameColorWaypointChance": 0.5,
        "waypointPercentModifier": 0.5, "colorPercentModifier": 0.5, "deathSounds": []})",
                                       "DudesConfig for bomb tests");
}

// The angle between two orientations, in degrees.
float AngleBetween(const glm::quat& a, const glm::quat& b) {
    const float d = std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
    return glm::degrees(2.0f * std::acos(d));
}

// A level's ground (walkable, and hit by the spawn rays), a camera looking down at it, two waypoints, and
// a bomb template like the game's: agent, collider on the tappable layer, the model as first child, and an
// explosion ("BombBang", one emitter) that reaches the effect registry the way the game's plain copies do,
// through the fallback container.
struct BombTest : ::testing::Test {
    static std::filesystem::path Dir() {
        return std::filesystem::temp_directory_path() / ("pd-bombs-" + std::to_string(::getpid()));
    }

    BombTest() {
        world.loop.AddSystem(Engine::LoopPhase::Navigation, 0,
                             [] { Engine::NavMeshAgent::StepAll(Engine::Time::deltaTime()); });
        Engine::Random::InitState(4242);
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "Bomb.json") << R"({"builder": "TestBomb"})";
        std::filesystem::create_directories(dir / "Fx");
        std::ofstream(dir / "Fx" / "BombBang.json") << R"({"builder": "TestParticles"})";
        templates.Register("TestParticles", [](GameObject& root, const nlohmann::json&, Engine::TemplateLibrary::Context&) {
            root.AddComponent<Engine::ParticleSystem>();
            root.AddComponent<Corvane::Core::Effects::ParticlePlayer>().CollectParticles();
        });
        templates.Register("TestBomb", [](GameObject& root, const nlohmann::json&, Engine::TemplateLibrary::Context& c) {
            root.SetLayer(8);
            auto& agent = root.AddComponent<Engine::NavMeshAgent>();
            agent.speed = 2.0f;
            agent.radius = 0.3f;
            root.AddComponent<Engine::SphereCollider>().SetRadius(0.3f);
            auto& bomb = root.AddComponent<Bomb>();
            bomb.agent = &agent;
            bomb.speedMultiplier = SpeedMultiplier;
            bomb.scaleCurve = Engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
            bomb.effect = Corvane::Core::Effects::EffectConfig("BombBang", &root.transform());
            c.scene.CreateGameObject("Model", &root.transform());
        });

        GameObject& registry = world.scene.CreateGameObject("Effects");
        effects = &registry.AddComponent<Corvane::Core::Effects::Effects>();
        effects->SetTemplates(templates);
        effects->SetEffectsPath("Fx/");
        effects->EffectsProperties().push_back(std::make_unique<Corvane::Core::Effects::EffectProperty>("BombBang", 2));
        effectManager = std::make_unique<Corvane::Core::Effects::EffectManager>(*effects);
        effectManager->Init();
        effectsContainer.BindInstance(*effectManager);
        Corvane::Core::Effects::EffectConfig::SetFallbackContainer(&effectsContainer);

        GameObject& ground = world.scene.CreateGameObject("Ground");
        ground.AddComponent<Engine::NavMeshSurface>().size = glm::vec2(60.0f, 60.0f);
        ground.AddComponent<Engine::PlaneCollider>();

        GameObject& eye = world.scene.CreateGameObject("Camera");
        eye.transform().SetPosition(glm::vec3(0.0f, 12.0f, -9.0f));
        eye.transform().LookAt(glm::vec3(0.0f));
        camera = &eye.AddComponent<Engine::Camera>();

        waypoints.SetWaypoints({Waypoint{{2, 0, 1}, 0.5f, Red}, Waypoint{{-2, 0, 2}, 0.5f, Green}});
    }
    ~BombTest() override {
        Corvane::Core::Effects::EffectConfig::SetFallbackContainer(nullptr);
        std::filesystem::remove_all(dir);
    }

    void MakeManager(float delay, int maxBombs) {
        bombsConfig = std::make_unique<Configs::BombsConfig>(MakeBombsConfig(delay, maxBombs));
        pool = std::make_unique<BombsPool>(*bombsConfig, world.scene, templates);
        manager = std::make_unique<BombManager>(*bombsConfig, *pool, *camera, waypoints);
    }

    int ActiveCopies() const {
        int n = 0;
        for (Engine::Transform* copy : pool->PoolTransform().children()) {
            n += copy->gameObject().activeSelf() ? 1 : 0;
        }
        return n;
    }

    // What the tap handling does with a bomb that answers ClearBlob: the waypoint of the blob goes back to
    // not visited, then the bomb's handler runs (from a copy, as the handler ends the bomb that holds it).
    void TapClear(Bomb& bomb, const Color& blob) {
        ASSERT_EQ(bomb.Handle(blob), ClickHandleStrategy::ClearBlob);
        waypoints.ClearWaypoint(blob);
        const std::function<void()> onHandled = bomb.OnHandled();
        onHandled();
    }

    std::filesystem::path dir = Dir();
    TestWorld world;
    Engine::TemplateLibrary templates{Dir()};
    Engine::Camera* camera = nullptr;
    Corvane::Core::Effects::Effects* effects = nullptr;
    std::unique_ptr<Corvane::Core::Effects::EffectManager> effectManager;
    Engine::Container effectsContainer;
    Configs::DudesConfig dudesConfig = MakeDudesConfig();
    WaypointManager waypoints{dudesConfig};
    Engine::CancellationTokenSource level;
    std::unique_ptr<Configs::BombsConfig> bombsConfig;
    std::unique_ptr<BombsPool> pool;
    std::unique_ptr<BombManager> manager;
};

TEST_F(BombTest, EmitsOnTheDelayMarksUpToMaxBombsAndResumesAfterATap) {
    MakeManager(2.0f, 1);
    manager->BeginLevel(level.Token());

    world.Step(119);
    EXPECT_TRUE(manager->Bombs().empty());
    world.Step(1);  // t = 2 s
    ASSERT_EQ(manager->Bombs().size(), 1u);
    Bomb* first = manager->Bombs()[0];
    EXPECT_TRUE(first->gameObject().activeSelf());
    // Placed just beyond the left or right edge of the view, on the ground.
    const glm::vec3 viewport = camera->WorldToViewportPoint(first->Position());
    EXPECT_NEAR(std::abs(viewport.x - 0.5f), 0.55f, 0.01f) << viewport.x;
    EXPECT_GE(viewport.y, 0.34f);
    EXPECT_LE(viewport.y, 0.81f);
    EXPECT_NEAR(first->Position().y, 0.0f, 1e-5f);
    EXPECT_TRUE(first->agent->hasPath());

    world.Step(180);  // t = 5 s: the 4 s mark found the cap reached
    EXPECT_EQ(manager->Bombs().size(), 1u);
    EXPECT_EQ(pool->PoolTransform().childCount(), 1u);

    TapClear(*first, Red);
    EXPECT_TRUE(manager->Bombs().empty());
    EXPECT_FALSE(first->gameObject().activeSelf());
    EXPECT_EQ(pool->IdleCount(), 1u);

    world.Step(59);
    EXPECT_TRUE(manager->Bombs().empty());
    world.Step(1);  // t = 6 s, the loop's next mark: the same copy comes back
    ASSERT_EQ(manager->Bombs().size(), 1u);
    EXPECT_EQ(manager->Bombs()[0], first);
    EXPECT_EQ(pool->PoolTransform().childCount(), 1u);
}

TEST_F(BombTest, MaxBombsZeroNeverEmits) {
    MakeManager(0.5f, 0);
    manager->BeginLevel(level.Token());
    world.Step(600);
    EXPECT_TRUE(manager->Bombs().empty());
    EXPECT_EQ(pool->PoolTransform().childCount(), 0u);
}

TEST_F(BombTest, HandleClearsOnlyWhereThereIsABlob) {
    MakeManager(1.0f, 1);
    Bomb& bomb = *pool->Get();
    EXPECT_EQ(bomb.Handle(Color{0.0f, 0.0f, 0.0f, 0.5f}), ClickHandleStrategy::ClearBlob);
    EXPECT_EQ(bomb.Handle(Color{1.0f, 0.0f, 0.0f, 0.0f}), ClickHandleStrategy::None);
    EXPECT_EQ(bomb.Color(), (Color{0.0f, 0.0f, 0.0f, 0.0f}));
}

// A tap over a visited blob sends its waypoint back to the not-visited ones; over an unvisited blob the
// counts stay. Either way the bomb leaves the level for the pool, with its handlers gone.
struct BombTapTest : BombTest, ::testing::WithParamInterface<bool> {};

TEST_P(BombTapTest, TapClearsTheBlobAndSendsTheBombBackToThePool) {
    const bool visited = GetParam();
    MakeManager(1.0f, 1);
    manager->BeginLevel(level.Token());
    world.Step(60);
    ASSERT_EQ(manager->Bombs().size(), 1u);
    Bomb& bomb = *manager->Bombs()[0];
    if (visited) {
        waypoints.SetWaypointVisited(Red, Red);
    }
    ASSERT_EQ(waypoints.VisitedWaypoints().size(), visited ? 1u : 0u);
    ASSERT_EQ(waypoints.CorrectWaypointCount(), visited ? 1 : 0);
    world.Step(30);  // rolling somewhere inside the view
    const glm::vec3 tappedAt = bomb.Position();
    ASSERT_TRUE(effects->CopiesOf("BombBang").empty());

    TapClear(bomb, Red);

    // It explodes where it was tapped.
    ASSERT_EQ(effects->ActiveEffects().size(), 1u);
    const glm::vec3 bang = effects->ActiveEffects().front()->transform().position();
    EXPECT_LT(glm::distance(bang, tappedAt), 1e-4f) << bang.x << " " << bang.z;

    EXPECT_TRUE(waypoints.VisitedWaypoints().empty());
    ASSERT_EQ(waypoints.NotVisitedWaypoints().size(), 2u);
    // A cleared waypoint queues up at the end; an unvisited one keeps its place.
    EXPECT_EQ(waypoints.NotVisitedWaypoints()[visited ? 1 : 0].Color, Red);
    EXPECT_EQ(waypoints.CorrectWaypointCount(), 0);
    EXPECT_TRUE(manager->Bombs().empty());
    EXPECT_FALSE(bomb.gameObject().activeSelf());
    EXPECT_EQ(pool->IdleCount(), 1u);
    EXPECT_EQ(bomb.WaypointReached().Count(), 0u);

    // A second tap on the gone bomb finds no handler of the manager's.
    const std::function<void()> again = bomb.OnHandled();
    again();
    EXPECT_EQ(pool->IdleCount(), 1u);
    EXPECT_TRUE(manager->Bombs().empty());
}

INSTANTIATE_TEST_SUITE_P(VisitedOrNot, BombTapTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Visited" : "Unvisited"; });

TEST_F(BombTest, CompletionShrinksEveryBombAwayAndStopsTheEmission) {
    MakeManager(1.0f, 2);
    manager->BeginLevel(level.Token());
    world.Step(120);
    ASSERT_EQ(manager->Bombs().size(), 2u);
    const std::vector<Bomb*> rolling = manager->Bombs();

    manager->CompleteLevel();
    EXPECT_TRUE(manager->Bombs().empty());
    world.Step(1);
    std::vector<glm::quat> turned;
    for (Bomb* bomb : rolling) {
        turned.push_back(bomb->Model()->localRotation());
    }
    world.Step(5);  // 0.1 s of 0.2, linear curve
    for (size_t i = 0; i < rolling.size(); ++i) {
        Bomb& bomb = *rolling[i];
        EXPECT_TRUE(bomb.gameObject().activeSelf());
        EXPECT_NEAR(bomb.transform().localScale().x, 0.5f, 0.02f);
        EXPECT_LT(AngleBetween(bomb.Model()->localRotation(), turned[i]), 1e-4f) << "the roll goes on";
        EXPECT_EQ(bomb.WaypointReached().Count(), 0u);
        // A bomb on its way out of a finished painting spoils nothing more.
        EXPECT_EQ(bomb.Handle(Red), ClickHandleStrategy::None);
    }
    world.Step(7);
    for (Bomb* bomb : rolling) {
        EXPECT_FALSE(bomb->gameObject().activeSelf());
        EXPECT_EQ(bomb->transform().localScale(), glm::vec3(1.0f));
    }
    EXPECT_EQ(pool->IdleCount(), 2u);

    world.Step(300);  // five more emission marks pass
    EXPECT_TRUE(manager->Bombs().empty());
    EXPECT_EQ(ActiveCopies(), 0);
    EXPECT_EQ(pool->IdleCount(), 2u);

    manager->CompleteLevel();  // leaving the level finds nothing more to hide
    EXPECT_EQ(pool->IdleCount(), 2u);

    // The next level emits afresh: fresh handlers, and taps count again.
    manager->BeginLevel(level.Token());
    world.Step(60);
    ASSERT_EQ(manager->Bombs().size(), 1u);
    EXPECT_EQ(manager->Bombs()[0]->WaypointReached().Count(), 1u);
    EXPECT_EQ(manager->Bombs()[0]->Handle(Red), ClickHandleStrategy::ClearBlob);
}

TEST_F(BombTest, LeavingTheLevelTokenEndsTheEmission) {
    MakeManager(1.0f, 3);
    manager->BeginLevel(level.Token());
    world.Step(60);
    ASSERT_EQ(manager->Bombs().size(), 1u);
    level.Cancel();
    world.Step(180);
    EXPECT_EQ(manager->Bombs().size(), 1u);
    EXPECT_EQ(pool->PoolTransform().childCount(), 1u);
}

// The model rolls about the axes given by the agent's desired direction, one frame's worth per pass,
// starting inside MoveToPoint; a bomb that wants to go nowhere does not turn it.
struct RollCase {
    const char* name;
    glm::vec3 target;
    bool stopped;
    glm::vec3 axis;  // the model's local turning axis (unused when stopped)
};

struct BombRollTest : BombTest, ::testing::WithParamInterface<RollCase> {};

TEST_P(BombRollTest, ModelTurnsAlongTheDesiredVelocity) {
    const RollCase& c = GetParam();
    MakeManager(1.0f, 1);
    Bomb& bomb = *pool->Get();
    bomb.agent->Warp(glm::vec3(0.0f));
    world.Step(1);  // a frame time to roll by
    if (c.stopped) {
        bomb.agent->SetIsStopped(true);
    }
    int arrivals = 0;
    bomb.WaypointReached().Subscribe([&](Bomb&) { ++arrivals; });
    bomb.MoveToPoint(c.target, level.Token());
    constexpr int Frames = 10;
    world.Step(Frames);

    const glm::quat turned = bomb.Model()->localRotation();
    ASSERT_FALSE(std::isnan(turned.w));
    EXPECT_EQ(arrivals, 0);
    if (c.stopped) {
        EXPECT_LT(AngleBetween(turned, glm::quat(1, 0, 0, 0)), 1e-3f);
        EXPECT_GT(bomb.agent->remainingDistance(), 0.3f);
        return;
    }
    // One pass in MoveToPoint and one after each frame, each by speedMultiplier degrees per second.
    const float degrees = SpeedMultiplier * static_cast<float>(TestWorld::FrameTime) * (Frames + 1);
    EXPECT_LT(AngleBetween(turned, glm::angleAxis(glm::radians(degrees), c.axis)), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Directions, BombRollTest,
                         ::testing::Values(RollCase{"AlongX", {5, 0, 0}, false, {1, 0, 0}},
                                           RollCase{"AlongZ", {0, 0, 5}, false, {0, 1, 0}},
                                           RollCase{"Backwards", {-5, 0, 0}, false, {-1, 0, 0}},
                                           RollCase{"Stopped", {5, 0, 0}, true, {0, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BombTest, ArrivalIsRaisedOnceAndACancelledRollEndsSilently) {
    MakeManager(1.0f, 1);
    Bomb& bomb = *pool->Get();
    bomb.agent->Warp(glm::vec3(0.0f));
    int arrivals = 0;
    bomb.WaypointReached().Subscribe([&](Bomb& b) {
        EXPECT_EQ(&b, &bomb);
        EXPECT_LE(b.agent->remainingDistance(), 0.3f);
        ++arrivals;
    });
    bomb.MoveToPoint(glm::vec3(1.0f, 0.0f, 0.0f), level.Token());
    world.Step(240);
    EXPECT_EQ(arrivals, 1);

    Engine::CancellationTokenSource roll;
    bomb.MoveToPoint(glm::vec3(-4.0f, 0.0f, 0.0f), roll.Token());
    world.Step(10);
    roll.Cancel();
    world.Step(1);
    const glm::quat atCancel = bomb.Model()->localRotation();
    world.Step(240);  // the agent walks on to its target, but nobody hears of it
    EXPECT_EQ(arrivals, 1);
    EXPECT_LT(AngleBetween(bomb.Model()->localRotation(), atCancel), 1e-4f);
    EXPECT_NEAR(bomb.Position().x, -4.0f, 0.35f);
}

TEST_F(BombTest, OffTheMeshTheBombStaysWhereItIs) {
    MakeManager(1.0f, 1);
    Bomb& bomb = *pool->Get();
    bomb.agent->Warp(glm::vec3(100.0f, 0.0f, 0.0f));  // beyond the ground
    ASSERT_FALSE(bomb.agent->isOnNavMesh());
    bomb.MoveToPoint(glm::vec3(0.0f), level.Token());
    world.Step(30);
    EXPECT_FALSE(bomb.agent->hasPath());
    EXPECT_EQ(bomb.Position(), glm::vec3(100.0f, 0.0f, 0.0f));
    EXPECT_LT(AngleBetween(bomb.Model()->localRotation(), glm::quat(1, 0, 0, 0)), 1e-4f);
}

}  // namespace
