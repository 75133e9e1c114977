#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "DudesTestSupport.h"
#include "foundation/RandomFixture.h"
#include "game/dudes/DefaultTaskGiver.h"
#include "game/dudes/DudeManager.h"
#include "game/dudes/DudeSpawner.h"
#include "game/dudes/PatrolTaskGiver.h"
#include "game/dudes/WarpWaveTaskGiver.h"
#include "game/dudes/WaypointManager.h"

namespace {

using namespace DudesTest;
using CoreMechanic::Dudes::DudeManager;
using CoreMechanic::Dudes::DudeSpawner;
using CoreMechanic::Dudes::Waypoint;
using CoreMechanic::Dudes::WaypointManager;
using CoreMechanic::Dudes::Behaviours::DefaultTaskGiver;
using CoreMechanic::Dudes::Behaviours::PatrolTaskGiver;
using CoreMechanic::Dudes::Behaviours::WarpWaveTaskGiver;
using Engine::Color;
using Strings = std::vector<std::string>;

constexpr Color Red{0.8f, 0.2f, 0.2f, 1.0f};
constexpr Color Green{0.2f, 0.8f, 0.2f, 1.0f};
constexpr Color Blue{0.2f, 0.2f, 0.8f, 1.0f};
constexpr Color Yellow{0.8f, 0.8f, 0.2f, 1.0f};
constexpr Color Grey{0.5f, 0.5f, 0.5f, 1.0f};  // no blob has it

const std::vector<Waypoint> Level{Waypoint{{-4, 0, 0}, 0.5f, Red}, Waypoint{{0, 0, 4}, 0.5f, Green},
                                  Waypoint{{4, 0, 0}, 0.5f, Blue}, Waypoint{{0, 0, -4}, 0.5f, Yellow}};

// The waypoint whose disc holds `point` (-1 for none): the discs lie far apart.
int WaypointAt(glm::vec3 point) {
    for (size_t i = 0; i < Level.size(); ++i) {
        if (glm::distance(point, Level[i].Center) <= Level[i].Radius) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The givers' world: waypoints, a live-dude manager for priorities and a recording factory.
struct GiverRig {
    explicit GiverRig(const nlohmann::json& overrides = nlohmann::json::object()) : config(MakeConfig(overrides)) {
        waypoints.SetWaypoints(Level);
    }
    Dude& NewDude(const Color& color) {
        Dude& dude = MakeDude(scene.world.scene, "Dude" + std::to_string(dudes++));
        dude.SetColor(color);
        return dude;
    }

    DudesWorld scene;
    Configs::DudesConfig config;
    WaypointManager waypoints{config};
    FakeDudesPool pool{scene.world.scene};
    DudeSpawner spawner{pool, config, *scene.camera};
    DudeManager manager{spawner};
    FakeTaskFactory factory{config};
    Engine::CancellationTokenSource level;
    int dudes = 0;
};

struct TaskGiverTest : SeededRandomTest {};

// --- Default giver

TEST_F(TaskGiverTest, DefaultFirstTaskIsAWalkToTheBlobOfTheDudesColour) {
    GiverRig rig;
    DefaultTaskGiver giver{rig.config, rig.manager, rig.waypoints, rig.factory};
    giver.BeginLevel(rig.level.Token());
    const std::vector<float> table = rig.waypoints.WaypointPercents();

    giver.GiveDefaultTask(rig.NewDude(Blue));
    ASSERT_EQ(rig.factory.Kinds(), Strings{"move"});
    EXPECT_EQ(WaypointAt(rig.factory.calls[0].point), 2);
    EXPECT_EQ(rig.factory.calls[0].priority, 1);  // not a live dude of the manager
    EXPECT_EQ(rig.waypoints.WaypointPercents(), table);

    // A colour without a blob takes the weighted choice, which lowers that waypoint's weight.
    NextDraws({IndexDraw(0), ValueDraw(0.6f)});
    giver.GiveDefaultTask(rig.NewDude(Grey));
    EXPECT_EQ(WaypointAt(rig.factory.calls[1].point), 2);
    EXPECT_NE(rig.waypoints.WaypointPercents(), table);
}

TEST_F(TaskGiverTest, DefaultNextTaskIsDanceWaveOrWalkByCumulativeChance) {
    // Chances equal to exact draw values, so that each bound itself is tried.
    const uint32_t dance = ValueDraw(0.2f), wave = ValueDraw(0.45f), same = ValueDraw(0.3f);
    struct Case {
        uint32_t danceChance, wavingChance, draw;
        std::string expected;
    };
    const Case cases[] = {
        {dance, wave, dance, "dance"},     // r <= DanceChance
        {dance, wave, dance + 1, "wave"},  // just above it
        {dance, wave, wave, "wave"},       // r <= WavingChance
        {dance, wave, wave + 1, "move"},   // just above it
        {same, same, same, "dance"},       // equal chances: never a wave
        {same, same, same + 1, "move"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected + " at " + std::to_string(ValueOf(c.draw)));
        GiverRig rig({{"danceChance", ValueOf(c.danceChance)}, {"wavingChance", ValueOf(c.wavingChance)}});
        ASSERT_EQ(rig.config.DanceChance(), ValueOf(c.danceChance));
        ASSERT_EQ(rig.config.WavingChance(), ValueOf(c.wavingChance));
        DefaultTaskGiver giver{rig.config, rig.manager, rig.waypoints, rig.factory};
        giver.BeginLevel(rig.level.Token());
        NextDraws({c.draw});
        giver.GiveTask(rig.NewDude(Red));
        EXPECT_EQ(rig.factory.Kinds(), Strings{c.expected});
    }
}

TEST_F(TaskGiverTest, DefaultGivesNothingOnceTheLevelIsCancelled) {
    GiverRig rig;
    DefaultTaskGiver giver{rig.config, rig.manager, rig.waypoints, rig.factory};
    giver.BeginLevel(rig.level.Token());
    rig.level.Cancel();
    const Engine::RandomState from = Engine::Random::State();
    giver.GiveTask(rig.NewDude(Red));
    EXPECT_TRUE(rig.factory.calls.empty());
    EXPECT_EQ(DrawsSince(from), 0);
}

TEST_F(TaskGiverTest, NearTheEndWalkersHeadForTheLastBlobsHalfOfTheTime) {
    const uint32_t walk = ValueDraw(0.9f);  // above both chances
    struct Case {
        int visited;  // the first `visited` waypoints are visited
        std::vector<uint32_t> draws;
        int expectedWaypoint;
        int expectedDraws;
    };
    const Case cases[] = {
        // Three left: the weighted choice (fallback index, r) with no extra draw; 0.1 picks waypoint 0.
        {1, {walk, IndexDraw(3), ValueDraw(0.1f), ValueDraw(0.99f)}, 0, 5},
        // Two left, s < 0.5: the second of the two not visited (Yellow).
        {2, {walk, ValueDraw(0.3f), IndexDraw(1), ValueDraw(0.5f)}, 3, 5},
        // Two left, s >= 0.5: the weighted choice, which may well be a visited blob.
        {2, {walk, ValueDraw(0.7f), IndexDraw(3), ValueDraw(0.1f)}, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedWaypoint);
        GiverRig rig;
        for (int i = 0; i < c.visited; ++i) {
            rig.waypoints.SetWaypointVisited(Level[i].Color, Level[i].Color);
        }
        DefaultTaskGiver giver{rig.config, rig.manager, rig.waypoints, rig.factory};
        giver.BeginLevel(rig.level.Token());
        Dude& dude = rig.NewDude(Red);
        const Engine::RandomState from =
            NextDraws({c.draws[0], c.draws[1], c.draws[2], c.draws[3]});
        giver.GiveTask(dude);

        ASSERT_EQ(rig.factory.Kinds(), Strings{"move"});
        EXPECT_EQ(WaypointAt(rig.factory.calls[0].point), c.expectedWaypoint);
        EXPECT_EQ(DrawsSince(from), c.expectedDraws);  // + the two draws of the point inside the disc
    }
}

// --- Patrol giver

TEST_F(TaskGiverTest, APatrolStartsAtHomeAndWalksOutWavesAndComesHome) {
    GiverRig rig;
    rig.factory.frames = 1;
    PatrolTaskGiver giver{rig.manager, rig.factory, rig.waypoints};
    giver.BeginLevel(rig.level.Token());
    Dude& dude = rig.NewDude(Green);

    giver.GiveDefaultTask(dude);
    EXPECT_EQ(giver.LastWaypoint(), Level[1]);
    ASSERT_EQ(rig.factory.Kinds(), Strings{"move"});
    EXPECT_EQ(WaypointAt(rig.factory.calls[0].point), 2);  // the not-visited one after home
    rig.scene.world.Step(2);

    giver.GiveTask(dude);
    // Made wave first, then the walks; queued walk out, wave, walk home.
    EXPECT_EQ(rig.factory.Kinds(), (Strings{"move", "wave", "move", "move"}));
    EXPECT_EQ(WaypointAt(rig.factory.calls[2].point), 2);
    EXPECT_EQ(WaypointAt(rig.factory.calls[3].point), 1);
    for (const auto& call : rig.factory.calls) {
        if (call.kind == "move") {
            EXPECT_EQ(call.priority, 1);
        }
    }
    rig.scene.world.Step(5);
    EXPECT_EQ(rig.factory.log, (Strings{"move 0", "move 0 done", "move 2", "move 2 done", "wave 1", "wave 1 done",
                                        "move 3", "move 3 done"}));
}

TEST_F(TaskGiverTest, APatrolWhoseHomeIsTheLastBlobToVisitStaysAtHome) {
    GiverRig rig;
    for (const Waypoint& w : {Level[0], Level[2], Level[3]}) {
        rig.waypoints.SetWaypointVisited(w.Color, w.Color);
    }
    PatrolTaskGiver giver{rig.manager, rig.factory, rig.waypoints};
    giver.BeginLevel(rig.level.Token());
    Dude& dude = rig.NewDude(Green);
    giver.GiveDefaultTask(dude);
    giver.GiveTask(dude);

    ASSERT_EQ(rig.factory.Kinds(), (Strings{"move", "wave", "move", "move"}));
    EXPECT_EQ(WaypointAt(rig.factory.calls[0].point), 1);
    EXPECT_EQ(WaypointAt(rig.factory.calls[2].point), 1);
    EXPECT_EQ(WaypointAt(rig.factory.calls[3].point), 1);
}

TEST_F(TaskGiverTest, ARecycledPatrolDudeGetsANewHomeAndALevelStartForgetsThem) {
    GiverRig rig;
    PatrolTaskGiver giver{rig.manager, rig.factory, rig.waypoints};
    giver.BeginLevel(rig.level.Token());
    Dude& dude = rig.NewDude(Red);
    giver.GiveDefaultTask(dude);
    dude.SetColor(Blue);  // the same copy, spawned again in another colour
    giver.GiveDefaultTask(dude);
    giver.GiveTask(dude);
    EXPECT_EQ(WaypointAt(rig.factory.calls.back().point), 2);  // home is Blue's now
    EXPECT_EQ(WaypointAt(rig.factory.calls[rig.factory.calls.size() - 2].point), 3);  // the one after Blue

    giver.BeginLevel(rig.level.Token());
    EXPECT_EQ(giver.LastWaypoint(), Waypoint{});
}

// --- Warp and wave giver

TEST_F(TaskGiverTest, AWarpedDudeStandsAtTheExactCentreAndThenWavesForEver) {
    GiverRig rig;
    WarpWaveTaskGiver giver{rig.factory, rig.waypoints};
    giver.BeginLevel(rig.level.Token());
    EXPECT_EQ(giver.LastWaypoint(), Waypoint{});

    Dude& dude = rig.NewDude(Yellow);
    const Engine::RandomState from = Engine::Random::State();
    giver.GiveDefaultTask(dude);
    ASSERT_EQ(rig.factory.Kinds(), Strings{"warp"});
    EXPECT_EQ(rig.factory.calls[0].point, Level[3].Center);
    EXPECT_EQ(giver.LastWaypoint(), Level[3]);
    EXPECT_EQ(DrawsSince(from), 0);  // no random point inside the disc

    giver.GiveTask(dude);
    EXPECT_EQ(rig.factory.Kinds(), (Strings{"warp", "endless wave"}));

    // A colour without a blob warps to the centre of the weighted choice.
    NextDraws({IndexDraw(0), ValueDraw(0.3f)});
    giver.GiveDefaultTask(rig.NewDude(Grey));
    EXPECT_EQ(rig.factory.calls.back().point, Level[1].Center);
}

}  // namespace
