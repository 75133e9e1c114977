#include "game/dudes/DefaultSpawnBehaviour.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "DudesTestSupport.h"
#include "foundation/RandomFixture.h"
#include "game/dudes/DudeManager.h"
#include "game/dudes/DudeSpawner.h"
#include "game/dudes/TutorialSpawnBehaviour.h"
#include "game/dudes/WaypointManager.h"

namespace {

using namespace DudesTest;
using CoreMechanic::Dudes::DudeManager;
using CoreMechanic::Dudes::DudeSpawner;
using CoreMechanic::Dudes::Waypoint;
using CoreMechanic::Dudes::WaypointManager;
using CoreMechanic::Dudes::Behaviours::Behaviour;
using CoreMechanic::Dudes::Behaviours::DefaultSpawnBehaviour;
using CoreMechanic::Dudes::Behaviours::TutorialSpawnBehaviour;
using Engine::Color;

const std::vector<Color> Palette{{0.8f, 0.2f, 0.2f, 1.0f}, {0.2f, 0.8f, 0.2f, 1.0f}, {0.2f, 0.2f, 0.8f, 1.0f},
                                 {0.8f, 0.8f, 0.2f, 1.0f}};

// Spawn delays of 0.5 to 1 s (the first dudes half of that): every spawn under way is done within a second.
constexpr int SpawnFrames = 61;

// The level's dudes with real manager and spawner; the task giver gives nothing.
struct SpawnRig {
    explicit SpawnRig(int maxDudes) { config.SetMaxDudes(maxDudes); }

    void Begin(CoreMechanic::Dudes::Behaviours::ISpawnBehaviour& spawns, std::vector<Color> palette) {
        manager.BeginLevel(Behaviour{&giver, &spawns, false}, palette, level.Token());
    }
    int Live() const { return static_cast<int>(manager.Dudes().size()); }

    DudesWorld scene;
    Configs::DudesConfig config = MakeConfig({{"dudeDelay", {0.5, 1.0}}});
    FakeDudesPool pool{scene.world.scene};
    DudeSpawner spawner{pool, config, *scene.camera};
    DudeManager manager{spawner};
    RecordingTaskGiver giver;
    WaypointManager waypoints{config};
    DefaultSpawnBehaviour defaultSpawns{config, manager, spawner};
    TutorialSpawnBehaviour tutorialSpawns{config, manager, spawner, waypoints};
    Engine::CancellationTokenSource level;
};

struct SpawnBehaviourTest : SeededRandomTest {};

TEST_F(SpawnBehaviourTest, ALevelStartsWithOneDudePerColourAndEachDeathTopsItUpToTheCap) {
    SpawnRig rig(6);
    rig.Begin(rig.defaultSpawns, Palette);
    EXPECT_EQ(rig.defaultSpawns.PendingSpawns(), 4);
    EXPECT_EQ(rig.Live(), 0);
    rig.scene.world.Step(SpawnFrames / 2);  // the first dudes come within half the delay
    EXPECT_EQ(rig.Live(), 4);
    EXPECT_EQ(rig.defaultSpawns.PendingSpawns(), 0);

    rig.manager.KillDude(*rig.manager.Dudes().front());
    EXPECT_EQ(rig.defaultSpawns.PendingSpawns(), 3);  // 6 - 0 pending - 3 live
    rig.scene.world.Step(SpawnFrames);
    EXPECT_EQ(rig.Live(), 6);

    // At the cap a death only replaces the dude.
    rig.manager.KillDude(*rig.manager.Dudes().front());
    EXPECT_EQ(rig.defaultSpawns.PendingSpawns(), 1);
}

TEST_F(SpawnBehaviourTest, DeathsInQuickSuccessionCountTheSpawnsUnderWay) {
    SpawnRig rig(4);
    rig.Begin(rig.defaultSpawns, Palette);
    rig.scene.world.Step(SpawnFrames);
    ASSERT_EQ(rig.Live(), 4);

    rig.manager.KillDude(*rig.manager.Dudes().front());
    EXPECT_EQ(rig.defaultSpawns.PendingSpawns(), 1);  // 4 - 0 - 3
    rig.manager.KillDude(*rig.manager.Dudes().front());
    EXPECT_EQ(rig.defaultSpawns.PendingSpawns(), 2);  // one more: 4 - 1 - 2
    rig.scene.world.Step(SpawnFrames);
    EXPECT_EQ(rig.Live(), 4);
}

TEST_F(SpawnBehaviourTest, TheTutorialKeepsOneDudePerWaypointStillToVisit) {
    struct Case {
        Color tappedBlob;
        int expectedSpawns;
    };
    // Four waypoints, the last one visited already; three to visit and three dudes. One dude is tapped on
    // an unvisited blob (2 left to visit, 2 live: no spawn) or on the visited one (3 left, 2 live: one).
    for (const Case c : {Case{Palette[0], 0}, Case{Palette[3], 1}}) {
        SCOPED_TRACE(c.expectedSpawns);
        SpawnRig rig(10);
        std::vector<Waypoint> level;
        for (int i = 0; i < 4; ++i) {
            level.push_back(Waypoint{{static_cast<float>(i), 0, 0}, 0.5f, Palette[i]});
        }
        rig.waypoints.SetWaypoints(level);
        rig.waypoints.SetWaypointVisited(Palette[3], Palette[3]);
        rig.Begin(rig.tutorialSpawns, {Palette[0], Palette[1], Palette[2]});
        rig.scene.world.Step(SpawnFrames);
        ASSERT_EQ(rig.Live(), 3);

        // The tap marks the blob under the dude visited, then kills the dude.
        rig.waypoints.SetWaypointVisited(c.tappedBlob, Palette[0]);
        rig.manager.KillDude(*rig.manager.Dudes().front());
        EXPECT_EQ(rig.tutorialSpawns.PendingSpawns(), c.expectedSpawns);
        rig.scene.world.Step(SpawnFrames);
        EXPECT_EQ(rig.Live(), 2 + c.expectedSpawns);
    }
}

TEST_F(SpawnBehaviourTest, SpawnsStillWaitingWhenTheLevelEndsNeverComeAndTheCountStartsAfresh) {
    // A won level is cancelled right after it completes; a restart first washes the canvas, so its token
    // is cancelled only after every delay has run out.
    for (const bool cancelAtOnce : {true, false}) {
        SCOPED_TRACE(cancelAtOnce ? "won" : "restarted");
        SpawnRig rig(6);
        rig.Begin(rig.defaultSpawns, Palette);
        rig.scene.world.Step(1);
        ASSERT_EQ(rig.defaultSpawns.PendingSpawns(), 4);

        rig.manager.CompleteLevel();
        if (cancelAtOnce) {
            rig.level.Cancel();
        }
        rig.scene.world.Step(SpawnFrames);
        rig.level.Cancel();
        rig.scene.world.Step(1);
        EXPECT_EQ(rig.pool.made, 0);
        EXPECT_TRUE(rig.spawner.Dudes().empty());  // no stray dude left standing at the edge
        EXPECT_EQ(rig.Live(), 0);
        EXPECT_EQ(rig.giver.log, (std::vector<std::string>{"begin"}));
        EXPECT_EQ(rig.defaultSpawns.DudeSpawned().Count(), 0u);

        // The next level counts only its own spawns.
        Engine::CancellationTokenSource next;
        rig.manager.BeginLevel(Behaviour{&rig.giver, &rig.defaultSpawns, false}, {Palette[0], Palette[1]},
                               next.Token());
        EXPECT_EQ(rig.defaultSpawns.PendingSpawns(), 2);
        rig.scene.world.Step(SpawnFrames);
        EXPECT_EQ(rig.Live(), 2);
        EXPECT_EQ(rig.spawner.Dudes().size(), 2u);
    }
}

}  // namespace
