// Counts every heap allocation of the process, so it lives in a test executable of its own.
#include <gtest/gtest.h>

#include "engine/core/Awaitables.h"
#include "engine/core/Event.h"
#include "engine/anim/Animator.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Task.h"
#include "engine/math/AnimationCurve.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/Tweens.h"
#include "foundation/DudesConfig.h"
#include "game/dudes/WaypointManager.h"
#include "foundation/Pool.h"

#include <memory>
#include <optional>
#include <vector>

#include "support/AllocationCounter.h"

using namespace Engine;

namespace {

Task<int> Child(int frames, CancellationToken ct) {
    for (int i = 0; i < frames; ++i) {
        co_await NextFrame(PlayerLoopTiming::Update, ct);
    }
    co_return frames;
}

// Never returns by itself: only a cancelled token ends it. It holds the event and counter by
// reference, so both must outlive the detached task.
Task<> Worker(int id, CancellationToken ct, Event<int>& ev, int& counter) {
    for (;;) {
        // The id spreads the workers over different frames: id 7 waits 0.07 s and then runs a
        // child of 2 frames.
        co_await Delay(0.05 + 0.01 * (id % 5), ct);
        counter += co_await Child(1 + id % 3, ct);
        // The counter only grows from 0, so this condition holds at its first check.
        co_await WaitUntil([&counter] { return counter >= 0; }, PlayerLoopTiming::LastUpdate, ct);
        co_await Yield(PlayerLoopTiming::LateUpdate, ct);
        ev.Invoke(id);
    }
}

Task<> WaitTwoFrames(CancellationToken ct, int& cancelled) {
    try {
        co_await NextFrame(PlayerLoopTiming::Update, ct);
        co_await NextFrame(PlayerLoopTiming::Update, ct);
    } catch (const OperationCanceledException&) {
        ++cancelled;
    }
}

}  // namespace

// What a dude does at every turn: a source linked to the level's and its object's tokens, a task on it,
// often cancelled (a wait that throws), and a tween eased by a curve.
TEST(NoAllocationTest, LinkedSourcesCancelledWaitsAndTweensAllocateNothingOnceWarm) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "frames are not pooled under AddressSanitizer";
#endif
    PlayerLoop loop;
    TweenManager tweens;
    CancellationTokenSource level;
    CancellationTokenSource owner;
    std::optional<CancellationTokenSource> turn;
    const AnimationCurve curve = AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
    float value = 0.0f;
    int cancelled = 0;
    const auto frame = [&](int i) {
        turn = CancellationTokenSource::CreateLinkedTokenSource(level.Token(), owner.Token());
        WaitTwoFrames(turn->Token(), cancelled).Forget();
        if (i % 3 == 0) {
            turn->Cancel();
        }
        Tweens::To([&value] { return value; }, [&value](const float& v) { value = v; }, 1.0f, 0.05f).SetEase(curve);
        loop.RunFrame(1.0 / 60.0);
        tweens.Update(1.0f / 60.0f);
    };
    for (int i = 0; i < 300; ++i) {
        frame(i);  // warm-up: the pools grow to their working size
    }
    ASSERT_TRUE(AllocationCounterInstalled());
    const long before = g_heapAllocations;
    const int cancelledBefore = cancelled;
    for (int i = 0; i < 600; ++i) {
        frame(i);
    }
    EXPECT_EQ(g_heapAllocations - before, 0);
    EXPECT_EQ(cancelled - cancelledBefore, 200);  // the cancelled turns ended their waits by throwing
    level.Cancel();
    loop.RunFrame(1.0 / 60.0);
    EXPECT_EQ(loop.Tasks().DetachedCount(), 0u);
}

TEST(NoAllocationTest, WarmFrameLoopWithRunningTasksAllocatesNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "frames are not pooled under AddressSanitizer";
#endif
    PlayerLoop loop;
    CancellationTokenSource cts;
    Event<int> ev;
    int raised = 0;
    ev += [&raised](int) { ++raised; };
    int counter = 0;
    for (int i = 0; i < 200; ++i) {
        Worker(i, cts.Token(), ev, counter).Forget();
    }
    for (int i = 0; i < 1200; ++i) {
        loop.RunFrame(1.0 / 60.0);  // warm-up: the frame pool grows to its working size
    }
    // Without the counting hook the difference below would be 0 whatever happened.
    ASSERT_TRUE(AllocationCounterInstalled());
    const long before = g_heapAllocations;
    const auto poolBefore = FramePool::GetStats().heapBlocks;
    const int raisedBefore = raised;
    for (int i = 0; i < 600; ++i) {
        loop.RunFrame(1.0 / 60.0);
    }
    EXPECT_EQ(g_heapAllocations - before, 0) << "frame pool grew by " << FramePool::GetStats().heapBlocks - poolBefore;
    EXPECT_GT(raised - raisedBefore, 1000);  // the tasks really ran
    cts.Cancel();
    // All the waits carry the token, so one frame is enough to end every worker.
    loop.RunFrame(1.0 / 60.0);
    EXPECT_EQ(loop.Tasks().DetachedCount(), 0u);
}

// A spawn or a tap hands out handlers and callbacks that hold a pointer, a token, a position: more than
// std::function keeps in place, all held inside the event, the tween, the sequence and the token's list.
TEST(NoAllocationTest, HandlersAndCallbacksOfAFewCapturesAllocateNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "tweens are not pooled under AddressSanitizer";
#endif
    PlayerLoop loop;
    TweenManager tweens;
    CancellationTokenSource owner;
    Event<int> spawned;
    const glm::vec3 position(1.0f, 2.0f, 3.0f);
    float value = 0.0f;
    long sum = 0;
    const auto frame = [&] {
        long* total = &sum;
        const CancellationToken ct = owner.Token();
        const auto id = spawned.Subscribe([total, ct, position](int n) {
            *total += ct.IsCancellationRequested() ? 0 : n * static_cast<long>(position.x);  // 1
        });
        spawned.Invoke(1);
        spawned.Unsubscribe(id);
        Tweens::To([&value, position] { return value * position.x; },
                   [&value, position](const float& v) { value = v / position.x; }, 1.0f, 0.05f)
            .OnComplete([total, ct, position] { *total += ct.IsCancellationRequested() ? 0 : static_cast<long>(position.y); })
            .OnKill([total, ct, position] { *total += ct.IsCancellationRequested() ? 0 : static_cast<long>(position.z); });
        Tweens::Sequence().AppendInterval(0.02f).AppendCallback([total, ct, position] {
            *total += ct.IsCancellationRequested() ? 0 : static_cast<long>(position.x);
        });
        {
            const CancellationTokenRegistration registration = ct.Register([total, ct, position] {
                *total += ct.IsCancellationRequested() ? static_cast<long>(position.x) : 0;
            });
        }
        loop.RunFrame(1.0 / 60.0);
        tweens.Update(1.0f / 60.0f);
    };
    for (int i = 0; i < 300; ++i) {
        frame();  // warm-up: the pools and lists grow to their working size
    }
    ASSERT_TRUE(AllocationCounterInstalled());
    const long before = g_heapAllocations;
    const long sumBefore = sum;
    for (int i = 0; i < 600; ++i) {
        frame();
    }
    EXPECT_EQ(g_heapAllocations - before, 0);
    // Every handler ran (1 a frame), and every tween and sequence made meanwhile ended (2 + 3 + 1 each).
    EXPECT_EQ(sum - sumBefore, 600 * 7);
}

namespace {

// A store that takes every batch and keeps the last one's keys and values' sizes, allocating nothing.
class CountingBackend final : public IPrefsBackend {
public:
    bool Load(PrefMap&) override { return true; }
    bool IsReadOnly() const override { return false; }
    bool OpenForWriting() override { return true; }
    bool Apply(const PrefsBatch& batch, PrefsDurability) override {
        ++applied;
        changes += static_cast<long>(batch.changes.size());
        for (const PrefChange& change : batch.changes) {
            if (change.value && change.value->index() == 2) {
                stringBytes += static_cast<long>(std::get<std::string>(*change.value).size());
            }
            deletes += change.value ? 0 : 1;
            ints += change.value && change.value->index() == 0 ? 1 : 0;
        }
        return true;
    }
    bool Sync() override { return true; }
    std::string LastError() const override { return {}; }
    PrefsFault LastFault() const override { return PrefsFault::None; }

    long applied = 0;
    long changes = 0;
    long stringBytes = 0;
    long deletes = 0;
    long ints = 0;
};

}  // namespace

// A painting's progress is stored as a string at every tap, with a counter or two beside it, and the frame
// loop commits what changed: once each key has been written, neither the writes nor the commits allocate.
TEST(NoAllocationTest, StringsAndCountersWrittenOverAndCommittedAllocateNothing) {
    CountingBackend backend;
    PlayerPrefs prefs(backend);
    std::string progress;
    const auto frame = [&](int i) {
        progress.assign(static_cast<size_t>(40 + i % 60), static_cast<char>('a' + i % 26));
        prefs.SetString("PaintingInProgress", progress);
        if (i % 3 == 0) {
            prefs.SetInt("Taps", i);
        }
        if (i % 5 == 0) {
            prefs.SetFloat("Volume", static_cast<float>(i % 10) / 10.0f);
            prefs.SetString("LastPainting", i % 2 == 0 ? "a_painting_with_a_long_name" : "another_painting_name");
        }
        prefs.CommitFrame();
    };
    for (int i = 0; i < 200; ++i) {
        frame(i);  // warm-up: every key written, the strings at their longest
    }
    ASSERT_TRUE(AllocationCounterInstalled());
    const long before = g_heapAllocations;
    const long appliedBefore = backend.applied;
    for (int i = 0; i < 600; ++i) {
        frame(i);
    }
    EXPECT_EQ(g_heapAllocations - before, 0);
    EXPECT_EQ(backend.applied - appliedBefore, 600);
    EXPECT_EQ(prefs.GetString("PaintingInProgress"), progress);
}

// A painting's progress is deleted at every restart and win and written again, longer and longer, by the
// next level's taps, and a flag is written the first time at some level's start: with their room reserved
// at set-up, none of that allocates, from the very first time.
TEST(NoAllocationTest, AReservedStringDeletedAndWrittenAgainLongerThanEverAllocatesNothing) {
    constexpr size_t Longest = 300;
    CountingBackend backend;
    PlayerPrefs prefs(backend);
    prefs.SetString("PaintingInProgress", "short");
    prefs.CommitFrame();
    prefs.Reserve("PaintingInProgress", Longest);
    prefs.Reserve("PromptShown");
    EXPECT_FALSE(prefs.HasKey("PromptShown")) << "a reserved key is not stored";
    std::string progress;
    progress.reserve(Longest);
    ASSERT_TRUE(AllocationCounterInstalled());
    const long before = g_heapAllocations;
    long expectedBytes = 0;
    for (int level = 0; level < 3; ++level) {
        for (size_t length = 10; length <= Longest; length += 29) {
            progress.assign(length, static_cast<char>('a' + level));
            prefs.SetString("PaintingInProgress", progress);
            prefs.CommitFrame();
            expectedBytes += static_cast<long>(length);
        }
        prefs.DeleteKey("PaintingInProgress");
        if (level == 1) {
            prefs.SetInt("PromptShown", 1);
        }
        prefs.CommitFrame();
        EXPECT_FALSE(prefs.HasKey("PaintingInProgress"));
    }
    const long allocations = g_heapAllocations - before;
    EXPECT_EQ(allocations, 0);
    // What reached the store is the writes and the deletes, in full.
    EXPECT_EQ(backend.stringBytes, 5 + expectedBytes);
    EXPECT_EQ(backend.deletes, 3);
    EXPECT_EQ(backend.ints, 1);
    EXPECT_EQ(prefs.GetInt("PromptShown", 0), 1);
    prefs.SetString("PaintingInProgress", "again");
    EXPECT_EQ(prefs.GetString("PaintingInProgress"), "again");
}

// Levels of different sizes start one after another on the waypoint lists sized at set-up for the
// largest: no level start allocates, the first one included, and each sees only its own waypoints.
TEST(NoAllocationTest, WaypointsOfEveryLevelStartInTheRoomReservedForTheLargest) {
    const Configs::DudesConfig config = Configs::DudesConfig::Parse(
        R"({"dudeSpeed": 1.6, "maxDudes": 6, "defaultMaxDudes": 6, "dudePrefab": "Dude", "bombPrefab": "Bomb",
            "dudesLayer": 256, "dudeDelay": [0.6, 1.4], "animationTime": [1.5, 3.0], "danceChance": 0.15,
            "wavingChance": 0.3, "bombChance": 0.1, "distanceToStop": 0.1, "colorPercentModifier": 0.5,
            "sameColorWaypointChance": 0.5, "waypointPercentModifier": 0.5, "deathSounds": ["Sounds/pop1"]})",
        "DudesConfig for the level start");
    constexpr size_t Largest = 40;
    std::vector<std::vector<CoreMechanic::Dudes::Waypoint>> levels;
    for (const size_t size : {size_t{3}, Largest, size_t{17}, Largest}) {
        auto& level = levels.emplace_back();
        for (size_t i = 0; i < size; ++i) {
            level.push_back({glm::vec3(static_cast<float>(i), 0.0f, 1.0f), 0.5f,
                             Color(static_cast<float>(i) / Largest, 0.5f, 1.0f - static_cast<float>(size) / 100.0f, 1.0f)});
        }
    }
    CoreMechanic::Dudes::WaypointManager manager(config);
    manager.Reserve(Largest);
    ASSERT_TRUE(AllocationCounterInstalled());
    const long before = g_heapAllocations;
    for (const auto& level : levels) {
        manager.SetWaypoints(level);
        manager.SetWaypointVisited(level.front().Color, Color(1, 0, 0, 1));
        EXPECT_EQ(manager.WaypointsCount(), static_cast<int>(level.size()));
        EXPECT_EQ(manager.NotVisitedWaypoints().size(), level.size() - 1);
    }
    EXPECT_EQ(g_heapAllocations - before, 0);
}

// A new object's events take their first listeners (a spawned dude's, a panel's buttons): two per event
// stay inside it; a third goes to the heap; every one of them is still called, in order.
TEST(FirstUseAllocationTest, AnEventsFirstTwoSubscriptionsAllocateNothing) {
    std::vector<std::unique_ptr<Event<int>>> events;
    for (int i = 0; i < 8; ++i) {
        events.push_back(std::make_unique<Event<int>>());
    }
    std::vector<int> calls;
    ASSERT_TRUE(AllocationCounterInstalled());
    const long before = g_heapAllocations;
    for (auto& event : events) {
        *event += [&calls](int v) { calls.push_back(v); };
        const auto second = event->Subscribe([&calls](int v) { calls.push_back(10 * v); });
        event->Unsubscribe(second);
        *event += [&calls](int v) { calls.push_back(100 * v); };
    }
    EXPECT_EQ(g_heapAllocations - before, 0);
    calls.reserve(64);
    *events[0] += [&calls](int v) { calls.push_back(1000 * v); };  // the third: on the heap
    events[0]->Invoke(2);
    EXPECT_EQ(calls, (std::vector<int>{2, 200, 2000}));
    EXPECT_EQ(events[0]->Count(), 3u);
}

// Sources made, each taking a registration, then all let go: over and over (a dude's turns), the
// spare lists' own list must not keep growing, and reserved sources come to life without the heap.
TEST(FirstUseAllocationTest, SourcesCycledWithRegistrationsAndReservedSourcesAllocateNothing) {
    int ran = 0;
    const auto cycle = [&ran] {
        std::vector<CancellationTokenSource> sources(8);
        std::vector<CancellationTokenRegistration> registrations;
        registrations.reserve(sources.size());
        for (auto& source : sources) {
            registrations.push_back(source.Token().Register([&ran] { ++ran; }));
        }
        sources[0].Cancel();
    };
    for (int i = 0; i < 50; ++i) {
        cycle();
    }
    ASSERT_TRUE(AllocationCounterInstalled());
    long before = g_heapAllocations;
    for (int i = 0; i < 2000; ++i) {
        cycle();
    }
    // The cycle's own two vectors, nothing in the sources.
    EXPECT_EQ(g_heapAllocations - before, 2 * 2000);
    EXPECT_EQ(ran, 2050);

    // Many more live at once than ever, each linked to one parent: reserved beforehand, none allocates.
    CancellationTokenSource parent;
    std::vector<CancellationTokenSource> children;
    children.reserve(300);
    ReserveCancellation(301, 0, 0);  // and one that a moved-from source holds for a moment
    ReserveCancellation(0, 1, 300);
    before = g_heapAllocations;
    for (int i = 0; i < 300; ++i) {
        children.push_back(CancellationTokenSource::CreateLinkedTokenSource(parent.Token()));
    }
    EXPECT_EQ(g_heapAllocations - before, 0);
    parent.Cancel();
    EXPECT_TRUE(children.back().IsCancellationRequested());
}

// A pool handing its items out and taking them back in turn, for a long while, keeps its queue in place.
TEST(FirstUseAllocationTest, APoolCyclingItsItemsAllocatesNothing) {
    Tools::Pool<int> pool;
    std::vector<int*> out;
    out.reserve(3);
    for (int i = 0; i < 3; ++i) {
        out.push_back(pool.Get());
    }
    for (int* item : out) {
        pool.Return(item);
    }
    ASSERT_TRUE(AllocationCounterInstalled());
    const long before = g_heapAllocations;
    for (int i = 0; i < 5000; ++i) {
        int* item = pool.Get();
        *item = i;
        pool.Return(item);
    }
    EXPECT_EQ(g_heapAllocations - before, 0);
    EXPECT_EQ(pool.CreatedCount(), 3u);
    EXPECT_EQ(pool.IdleCount(), 3u);
}

// Systems built inactive (an effect's pooled copies, a dude's parts) all woken at once and emitting up to
// their limit the first time: the room was made when they were built and reserved; so was the room in the
// lists of enabled animators, agents, renderers and colliders; destroying objects frame after frame reuses
// the scene's lists.
TEST(FirstUseAllocationTest, ReservedParticleSystemsWokenAndEmittingAndObjectsDestroyedAllocateNothing) {
    PlayerLoop loop;
    Scene scene(loop, "Particles");
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 40; ++i) {
        GameObject& object = scene.CreateGameObject("Sparks", nullptr, false);
        auto& system = object.AddComponent<ParticleSystem>();
        system.main.maxParticles = 50;
        system.main.startLifetime = MinMaxFloat(10.0f);
        system.emission.rateOverTime = 600.0f;
        system.Reserve();
        systems.push_back(&system);
        object.AddComponent<Animator>();
        object.AddComponent<NavMeshAgent>();
        object.AddComponent<MeshRenderer>();
        object.AddComponent<SphereCollider>();
    }
    std::vector<GameObject*> doomed;
    for (int i = 0; i < 120; ++i) {
        doomed.push_back(&scene.CreateGameObject("Doomed"));
    }
    for (int i = 0; i < 20; ++i) {  // the scene's own first frames
        scene.Destroy(*doomed.back());
        doomed.pop_back();
        loop.RunFrame(1.0 / 60.0);
    }
    ASSERT_TRUE(AllocationCounterInstalled());
    const long before = g_heapAllocations;
    for (ParticleSystem* system : systems) {
        system->gameObject().SetActive(true);
        system->Play();
    }
    for (int i = 0; i < 100; ++i) {
        ParticleSystem::SimulateAll(1.0f / 60.0f);
        scene.Destroy(*doomed.back());
        doomed.pop_back();
        loop.RunFrame(1.0 / 60.0);
    }
    EXPECT_EQ(g_heapAllocations - before, 0);
    EXPECT_EQ(systems.front()->particleCount(), 50);
    EXPECT_EQ(systems.back()->particleCount(), 50);
    EXPECT_EQ(ParticleSystem::enabledSystems().size(), 40u);
    EXPECT_EQ(NavMeshAgent::enabledAgents().size(), 40u);
    EXPECT_EQ(MeshRenderer::enabledRenderers().size(), 40u);
    EXPECT_EQ(Physics::ColliderCount(), 40u);
}
