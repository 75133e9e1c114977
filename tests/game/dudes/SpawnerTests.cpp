#include "game/dudes/DudeSpawner.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "DudesTestSupport.h"
#include "foundation/RandomFixture.h"

namespace {

using namespace DudesTest;
using CoreMechanic::Dudes::DudeSpawner;
using Engine::Color;
using Colors = std::vector<Color>;

constexpr Color A{0.8f, 0.2f, 0.2f, 1.0f};
constexpr Color B{0.2f, 0.8f, 0.2f, 1.0f};
constexpr Color C{0.2f, 0.2f, 0.8f, 1.0f};

struct SpawnerTest : SeededRandomTest {
    // One spawn at viewport height `height` (0.35 to 0.8) whose side draw (and colour draw, when the queue
    // is done) are scripted; returns its dude.
    Dude& SpawnWith(float height, float side, float colour = -1.0f) {
        const uint32_t heightDraw = ValueDraw((height - 0.35f) / 0.45f);
        if (colour < 0.0f) {
            NextDraws({heightDraw, ValueDraw(side)});
        } else {
            NextDraws({heightDraw, ValueDraw(side), ValueDraw(colour)});
        }
        return spawner.SpawnDude();
    }

    DudesWorld scene;
    Configs::DudesConfig config = MakeConfig({{"colorPercentModifier", 0.5}});
    FakeDudesPool pool{scene.world.scene};
    DudeSpawner spawner{pool, config, *scene.camera};
};

void ExpectTable(const std::vector<float>& table, const std::vector<float>& expected) {
    ASSERT_EQ(table.size(), expected.size());
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_NEAR(table[i], expected[i], 1e-6f) << "entry " << i;
    }
}

TEST_F(SpawnerTest, ThePaletteComesOnceInOrderThenFromAWeightTableThatForgetsRecentColours) {
    scene.AddGround();
    spawner.BeginLevel({A, B, C});
    ExpectTable(spawner.ColorPercents(), {1.0f / 3, 2.0f / 3, 1.0f});

    std::vector<Color> colours;
    for (int i = 0; i < 3; ++i) {
        const Engine::RandomState from = Engine::Random::State();
        colours.push_back(spawner.SpawnDude().Color());
        EXPECT_EQ(DrawsSince(from), 2) << "a queued colour costs no draw";
    }
    EXPECT_EQ(colours, (Colors{A, B, C}));
    // Re-weighted for A (first: keeps (1 - m) of its share), B (middle), C (last).
    ExpectTable(spawner.ColorPercents(), {65.0f / 192, 65.0f / 96, 1.0f});

    // 0.336 lies in A's share only after the three re-weightings (a uniform table would give B).
    const Engine::RandomState from = StateYielding({ValueDraw(0.5f), ValueDraw(0.1f), ValueDraw(0.336f)});
    Engine::Random::SetState(from);
    EXPECT_EQ(spawner.SpawnDude().Color(), A);
    EXPECT_EQ(DrawsSince(from), 3);
    ExpectTable(spawner.ColorPercents(), {65.0f / 384, 319.0f / 768, 1.0f});
    // A picked from the table loses weight too: 0.3 now falls to B.
    EXPECT_EQ(SpawnWith(0.5f, 0.1f, 0.3f).Color(), B);
    EXPECT_EQ(spawner.Dudes().size(), 5u);
}

TEST_F(SpawnerTest, AColourLosesWeightAtTheFirstPaletteColourThatMatchesIt) {
    const Color nearlyA{A.r + 1.0f / 255, A.g, A.b, A.a};  // the same to the tolerant test, not exactly
    spawner.BeginLevel({A, nearlyA, C});
    std::vector<Color> colours;
    for (int i = 0; i < 3; ++i) {
        colours.push_back(SpawnWith(0.5f, 0.1f).Color());
    }
    EXPECT_EQ(colours, (Colors{A, nearlyA, C}));
    // Re-weighted for A (first), A again (nearlyA matches it first), then C (last); never for the middle.
    ExpectTable(spawner.ColorPercents(), {35.0f / 96, 70.0f / 96, 1.0f});
}

TEST_F(SpawnerTest, WithOneColourEveryDudeHasItAndTheTableStaysWhole) {
    spawner.BeginLevel({B});
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(SpawnWith(0.5f, 0.5f, 0.99f).Color(), B);
        ExpectTable(spawner.ColorPercents(), {1.0f});
    }
}

TEST_F(SpawnerTest, DudesEnterJustOutsideTheViewFavouringTheOtherSideNextTime) {
    scene.AddGround();
    spawner.BeginLevel({A, B, C});
    struct Case {
        float height;
        float expectedX;
        float chanceAfter;
    };
    // Three draws of 0.4: left (0.4 <= 0.5), right (0.4 > 0.25), left (0.4 <= 0.75).
    const Case cases[] = {{0.35f, -0.05f, 0.25f}, {0.8f, 1.05f, 0.75f}, {0.6f, -0.05f, 0.25f}};
    for (const Case& c : cases) {
        const Dude& dude = SpawnWith(c.height, 0.4f);
        const glm::vec3 position = dude.Position();
        EXPECT_EQ(position.y, 0.0f);
        const glm::vec3 viewport = scene.camera->WorldToViewportPoint(position);
        EXPECT_NEAR(viewport.x, c.expectedX, 1e-3f);
        EXPECT_NEAR(viewport.y, c.height, 1e-3f);
        EXPECT_EQ(spawner.LeftSideChance(), c.chanceAfter);
    }
    // A new level starts even again.
    spawner.BeginLevel({A});
    EXPECT_EQ(spawner.LeftSideChance(), 0.5f);
}

TEST_F(SpawnerTest, ARayThatMissesTheGroundSpawnsAtTheOrigin) {
    spawner.BeginLevel({A});
    EXPECT_EQ(SpawnWith(0.5f, 0.1f).Position(), glm::vec3(0.0f));
}

TEST_F(SpawnerTest, SkippingAColourNeedsTheExactColourButAlwaysStartsAfresh) {
    spawner.BeginLevel({A, B});
    EXPECT_EQ(SpawnWith(0.5f, 0.1f).Color(), A);

    const Color nearlyA{A.r + 1.0f / 255, A.g, A.b, A.a};  // the same to the tolerant test, not exactly
    spawner.SkipDudeColor(nearlyA);
    ExpectTable(spawner.ColorPercents(), {0.5f, 1.0f});
    EXPECT_EQ(spawner.LeftSideChance(), 0.5f);
    EXPECT_EQ(SpawnWith(0.5f, 0.1f).Color(), A);  // queued again from the start
    EXPECT_EQ(SpawnWith(0.5f, 0.1f).Color(), B);

    spawner.SkipDudeColor(A);
    ExpectTable(spawner.ColorPercents(), {1.0f});
    EXPECT_EQ(SpawnWith(0.5f, 0.1f).Color(), B);
}

TEST_F(SpawnerTest, AnEmptyPaletteGivesClearDudes) {
    spawner.BeginLevel({});
    EXPECT_EQ(SpawnWith(0.5f, 0.1f, 0.5f).Color(), Color::Clear());
    EXPECT_TRUE(spawner.ColorPercents().empty());
}

TEST_F(SpawnerTest, KilledDudesLeaveAtOnceAndGoBackAfterTheirDeath) {
    spawner.BeginLevel({A, B, C});
    Dude& first = spawner.SpawnDude();
    Dude& second = spawner.SpawnDude();
    Dude& third = spawner.SpawnDude();
    Engine::CancellationTokenSource level;

    spawner.KillDude(second, level.Token());
    EXPECT_EQ(spawner.Dudes(), (std::vector<Dude*>{&first, &third}));
    scene.world.Step(2);
    EXPECT_EQ(pool.Returns(second), 0);  // its death animation plays first
    DeathAnimator(second).Finish();
    scene.world.Step(1);
    EXPECT_EQ(pool.Returns(second), 1);
    EXPECT_FALSE(second.gameObject().activeSelf());

    // The level's end takes the rest at once, each back once.
    spawner.CompleteLevel();
    EXPECT_TRUE(spawner.Dudes().empty());
    EXPECT_EQ(pool.Returns(first), 1);
    EXPECT_EQ(pool.Returns(third), 1);
    EXPECT_EQ(DeathAnimator(first).begins, 0);
    scene.world.Step(3);
    EXPECT_EQ(pool.Returns(first) + pool.Returns(second) + pool.Returns(third), 3);

    spawner.CompleteLevel();  // nobody left: nothing happens
    EXPECT_EQ(pool.returns.size(), 3u);
}

// A walk that lasts a few frames and counts the cancellations that neither its level nor a death of its dude
// explains: those would come from the clean-up of a task of an earlier life of a recycled copy.
struct Soak {
    std::set<int> dying;  // lives whose death has begun
    int unexplained = 0;
};

class SoakTask : public IDudeTask {
public:
    SoakTask(Soak& soak, int life, Engine::CancellationToken level, int frames)
        : _soak(soak), _life(life), _level(std::move(level)), _frames(frames) {}

    Engine::Task<> Execute(Engine::CancellationToken ct) override {
        try {
            for (int i = 0; i < _frames; ++i) {
                co_await Engine::NextFrame(ct);
            }
        } catch (const Engine::OperationCanceledException&) {
            if (!_level.IsCancellationRequested() && !_soak.dying.contains(_life)) {
                ++_soak.unexplained;
            }
            throw;
        }
    }

private:
    Soak& _soak;
    int _life;
    Engine::CancellationToken _level;
    int _frames;
};

TEST_F(SpawnerTest, LevelAfterLevelOfDeathsEveryCopyComesBackOnceAndNoneIsLeftOut) {
    Soak soak;
    std::map<Dude*, int> lives;
    int life = 0;
    // Gives each dude walk after walk while its level runs, as a task giver does.
    std::function<void(Dude&, int, Engine::CancellationToken)> walk = [&](Dude& dude, int id,
                                                                          Engine::CancellationToken level) {
        dude.Execute(std::make_unique<SoakTask>(soak, id, level, 1 + id % 3), level).Forget();
    };

    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        Engine::CancellationTokenSource level;
        spawner.BeginLevel({A, B, C});
        // Spawned in the frame of the last level's sweep: the copies still have that level's clean-up ahead.
        std::vector<std::pair<Dude*, int>> spawned;
        for (int i = 0; i < 5; ++i) {
            Dude& dude = spawner.SpawnDude();
            const int id = life++;
            ++lives[&dude];
            spawned.emplace_back(&dude, id);
            const Engine::CancellationToken token = level.Token();
            dude.TaskCompleted().Subscribe([&walk, id, token](Dude& done) {
                if (!token.IsCancellationRequested()) {
                    walk(done, id, token);
                }
            });
            walk(dude, id, token);
        }
        scene.world.Step(2 + round % 3);

        // Two are tapped: one dies in full, one is still dying when the level ends.
        for (const int i : {1, 3}) {
            soak.dying.insert(spawned[i].second);
            spawner.KillDude(*spawned[i].first, level.Token());
        }
        scene.world.Step(2);
        DeathAnimator(*spawned[1].first).Finish();
        scene.world.Step(1);
        EXPECT_TRUE(DeathAnimator(*spawned[3].first).IsPlaying());

        // The level ends as the game ends it: the sweep, then the token.
        for (const auto& [dude, id] : spawned) {
            soak.dying.insert(id);
        }
        spawner.CompleteLevel();
        level.Cancel();
    }
    scene.world.Step(3);

    EXPECT_EQ(soak.unexplained, 0);
    EXPECT_EQ(life, 60);
    EXPECT_LE(pool.made, 10);  // copies are reused
    for (const auto& [dude, count] : lives) {
        EXPECT_EQ(pool.Returns(*dude), count) << dude->gameObject().name();
        EXPECT_FALSE(dude->gameObject().activeSelf()) << dude->gameObject().name();
        EXPECT_FALSE(DeathAnimator(*dude).IsPlaying()) << dude->gameObject().name();
    }
}

}  // namespace
