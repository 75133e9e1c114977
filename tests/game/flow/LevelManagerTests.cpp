// The level switchboard: level start and end across dudes, bombs and waypoints, completion, and which
// tap reaches the game.
#include "game/flow/LevelManager.h"

#include <gtest/gtest.h>

#include "foundation/DudesConfig.h"
#include "game/dudes/BehaviourProvider.h"
#include "game/dudes/WaypointManager.h"
#include "game/flow/LevelFakes.h"
#include "support/TestWorld.h"

namespace {

using namespace FlowTesting;
using CoreMechanic::LevelManager;
using CoreMechanic::Dudes::ClickHandleStrategy;
using CoreMechanic::Dudes::IClickable;
using CoreMechanic::Dudes::Waypoint;
using CoreMechanic::Dudes::Behaviours::Behaviour;
using CoreMechanic::Dudes::Behaviours::BehaviourOverrides;
using CoreMechanic::Dudes::Behaviours::BehaviourProvider;
using Engine::Color;

const Color Red(1, 0, 0, 1);
const Color Green(0, 1, 0, 1);

// The fakes dudes and bombs write into log, so it is declared ahead of them; manager comes after
// everything it is built from. Keep this order when adding members, because initialisation follows
// declaration order and not the initialiser list.
class LevelManagerTest : public testing::Test {
protected:
    LevelManagerTest()
        : config(Configs::DudesConfig::Load(std::filesystem::path(PD_ASSETS_DIR) / "configs/DudesConfig.json")),
          waypoints(config),
          manager(dudes, bombs, waypoints, input) {
        manager.Completed().Subscribe([this] { log.push_back("completed"); });
        manager.PlayerClicked().Subscribe([this](IClickable& c) { clicked.push_back(&c); });
    }

    // Starts a level with two waypoints, Red at x = 0 and Green at x = 3, and the matching colour
    // list. Only hasBombs varies between tests.
    void Begin(bool hasBombs) {
        Behaviour behaviour{&tasks, &spawns, hasBombs};
        manager.BeginLevel(behaviour, {Red, Green},
                           {Waypoint{{0, 0, 0}, 1.0f, Red}, Waypoint{{3, 0, 0}, 1.0f, Green}}, cts.Token());
    }

    TestWorld world;
    Log log;
    FakeDudes dudes{log};
    FakeBombs bombs{log};
    FakeInput input;
    FakeSpawns spawns;
    FakeTasks tasks;
    Configs::DudesConfig config;
    CoreMechanic::Dudes::WaypointManager waypoints;
    LevelManager manager;
    Engine::CancellationTokenSource cts;
    std::vector<IClickable*> clicked;
};

TEST_F(LevelManagerTest, BombsStartOnlyWhenTheBehaviourHasThemButAlwaysComplete) {
    Begin(/*hasBombs=*/false);
    EXPECT_EQ(log, (Log{"dudes.begin"}));
    EXPECT_EQ(manager.TotalWaypointCount(), 2);
    EXPECT_EQ(dudes.colors, (std::vector<Color>{Red, Green}));
    // The token is handed through unchanged, so cancelling cts reaches the dudes started for this
    // level.
    EXPECT_EQ(dudes.token, cts.Token());
    // Completion is passed to the bombs even though this level never began them, so their
    // completion has to cope with not having been started.
    manager.CompleteLevel();
    EXPECT_EQ(log, (Log{"dudes.begin", "dudes.complete", "bombs.complete"}));

    log.clear();
    Begin(/*hasBombs=*/true);
    EXPECT_EQ(log, (Log{"dudes.begin", "bombs.begin"}));
}

TEST_F(LevelManagerTest, VisitingTheLastWaypointStopsBombsBeforeCompletedAndCountsFollowTheWaypoints) {
    Begin(true);
    // The first argument picks the waypoint, the second is the colour it is visited with. Red
    // visited with Green counts as visited but not as correct, hence 1 visited, 1 left and 0
    // correct.
    manager.SetWaypointVisited(Red, Green);
    EXPECT_EQ(manager.VisitedWaypointCount(), 1);
    EXPECT_EQ(manager.NotVisitedWaypointCount(), 1);
    EXPECT_EQ(manager.CorrectWaypointCount(), 0);
    // Clearing here leaves just the entries of the final visit, so the next check also proves that
    // dudes.complete is absent.
    log.clear();
    manager.SetWaypointVisited(Green, Green);
    EXPECT_EQ(log, (Log{"bombs.complete", "completed"}));  // dudes walk on
    EXPECT_EQ(manager.CorrectWaypointCount(), 1);

    // Clearing takes the Red waypoint out of the visited count again, 2 down to 1, even though the
    // level has already completed.
    manager.ClearWaypoint(Red);
    EXPECT_EQ(manager.VisitedWaypointCount(), 1);
    EXPECT_EQ(manager.NotVisitedWaypointCount(), 1);
}

TEST_F(LevelManagerTest, OnlyTheNearestColliderOnTheTappableLayerDecides) {
    // The target sits at y = 1 above the origin, so a ray straight down onto {0, 0, 0} passes
    // through it.
    auto& near = TapTarget::Make(world.scene, {0, 1, 0}, Red, ClickHandleStrategy::PaintBlob);
    input.rays.Invoke(RayDownOnto({0, 0, 0}));
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], &near);

    clicked.clear();
    input.rays.Invoke(RayDownOnto({5, 0, 0}));  // nothing there
    EXPECT_TRUE(clicked.empty());

    // A plain box on the tappable layer above a tappable thing swallows the tap.
    Engine::GameObject& lid = world.scene.CreateGameObject("Lid");
    lid.SetLayer(LevelManager::ClickableLayer);
    lid.transform().SetPosition({0, 2, 0});
    lid.AddComponent<Engine::BoxCollider>();
    // The lid at y = 2 is hit before the target at y = 1. It holds no IClickable, and the search
    // must stop there instead of going on to the next collider.
    input.rays.Invoke(RayDownOnto({0, 0, 0}));
    EXPECT_TRUE(clicked.empty());

    // Tappable things on other layers are not seen at all, even in front.
    auto& other = TapTarget::Make(world.scene, {2, 1, 0}, Red, ClickHandleStrategy::PaintBlob, /*layer=*/0);
    auto& behind = TapTarget::Make(world.scene, {2, 0.5f, 0}, Red, ClickHandleStrategy::PaintBlob);
    // The ray meets other at y = 1 before behind at y = 0.5. Layer 0 has to be filtered out before
    // the nearest hit is chosen, or this tap would be swallowed like the one under the lid.
    input.rays.Invoke(RayDownOnto({2, 0, 0}));
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], &behind);
    EXPECT_NE(clicked[0], &other);
}

TEST(BehaviourProviderTest, EachValueGetsItsTableEntryAndUnknownValuesPlayAsDefault) {
    FakeSpawns defaultSpawn, tutorialSpawn;
    FakeTasks defaultTasks, warpWave, patrol;
    const BehaviourProvider provider(defaultSpawn, tutorialSpawn, defaultTasks, warpWave, patrol);
    struct Row {
        BehaviourOverrides value;
        Engine::Event<CoreMechanic::Dudes::Dude&>* spawn;
        FakeTasks* tasks;
        bool bombs;
    };
    // The tutorial spawn goes with the two Tutorial values, while plain Patrol combines the
    // default spawn with the patrol tasks and keeps bombs. The last row casts 9, a value outside
    // the table, and expects the same entry as Default.
    const Row rows[] = {
        {BehaviourOverrides::Default, &defaultSpawn.spawned, &defaultTasks, true},
        {BehaviourOverrides::TutorialWarpAndWave, &tutorialSpawn.spawned, &warpWave, false},
        {BehaviourOverrides::TutorialPatrol, &tutorialSpawn.spawned, &patrol, false},
        {BehaviourOverrides::Patrol, &defaultSpawn.spawned, &patrol, true},
        {BehaviourOverrides::DefaultNoBombs, &defaultSpawn.spawned, &defaultTasks, false},
        {static_cast<BehaviourOverrides>(9), &defaultSpawn.spawned, &defaultTasks, true},
    };
    for (const Row& row : rows) {
        const Behaviour b = provider[row.value];
        SCOPED_TRACE(static_cast<int>(row.value));
        // Compares event addresses: both spawn fakes have the same type, so identity is what tells
        // them apart.
        EXPECT_EQ(&b.SpawnBehaviour->DudeSpawned(), row.spawn);
        EXPECT_EQ(b.TaskGiver, row.tasks);
        EXPECT_EQ(b.HasBombs, row.bombs);
    }
}

}  // namespace
