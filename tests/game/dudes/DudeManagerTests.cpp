#include "game/dudes/DudeManager.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DudesTestSupport.h"
#include "foundation/RandomFixture.h"
#include "game/dudes/DefaultTaskGiver.h"
#include "game/dudes/DudeSpawner.h"
#include "game/dudes/TaskFactory.h"
#include "game/dudes/WarpWaveTaskGiver.h"
#include "game/dudes/WaypointManager.h"

namespace {

using namespace DudesTest;
using CoreMechanic::Dudes::DudeManager;
using CoreMechanic::Dudes::DudeSpawner;
using CoreMechanic::Dudes::Waypoint;
using CoreMechanic::Dudes::WaypointManager;
using CoreMechanic::Dudes::Behaviours::Behaviour;
using Engine::Color;

constexpr Color Red{0.8f, 0.2f, 0.2f, 1.0f};
constexpr Color Green{0.2f, 0.8f, 0.2f, 1.0f};
constexpr Color Blue{0.2f, 0.2f, 0.8f, 1.0f};

struct DudeManagerTest : SeededRandomTest {
    DudeManagerTest() { scene.AddGround(); }

    void Begin(CoreMechanic::Dudes::Behaviours::ITaskGiver& giver) {
        manager.BeginLevel(Behaviour{&giver, &spawns, false}, {Red, Green, Blue}, level.Token());
    }
    // What a spawn behaviour does once a spawn's delay ran out.
    Dude& Spawn() {
        Dude& dude = spawner.SpawnDude();
        spawns.spawned.Invoke(dude);
        return dude;
    }

    DudesWorld scene;
    Configs::DudesConfig config = MakeConfig();
    FakeDudesPool pool{scene.world.scene};
    DudeSpawner spawner{pool, config, *scene.camera};
    DudeManager manager{spawner};
    HandSpawns spawns;
    RecordingTaskGiver giver;
    Engine::CancellationTokenSource level;
};

TEST_F(DudeManagerTest, ANewDudeIsListedAndGetsItsFirstTaskThenOneAfterEachTask) {
    Begin(giver);
    EXPECT_EQ(giver.log, (std::vector<std::string>{"begin"}));
    EXPECT_EQ(spawns.begins, 1);

    Dude& first = Spawn();
    Dude& second = Spawn();
    EXPECT_EQ(manager.Dudes(), (std::vector<Dude*>{&first, &second}));
    std::vector<std::string> log;
    first.Execute(std::make_unique<FakeTask>("walk", log, 1), level.Token()).Forget();
    scene.world.Step(2);
    EXPECT_EQ(giver.log, (std::vector<std::string>{"begin", "default Dude0", "default Dude1", "task Dude0"}));
}

TEST_F(DudeManagerTest, PrioritiesFollowTheOrderOfAppearanceAmongTheLiving) {
    Begin(giver);
    Dude& a = Spawn();
    Dude& b = Spawn();
    Dude& c = Spawn();
    EXPECT_EQ(manager.GetPriority(a), 2);
    EXPECT_EQ(manager.GetPriority(b), 3);
    EXPECT_EQ(manager.GetPriority(c), 4);

    manager.KillDude(a);
    EXPECT_EQ(manager.GetPriority(b), 2);
    EXPECT_EQ(manager.GetPriority(c), 3);
    EXPECT_EQ(manager.GetPriority(a), 1);  // not among the living
}

TEST_F(DudeManagerTest, EachWalkCarriesThePriorityOfItsMoment) {
    // Every task is a walk that ends after a frame.
    Configs::DudesConfig walkers = MakeConfig({{"danceChance", 0.0}, {"wavingChance", 0.0}});
    WaypointManager waypoints{walkers};
    waypoints.SetWaypoints({Waypoint{{-3, 0, 0}, 0.5f, Red}, Waypoint{{0, 0, 3}, 0.5f, Green},
                            Waypoint{{3, 0, 0}, 0.5f, Blue}});
    FakeTaskFactory factory{walkers};
    factory.frames = 1;
    CoreMechanic::Dudes::Behaviours::DefaultTaskGiver tasks{walkers, manager, waypoints, factory};
    Begin(tasks);

    Dude& a = Spawn();
    Dude& b = Spawn();
    Dude& c = Spawn();
    const auto prioritiesOf = [&](const Dude& dude) {
        std::vector<int> priorities;
        for (const auto& call : factory.calls) {
            if (call.dude == &dude) {
                EXPECT_EQ(call.kind, "move");
                priorities.push_back(call.priority);
            }
        }
        return priorities;
    };
    EXPECT_EQ(prioritiesOf(a), (std::vector<int>{2}));
    EXPECT_EQ(prioritiesOf(b), (std::vector<int>{3}));
    EXPECT_EQ(prioritiesOf(c), (std::vector<int>{4}));

    scene.world.Step(1);  // each first walk ends; the next walks keep the ranks
    EXPECT_EQ(prioritiesOf(b), (std::vector<int>{3, 3}));

    manager.KillDude(a);
    scene.world.Step(1);
    EXPECT_EQ(prioritiesOf(a), (std::vector<int>{2, 2}));  // a dying dude is given nothing more
    EXPECT_EQ(prioritiesOf(b), (std::vector<int>{3, 3, 2}));
    EXPECT_EQ(prioritiesOf(c), (std::vector<int>{4, 4, 3}));
}

TEST_F(DudeManagerTest, ATutorialDudeStandsAtTheCentreOfItsBlobInTheFrameOfItsSpawnAndWaves) {
    WaypointManager waypoints{config};
    const Waypoint green{{1.25f, 0.0f, 2.75f}, 0.8f, Green};
    waypoints.SetWaypoints({Waypoint{{-3, 0, 0}, 0.5f, Red}, green});
    CoreMechanic::Dudes::TaskFactory factory{config};
    CoreMechanic::Dudes::Behaviours::WarpWaveTaskGiver tasks{factory, waypoints};
    Begin(tasks);

    // A dude as the spawner hands it out, at the edge of the view; the real tasks need its animator.
    Dude& dude = MakeDude(scene.world.scene, "Tutor", {.agent = false, .animator = true});
    dude.SetColor(Green);
    dude.transform().SetPosition({-6.0f, 0.0f, 1.0f});
    spawns.spawned.Invoke(dude);
    EXPECT_EQ(dude.transform().position(), green.Center);

    // The warp is over at once; the wave that follows keeps it there until it dies.
    scene.world.Step(120);
    EXPECT_EQ(dude.transform().position(), green.Center);
    EXPECT_TRUE(dude.DudeAnimator().GetTrigger("wave"));
    EXPECT_FALSE(dude.DudeAnimator().GetTrigger("completed"));  // the wave is still going
    EXPECT_EQ(manager.Dudes(), (std::vector<Dude*>{&dude}));
}

TEST_F(DudeManagerTest, ATappedDudeLeavesTheListBeforeItsDeathIsAnnounced) {
    Begin(giver);
    Dude& a = Spawn();
    Dude& b = Spawn();
    std::vector<size_t> liveAtKill;
    std::vector<Dude*> killed;
    manager.DudeKilled().Subscribe([&](Dude& dude) {
        killed.push_back(&dude);
        liveAtKill.push_back(manager.Dudes().size());
        EXPECT_EQ(std::ranges::count(manager.Dudes(), &dude), 0);
    });

    // As the tap handling does: a copy of the action, run after the blob was painted.
    const std::function<void()> onHandled = a.OnHandled();
    onHandled();
    EXPECT_EQ(killed, (std::vector<Dude*>{&a}));
    EXPECT_EQ(liveAtKill, (std::vector<size_t>{1}));
    EXPECT_EQ(spawner.Dudes(), (std::vector<Dude*>{&b}));

    // A second tap on the dying dude, or an explosion, no longer reaches the manager.
    a.OnHandled()();
    a.Explode();
    EXPECT_EQ(killed.size(), 1u);

    // An explosion kills like a tap.
    b.Explode();
    EXPECT_EQ(killed, (std::vector<Dude*>{&a, &b}));
    EXPECT_TRUE(manager.Dudes().empty());

    scene.world.Step(2);
    DeathAnimator(a).Finish();
    DeathAnimator(b).Finish();
    scene.world.Step(1);
    EXPECT_EQ(pool.Returns(a), 1);
    EXPECT_EQ(pool.Returns(b), 1);
}

TEST_F(DudeManagerTest, CompletingTheLevelSweepsEveryDudeAtOnce) {
    Begin(giver);
    Dude& a = Spawn();
    Dude& b = Spawn();
    Dude& c = Spawn();
    manager.KillDude(b);  // dying when the level ends

    manager.CompleteLevel();
    EXPECT_EQ(spawns.completes, 1);
    EXPECT_TRUE(manager.Dudes().empty());
    EXPECT_TRUE(spawner.Dudes().empty());
    EXPECT_EQ(pool.Returns(a), 1);
    EXPECT_EQ(pool.Returns(c), 1);
    EXPECT_EQ(spawns.spawned.Count(), 0u);  // no spawn reaches the manager any more

    level.Cancel();  // the game flow cancels the level right after
    scene.world.Step(2);
    EXPECT_EQ(pool.Returns(b), 1);  // its death was cut short, but it is back
    EXPECT_EQ(pool.Returns(a), 1);
}

// A finished painting: no dude comes any more, every live dude runs its celebration (with its rank), and
// once that ends it is given nothing more; a second call changes nothing; the next level gives tasks again.
TEST_F(DudeManagerTest, CelebratingStopsTheSpawnsRunsEachLiveDudesCelebrationAndGivesNothingAfterIt) {
    Begin(giver);
    Dude& a = Spawn();
    Dude& b = Spawn();
    Dude& c = Spawn();
    manager.KillDude(b);  // tapped just before: it is not among those that cheer
    std::vector<std::string> log;
    std::vector<std::string> asked;
    const DudeManager::CelebrationTask cheer = [&](Dude& dude, int priority) {
        asked.push_back(dude.gameObject().name() + " " + std::to_string(priority));
        return std::make_unique<FakeTask>("cheer " + dude.gameObject().name(), log, 3);
    };
    manager.Celebrate(cheer);
    EXPECT_TRUE(manager.Celebrating());
    EXPECT_EQ(spawns.completes, 1);
    EXPECT_EQ(spawns.spawned.Count(), 0u);
    EXPECT_EQ(asked, (std::vector<std::string>{"Dude0 2", "Dude2 3"}));
    manager.Celebrate(cheer);
    EXPECT_EQ(asked.size(), 2u);

    scene.world.Step(10);
    EXPECT_EQ(log, (std::vector<std::string>{"cheer Dude0", "cheer Dude2", "cheer Dude0 done", "cheer Dude2 done"}));
    EXPECT_EQ(giver.log, (std::vector<std::string>{"begin", "default Dude0", "default Dude1", "default Dude2"}))
        << "a dude that has cheered stays where it is";
    EXPECT_EQ(manager.Dudes(), (std::vector<Dude*>{&a, &c}));

    manager.CompleteLevel();
    Begin(giver);
    EXPECT_FALSE(manager.Celebrating());
    Dude& next = Spawn();
    std::vector<std::string> walk;
    next.Execute(std::make_unique<FakeTask>("walk", walk, 1), level.Token()).Forget();
    scene.world.Step(2);
    EXPECT_EQ(giver.log.back(), "task " + next.gameObject().name());
}

}  // namespace
