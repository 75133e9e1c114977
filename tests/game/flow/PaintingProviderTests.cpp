// Painting progression: first pass in configured order, replay cycles shuffled from the stored state, the
// exact stored forms, restarts of the application, damaged stored text and durable wins.
#include "game/flow/PaintingProvider.h"

#include <cstdint>
#include <limits>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/storage/MemoryPrefsBackend.h"
#include "engine/storage/PlayerPrefs.h"
#include "foundation/ListUtils.h"

namespace {

using CoreMechanic::PaintingProvider;
using CoreMechanic::Paintings::BehaviourOverrides;
using CoreMechanic::Paintings::Modifier;
using CoreMechanic::Paintings::Painting;
using Engine::LogCapture;
using Engine::LogLevel;
using Engine::MemoryPrefsBackend;
using Engine::PlayerPrefs;

// Three paintings A, B, C; negative hash codes show the signed form.
constexpr int32_t A = -7;
constexpr int32_t B = 12;
constexpr int32_t C = -1214232103;

// The painting begins with a tutorial behaviour and one modifier, so that it is visible when a
// replay makes it plain. The two 1x1 textures are the least a painting needs here; the tests look
// at hash code, behaviour and modifiers.
std::unique_ptr<Painting> MakePainting(int32_t hashCode) {
    return std::make_unique<Painting>(
        std::make_unique<Engine::Texture2D>(1, 1),
        std::make_unique<Engine::Texture2D>(1, 1, Engine::TextureFormat::RGBA8, false), nullptr,
        std::vector<Engine::Color>{{1, 0, 0, 1}}, std::vector<CoreMechanic::Paintings::Blob>{},
        BehaviourOverrides::TutorialPatrol, std::vector<Modifier>{Modifier::PaintBlob}, hashCode);
}

// The order a replay cycle of `hashCodes` must have: the configured list shuffled from `stateText`.
std::vector<int32_t> ShuffledFrom(std::vector<int32_t> hashCodes, std::string_view stateText) {
    // Works on its own copy of the list and its own parsed state, so neither the caller's list nor
    // anything stored changes. The same arguments give the same order each time.
    auto state = PaintingProvider::ParseShuffleState(stateText);
    // EXPECT and not ASSERT, because the ASSERT macros need a function that returns void.
    EXPECT_TRUE(state.has_value());
    Tools::ListUtils::Shuffle(hashCodes, *state);
    return hashCodes;
}

class PaintingProviderTest : public testing::Test {
protected:
    // Starts (or restarts) the application: a fresh store object over the same backend, fresh painting
    // assets (plain-making is in memory only) and a new provider.
    PaintingProvider& Start(std::vector<int32_t> configured = {A, B, C}) {
        if (_prefs) {
            _prefs->CommitFrame();  // the frame loop commits before the run ends
        }
        // The provider goes first because it was built on the old store and the old paintings,
        // both of which are replaced next.
        _provider.reset();
        _prefs = std::make_unique<PlayerPrefs>(_backend);
        _assets.clear();
        std::vector<Painting*> paintings;
        for (int32_t hashCode : configured) {
            _assets.push_back(MakePainting(hashCode));
            // The raw pointers stay valid while _assets grows, since the vector moves the owning
            // pointers and not the paintings themselves.
            paintings.push_back(_assets.back().get());
        }
        _provider = std::make_unique<PaintingProvider>(paintings, *_prefs);
        return *_provider;
    }

    // Each win is one MoveNext on the current provider, so Start must have been called before.
    void Win(int times) {
        for (int i = 0; i < times; ++i) {
            _provider->MoveNext();
        }
    }

    std::vector<int32_t> CycleHashes() const {
        std::vector<int32_t> hashes;
        for (const Painting* painting : _provider->CurrentCycle()) {
            hashes.push_back(painting->HashCode());
        }
        return hashes;
    }

    std::string Stored(std::string_view key) const { return _prefs->GetString(key); }
    int Collected() const { return PaintingProvider::PaintingsCollected(*_prefs); }
    int Index() const { return PaintingProvider::PaintingIndex(*_prefs); }

    // The backend is the one member that Start never replaces; it plays the disk that survives a
    // restart. As the first member it is also destroyed last, after the store that refers to it.
    MemoryPrefsBackend _backend;
    std::unique_ptr<PlayerPrefs> _prefs;
    std::vector<std::unique_ptr<Painting>> _assets;
    std::unique_ptr<PaintingProvider> _provider;
};

const std::string DefaultState(PaintingProvider::DefaultShuffleState);

TEST_F(PaintingProviderTest, FreshInstallStoresTheDefaultStateAndStartsOnTheFirstPainting) {
    auto& provider = Start();

    // Spelled out in full so that a changed default is noticed: replay orders are derived from
    // this state.
    EXPECT_EQ(Stored("ShuffleState"), R"({"s0":-84652898,"s1":1108502381,"s2":626203079,"s3":1209481446})");
    EXPECT_EQ(provider.Current().HashCode(), A);
    // The counter is the level number and begins at 1, so after n wins it reads n + 1.
    EXPECT_EQ(Collected(), 1);
    EXPECT_EQ(Index(), 0);
    // The completed list is not written until there is a win to record.
    EXPECT_FALSE(_prefs->HasKey("CompletedPaintings"));
    EXPECT_EQ(CycleHashes(), (std::vector<int32_t>{A, B, C}));
    // Unwon paintings keep their tutorial behaviour and modifiers.
    EXPECT_EQ(provider.Current().Behaviour(), BehaviourOverrides::TutorialPatrol);
    EXPECT_EQ(provider.Current().Modifiers().size(), 1u);
}

TEST_F(PaintingProviderTest, WonPaintingsAreSkippedAfterARestart) {
    Start();
    Win(1);
    EXPECT_EQ(Index(), 1);

    auto& afterA = Start();
    EXPECT_EQ(afterA.Current().HashCode(), B);
    // The cycle is rebuilt from the unwon paintings alone. B moves from place 1 to place 0, which
    // is why the stored index has to go back from 1 to 0 while the counter keeps its 2.
    EXPECT_EQ(CycleHashes(), (std::vector<int32_t>{B, C}));
    EXPECT_EQ(Stored("CompletedPaintings"), R"({"list":[-7]})");
    EXPECT_EQ(Collected(), 2);
    EXPECT_EQ(Index(), 0);

    Win(1);
    auto& afterB = Start();
    EXPECT_EQ(afterB.Current().HashCode(), C);
    EXPECT_EQ(Stored("CompletedPaintings"), R"({"list":[-7,12]})");
    EXPECT_EQ(Collected(), 3);
    EXPECT_EQ(Index(), 0);
    EXPECT_EQ(Stored("ShuffleState"), DefaultState);
}

TEST_F(PaintingProviderTest, WinningEveryPaintingStartsAPlainReplayShuffledFromTheStoredState) {
    auto& provider = Start();
    const std::vector<int32_t> expected = ShuffledFrom({A, B, C}, DefaultState);
    // A shuffle that happened to leave the list as it was would let an unshuffled replay pass, so
    // the test stops here in that case.
    ASSERT_NE(expected, (std::vector<int32_t>{A, B, C})) << "the check below needs a visible shuffle";

    Win(2);
    EXPECT_EQ(provider.Current().HashCode(), C);
    EXPECT_EQ(Index(), 2);
    // The third win finishes the first pass: the index would become 3, past the last place, so it
    // returns to 0 and the cycle is replaced by the shuffled one. The counter goes on to 4.
    Win(1);

    EXPECT_EQ(Index(), 0);
    EXPECT_EQ(Collected(), 4);
    EXPECT_EQ(Stored("CompletedPaintings"), R"({"list":[-7,12,-1214232103]})");
    EXPECT_EQ(CycleHashes(), expected);
    EXPECT_EQ(provider.Current().HashCode(), expected[0]);
    for (const Painting* painting : provider.CurrentCycle()) {
        EXPECT_EQ(painting->Behaviour(), BehaviourOverrides::Default) << painting->HashCode();
        EXPECT_TRUE(painting->Modifiers().empty()) << painting->HashCode();
    }
    // Winning never stores an advanced state.
    EXPECT_EQ(Stored("ShuffleState"), DefaultState);
}

TEST_F(PaintingProviderTest, ARestartInTheMiddleOfAReplayRebuildsTheSameOrder) {
    Start();
    Win(3);
    const std::vector<int32_t> order = CycleHashes();
    // Two replay wins put the index at 2, the last of the three places, so the restart must find
    // the third painting of the remembered order.
    Win(2);
    EXPECT_EQ(Index(), 2);

    auto& restarted = Start();
    EXPECT_EQ(CycleHashes(), order);
    // Unlike in the first pass, the stored index is kept at start-up here, because the whole cycle
    // is rebuilt and places keep their meaning.
    EXPECT_EQ(restarted.Current().HashCode(), order[2]);
    EXPECT_EQ(Index(), 2);
    EXPECT_EQ(Stored("ShuffleState"), DefaultState);
    // A start-up with everything won makes the fresh assets plain too.
    for (const Painting* painting : restarted.CurrentCycle()) {
        EXPECT_EQ(painting->Behaviour(), BehaviourOverrides::Default);
        EXPECT_TRUE(painting->Modifiers().empty());
    }
}

TEST_F(PaintingProviderTest, ReplayWinsCountButAreNotRecordedTwice) {
    Start();
    Win(3);
    const std::vector<int32_t> order = CycleHashes();
    const std::string completed = Stored("CompletedPaintings");

    // The painting's hash code is already in the list, so the list stays as it was while the
    // counter goes from 4 to 5.
    Win(1);
    EXPECT_EQ(Stored("CompletedPaintings"), completed);
    EXPECT_EQ(Collected(), 5);
    EXPECT_EQ(Index(), 1);

    // The next replay cycle comes from the same stored state, so it has the same order.
    Win(2);
    EXPECT_EQ(Index(), 0);
    EXPECT_EQ(Collected(), 7);
    EXPECT_EQ(CycleHashes(), order);
    EXPECT_EQ(Stored("CompletedPaintings"), completed);
    EXPECT_EQ(Stored("ShuffleState"), DefaultState);
}

TEST_F(PaintingProviderTest, AJumpRecordsNoWinAndARestartComesBackToTheSamePlace) {
    // In a replay cycle the stored index is the place in the order, so a restart must land on the jump.
    Start();
    Win(3);
    const std::vector<int32_t> order = CycleHashes();
    const std::string completed = Stored("CompletedPaintings");
    // A jump moves the index to 2 and nothing else: the counter stays at the 4 that three wins
    // gave it, and the completed list is untouched.
    _provider->JumpTo(2);
    EXPECT_EQ(_provider->Current().HashCode(), order[2]);
    EXPECT_EQ(_provider->Position(), 2);
    EXPECT_EQ(Collected(), 4);
    EXPECT_EQ(Stored("CompletedPaintings"), completed);
    EXPECT_EQ(Start().Current().HashCode(), order[2]);
    EXPECT_EQ(CycleHashes(), order);

    // Winning the jumped-to painting goes on from there; the last one ends the cycle as usual.
    Win(1);
    EXPECT_EQ(Index(), 0);
    EXPECT_EQ(Collected(), 5);
    EXPECT_EQ(Stored("ShuffleState"), DefaultState);

    // Valid places are 0 to 2 for three paintings. A refused jump must leave the position as it
    // was, which the last check confirms.
    EXPECT_THROW(_provider->JumpTo(3), std::out_of_range);
    EXPECT_THROW(_provider->JumpTo(-1), std::out_of_range);
    EXPECT_EQ(_provider->Position(), 0);
}

TEST_F(PaintingProviderTest, AJumpInTheFirstPassLeavesThePaintingsItSkippedToBeServed) {
    Start();
    _provider->JumpTo(2);
    EXPECT_EQ(_provider->Current().HashCode(), C);
    // The jump passed over A and B, so this one win ends the pass with C alone recorded. Reaching
    // the end of a pass is not the same as having won everything.
    Win(1);  // C won at the end of the pass
    EXPECT_EQ(Stored("CompletedPaintings"), R"({"list":[-1214232103]})");
    EXPECT_EQ(Collected(), 2);

    // A and B were never won: the next start serves them, in order.
    auto& restarted = Start();
    EXPECT_EQ(CycleHashes(), (std::vector<int32_t>{A, B}));
    // Place 1 of the cycle {A, B} is B. Its hash code is appended after C's, so the stored list
    // follows the order of the wins and not the configured order.
    restarted.JumpTo(1);
    Win(1);
    EXPECT_EQ(Stored("CompletedPaintings"), R"({"list":[-1214232103,12]})");
    EXPECT_EQ(Start().Current().HashCode(), A);
    EXPECT_EQ(CycleHashes(), (std::vector<int32_t>{A}));
    EXPECT_EQ(Collected(), 3);
}

TEST_F(PaintingProviderTest, AStoredIndexPastTheEndOfAReplayStoresTheAdvancedState) {
    Start();
    Win(3);
    // As after the configured list shrank: four wins stored for a cycle of three.
    _prefs->SetInt("PaintingIndex", 4);

    auto& provider = Start();
    // The start-up shuffle, then one more of that order when Skip runs past the end; both start from the
    // stored state, which is then stored advanced by one shuffle's draws.
    const std::vector<int32_t> first = ShuffledFrom({A, B, C}, DefaultState);
    // Shuffles the already shuffled order again, from the same starting state and not from where
    // the first shuffle left it.
    const std::vector<int32_t> second = ShuffledFrom(first, DefaultState);
    auto advanced = *PaintingProvider::ParseShuffleState(DefaultState);
    std::vector<int32_t> scratch{A, B, C};
    // The scratch list is thrown away; shuffling it serves to move the state on by the draws of
    // one pass over three paintings.
    Tools::ListUtils::Shuffle(scratch, advanced);

    EXPECT_EQ(Stored("ShuffleState"), PaintingProvider::ShuffleStateToJson(advanced));
    EXPECT_NE(Stored("ShuffleState"), DefaultState);
    EXPECT_EQ(CycleHashes(), second);
    // Index 4 is one whole cycle of three plus one more place, so the current painting is
    // second[1].
    EXPECT_EQ(provider.Current().HashCode(), second[1]);
    EXPECT_EQ(Index(), 4);  // left as stored
}

TEST_F(PaintingProviderTest, ADamagedHugeIndexStartsTheCycleOverInsteadOfSpinning) {
    Start();
    Win(3);
    _prefs->SetInt("PaintingIndex", 2000000000);
    // The capture must exist before Start, because the warning is logged while the provider is
    // being constructed.
    Engine::LogCapture capture;
    auto& provider = Start();  // would skip two billion times
    EXPECT_EQ(capture.Count(Engine::LogLevel::Warning, "PaintingIndex"), 1u);
    EXPECT_EQ(Index(), 0);
    EXPECT_EQ(provider.Current().HashCode(), CycleHashes()[0]);
    EXPECT_EQ(Stored("ShuffleState"), DefaultState);  // no extra shuffle was stored
}

struct DamagedNumberCase {
    const char* name;
    const char* key;
    int stored;
    int indexAtStart;  // after four wins of three paintings: one into the first replay, unless damaged
    int collectedAfterAWin;
};

class DamagedStoredNumber : public PaintingProviderTest,
                            public testing::WithParamInterface<DamagedNumberCase> {};

// Out of range is damage: kept aside, started afresh, and the next win counts on without overflowing.
TEST_P(DamagedStoredNumber, IsKeptAsideAndStartsAfresh) {
    const DamagedNumberCase& c = GetParam();
    Start();
    Win(4);  // into the first replay cycle, where the stored index is used
    _prefs->SetInt(c.key, c.stored);
    LogCapture log;
    Start();
    EXPECT_EQ(log.Count(LogLevel::Warning, c.key), 1u);
    EXPECT_EQ(_prefs->GetInt(std::string(c.key) + ".corrupt", -1), c.stored);
    EXPECT_EQ(Collected(), std::string_view(c.key) == "PaintingsCollected" ? 1 : 5);
    EXPECT_EQ(Index(), c.indexAtStart);
    EXPECT_EQ(_provider->Position(), c.indexAtStart);

    Win(1);
    EXPECT_EQ(Collected(), c.collectedAfterAWin);
    EXPECT_EQ(Index(), c.indexAtStart + 1);
    EXPECT_EQ(std::get<int>(_backend.DurableValues().at("PaintingsCollected")), c.collectedAfterAWin);
}

INSTANTIATE_TEST_SUITE_P(PaintingProvider, DamagedStoredNumber,
                         testing::Values(DamagedNumberCase{"CollectedAtTheLargestInt", "PaintingsCollected",
                                                           std::numeric_limits<int>::max(), 1, 2},
                                         DamagedNumberCase{"CollectedZero", "PaintingsCollected", 0, 1, 2},
                                         DamagedNumberCase{"CollectedNegative", "PaintingsCollected",
                                                           std::numeric_limits<int>::min(), 1, 2},
                                         DamagedNumberCase{"IndexNegative", "PaintingIndex", -3, 0, 6}),
                         [](const testing::TestParamInfo<DamagedNumberCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PaintingProviderTest, TheLevelCounterStopsAtItsLargestValue) {
    Start();
    _prefs->SetInt("PaintingsCollected", PaintingProvider::MaxStoredLevel - 1);
    Win(2);
    EXPECT_EQ(Collected(), PaintingProvider::MaxStoredLevel);
    LogCapture log;
    Start();
    EXPECT_EQ(Collected(), PaintingProvider::MaxStoredLevel);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}

TEST_F(PaintingProviderTest, AWinTheStoreDoesNotTakeIsReportedAndKeptForTheNextSave) {
    Start();
    _backend.SetFailing(true);
    EXPECT_FALSE(_provider->MoveNext());
    EXPECT_EQ(Collected(), 2);
    _backend.SetFailing(false);
    EXPECT_TRUE(_provider->MoveNext());
    EXPECT_EQ(std::get<int>(_backend.DurableValues().at("PaintingsCollected")), 3);
}

TEST_F(PaintingProviderTest, AStoredIndexIsIgnoredWhileUnwonPaintingsRemain) {
    Start();
    Win(1);
    // 5 lies beyond the two paintings that are left. During the first pass the index is reset at
    // start-up without being looked at, so there is no skipping and no stored shuffle.
    _prefs->SetInt("PaintingIndex", 5);

    auto& provider = Start();
    EXPECT_EQ(provider.Current().HashCode(), B);
    EXPECT_EQ(Index(), 0);
    EXPECT_EQ(Stored("ShuffleState"), DefaultState);
}

TEST_F(PaintingProviderTest, ANewlyConfiguredPaintingIsServedFirstAndRemovedOnesDoNoHarm) {
    Start();
    Win(3);
    constexpr int32_t D = 99;

    // C is gone, D is new: D is the only unwon painting.
    auto& provider = Start({A, D, B});
    EXPECT_EQ(provider.Current().HashCode(), D);
    EXPECT_EQ(CycleHashes(), (std::vector<int32_t>{D}));
    EXPECT_EQ(Index(), 0);
    EXPECT_EQ(provider.Current().Behaviour(), BehaviourOverrides::TutorialPatrol);

    Win(1);
    // C's hash code stays in the list although C is no longer configured. With D won, each
    // configured painting is covered and the replay shuffles the new list {A, D, B}.
    EXPECT_EQ(Stored("CompletedPaintings"), R"({"list":[-7,12,-1214232103,99]})");
    EXPECT_EQ(CycleHashes(), ShuffledFrom({A, D, B}, DefaultState));
}

TEST_F(PaintingProviderTest, AnEmptyOrNullPaintingListIsRefused) {
    // The store is made by hand because Start would already build a provider, and the constructor
    // is what is under test.
    _prefs = std::make_unique<PlayerPrefs>(_backend);
    EXPECT_THROW(PaintingProvider({}, *_prefs), std::invalid_argument);
    EXPECT_THROW(PaintingProvider({nullptr}, *_prefs), std::invalid_argument);
}

// A win's writes reach the store in one commit that survives power loss.
TEST_F(PaintingProviderTest, AWinIsCommittedAtOnceAndDurably) {
    Start();
    // Flushes what the start-up wrote, such as the default shuffle state, so that it is not
    // counted as part of the win.
    _prefs->CommitFrame();
    const int applies = _backend.ApplyCount();

    Win(1);
    // One more apply and nothing left pending: the win does not wait for the next CommitFrame, and
    // its three keys cannot be torn apart by a crash between two writes.
    EXPECT_EQ(_backend.ApplyCount(), applies + 1);
    EXPECT_FALSE(_prefs->HasPendingChanges());
    std::vector<std::string> keys;
    for (const auto& change : _backend.LastBatch().changes) {
        keys.push_back(change.key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"CompletedPaintings", "PaintingIndex", "PaintingsCollected"}));

    // Power loss: only what was synced comes back.
    MemoryPrefsBackend afterPowerLoss;
    Engine::PrefsBatch durable;
    // Copies the synced values alone into a new backend, so anything that was applied but not yet
    // made durable is lost, as it would be on a real device.
    for (const auto& [key, value] : _backend.DurableValues()) {
        durable.changes.push_back({key, value});
    }
    ASSERT_TRUE(afterPowerLoss.Apply(durable, Engine::PrefsDurability::Normal));
    PlayerPrefs reopened(afterPowerLoss);
    EXPECT_EQ(reopened.GetString("CompletedPaintings"), R"({"list":[-7]})");
    EXPECT_EQ(PaintingProvider::PaintingsCollected(reopened), 2);
    EXPECT_EQ(reopened.GetString("ShuffleState"), DefaultState);

    auto painting = MakePainting(A);
    auto next = MakePainting(B);
    const PaintingProvider provider({painting.get(), next.get()}, reopened);
    // A is known as won from the recovered list, so the new provider begins with B.
    EXPECT_EQ(provider.Current().HashCode(), B);
}

TEST_F(PaintingProviderTest, TheWinThatEndsACycleIsDurableWithItsIndexReset) {
    Start();
    Win(3);
    // Read from the backend's durable values and not through the store, where an uncommitted 0
    // would look the same. An index left at 3 would point past the end of the new cycle.
    EXPECT_EQ(std::get<int>(_backend.DurableValues().at("PaintingIndex")), 0);
    EXPECT_EQ(std::get<int>(_backend.DurableValues().at("PaintingsCollected")), 4);
}

// One damaged text for a parameterised test. The name becomes part of the test's name, so it may
// hold letters and digits only.
struct CorruptCase {
    const char* name;
    const char* text;
};

class CorruptShuffleState : public PaintingProviderTest, public testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptShuffleState, IsKeptAsideAndTheDefaultIsUsed) {
    // Everything won, so the start-up shuffles from the stored state.
    Start();
    Win(3);
    // Placed after the wins so that they cannot overwrite it; Start commits it to the backend
    // before the new store is opened.
    _prefs->SetString("ShuffleState", GetParam().text);

    const LogCapture log;
    Start();
    EXPECT_EQ(log.Count(LogLevel::Warning, "ShuffleState"), 1u);
    // The damaged text is moved to a key of its own before the default replaces it, so it is not
    // lost. The wins are separate keys and stay valid, which is why the counter still reads 4.
    EXPECT_EQ(Stored("ShuffleState.corrupt"), GetParam().text);
    EXPECT_EQ(Stored("ShuffleState"), DefaultState);
    EXPECT_EQ(CycleHashes(), ShuffledFrom({A, B, C}, DefaultState));
    EXPECT_EQ(Collected(), 4);

    // Repaired: the next start-up has nothing to warn about.
    Start();
    // The same capture is still running, so a count that stays at 1 means that the second start-up
    // logged no new warning.
    EXPECT_EQ(log.Count(LogLevel::Warning, "ShuffleState"), 1u);
}

// The two range cases lie one step outside a signed 32-bit number: 2147483648 is its maximum plus
// 1 and -2147483649 its minimum minus 1. Fractions and quoted numbers are refused too instead of
// being converted.
INSTANTIATE_TEST_SUITE_P(
    PaintingProvider, CorruptShuffleState,
    testing::Values(CorruptCase{"NotJson", "{\"s0\":1,\"s1\":"}, CorruptCase{"Empty", ""},
                    CorruptCase{"NotAnObject", "[1,2,3,4]"},
                    CorruptCase{"MissingWord", R"({"s0":1,"s1":2,"s2":3})"},
                    CorruptCase{"Fraction", R"({"s0":1.5,"s1":2,"s2":3,"s3":4})"},
                    CorruptCase{"TooLarge", R"({"s0":2147483648,"s1":2,"s2":3,"s3":4})"},
                    CorruptCase{"TooSmall", R"({"s0":-2147483649,"s1":2,"s2":3,"s3":4})"},
                    CorruptCase{"Text", R"({"s0":"1","s1":2,"s2":3,"s3":4})"}),
    [](const testing::TestParamInfo<CorruptCase>& info) { return std::string(info.param.name); });

class CorruptCompletedPaintings : public PaintingProviderTest,
                                  public testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptCompletedPaintings, IsKeptAsideAndTreatedAsNothingWon) {
    Start();
    Win(1);
    _prefs->SetString("CompletedPaintings", GetParam().text);

    const LogCapture log;
    auto& provider = Start();
    EXPECT_EQ(log.Count(LogLevel::Warning, "CompletedPaintings"), 1u);
    EXPECT_EQ(Stored("CompletedPaintings.corrupt"), GetParam().text);
    // There is no default to put in its place, so the key is removed, where a damaged shuffle
    // state is replaced. With nothing won, the first pass begins again at A.
    EXPECT_FALSE(_prefs->HasKey("CompletedPaintings"));
    EXPECT_EQ(provider.Current().HashCode(), A);
    EXPECT_TRUE(provider.CompletedHashCodes().empty());
    EXPECT_EQ(Collected(), 2);  // the level counter is a separate key

    // The new win starts a new list with A alone and leaves the text kept aside as it was.
    Win(1);
    EXPECT_EQ(Stored("CompletedPaintings"), R"({"list":[-7]})");
    EXPECT_EQ(Stored("CompletedPaintings.corrupt"), GetParam().text);
}

// 4294967289 is 2 to the power of 32 minus 7. Cut down to 32 bits it would turn into -7, the hash
// code of A, and silently mark A as won, so the range has to be checked before the value is
// narrowed.
INSTANTIATE_TEST_SUITE_P(PaintingProvider, CorruptCompletedPaintings,
                         testing::Values(CorruptCase{"NotJson", "{\"list\":[-7,"}, CorruptCase{"Empty", ""},
                                         CorruptCase{"NoList", R"({"items":[-7]})"},
                                         CorruptCase{"ListNotArray", R"({"list":-7})"},
                                         CorruptCase{"Fraction", R"({"list":[-7.5]})"},
                                         CorruptCase{"TooLarge", R"({"list":[4294967289]})"},
                                         CorruptCase{"Text", R"({"list":["-7"]})"}),
                         [](const testing::TestParamInfo<CorruptCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(PaintingProviderForms, ShuffleStateRoundTripsAtTheLimits) {
    // The smallest and largest 32-bit values with -1 and 0 between them: the words must be written
    // as signed numbers and come back unchanged.
    const Engine::RandomState state{std::numeric_limits<int32_t>::min(), -1, 0,
                                    std::numeric_limits<int32_t>::max()};
    const std::string text = PaintingProvider::ShuffleStateToJson(state);
    EXPECT_EQ(text, R"({"s0":-2147483648,"s1":-1,"s2":0,"s3":2147483647})");
    EXPECT_EQ(PaintingProvider::ParseShuffleState(text), state);
    EXPECT_EQ(PaintingProvider::ShuffleStateToJson(*PaintingProvider::ParseShuffleState(DefaultState)),
              DefaultState);
}

TEST(PaintingProviderForms, CompletedListRoundTrips) {
    // Deliberately unsorted, so the round trip also shows that the list keeps its order.
    const Tools::SerializableList<int32_t> completed{{12, -7, std::numeric_limits<int32_t>::min()}};
    const std::string text = PaintingProvider::CompletedToJson(completed);
    EXPECT_EQ(text, R"({"list":[12,-7,-2147483648]})");
    EXPECT_EQ(PaintingProvider::ParseCompleted(text), completed);
    // An empty list is written as an empty array, so the text still has the "list" field that a
    // stored form must contain.
    EXPECT_EQ(PaintingProvider::CompletedToJson({}), R"({"list":[]})");
}

}  // namespace

namespace {

// Start-up loads the first level's pictures ahead: the look-ahead must find the painting the provider
// then serves, whatever the store holds, and write nothing.
TEST_F(PaintingProviderTest, PeekCurrentFindsWhatTheProviderServesAndWritesNothing) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    const std::vector<Case> cases = {
        {"fresh", [] {}},
        {"one won", [this] { Start(); Win(1); }},
        {"in a replay", [this] { Start(); Win(5); }},
        {"index past the end of a replay", [this] { Start(); Win(3); _prefs->SetInt("PaintingIndex", 4); }},
        {"damaged index", [this] { Start(); Win(3); _prefs->SetString("PaintingIndex", "x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _backend = MemoryPrefsBackend();
        _prefs.reset();
        _provider.reset();
        c.prepare();
        if (_prefs) {
            _prefs->CommitFrame();
        }
        _prefs = std::make_unique<PlayerPrefs>(_backend);
        std::vector<std::unique_ptr<Painting>> assets;
        std::vector<Painting*> paintings;
        for (int32_t hashCode : {A, B, C}) {
            assets.push_back(MakePainting(hashCode));
            paintings.push_back(assets.back().get());
        }
        const int32_t peeked = PaintingProvider::PeekCurrent(paintings, *_prefs).HashCode();
        EXPECT_FALSE(_prefs->HasPendingChanges());
        EXPECT_EQ(Start().Current().HashCode(), peeked);
    }
}

}  // namespace

namespace {

// A painting played again from the gallery: Current until its win, which counts as a level but leaves the
// cycle where it was; nothing of it is stored, so a restart of the application goes on with the cycle.
TEST_F(PaintingProviderTest, APaintingPlayedNextIsPlayedOnceAndTheOrderGoesOnWhereItWas) {
    auto& provider = Start();
    Win(1);  // A
    ASSERT_EQ(provider.Current().HashCode(), B);
    const std::string completed = Stored("CompletedPaintings");

    Painting& a = *provider.Find(A);
    EXPECT_EQ(provider.Find(12345), nullptr);
    provider.PlayNext(a);
    EXPECT_EQ(&provider.Current(), &a);
    EXPECT_EQ(provider.Next()->HashCode(), B) << "the cycle's own comes after it";
    EXPECT_EQ(a.Behaviour(), BehaviourOverrides::Default) << "a won painting is replayed plain";
    EXPECT_TRUE(a.Modifiers().empty());
    EXPECT_EQ(Index(), 1);

    // Not stored: a start now is on B, as before.
    _prefs->CommitFrame();
    {
        MemoryPrefsBackend copy;
        PlayerPrefs scratch(copy);
        for (const char* key : {"ShuffleState", "CompletedPaintings"}) {
            scratch.SetString(key, _prefs->GetString(key));
        }
        scratch.SetInt("PaintingsCollected", Collected());
        scratch.SetInt("PaintingIndex", Index());
        std::vector<Painting*> all;
        for (const auto& asset : _assets) {
            all.push_back(asset.get());
        }
        EXPECT_EQ(PaintingProvider::PeekCurrent(all, scratch).HashCode(), B);
    }

    Win(1);  // A again
    EXPECT_EQ(Collected(), 3) << "a won level is a level";
    EXPECT_EQ(Index(), 1) << "the cycle's position stays";
    EXPECT_EQ(Stored("CompletedPaintings"), completed) << "A once";
    EXPECT_FALSE(provider.HasPlayNext());
    EXPECT_EQ(provider.Current().HashCode(), B);

    // The order goes on: B, C, then the replay cycle; and a restart of the application agrees.
    Win(1);
    EXPECT_EQ(provider.Current().HashCode(), C);
    EXPECT_EQ(Index(), 2);
    EXPECT_EQ(Start().Current().HashCode(), C);
    EXPECT_EQ(Collected(), 4);
}

TEST_F(PaintingProviderTest, PlayNextOfTheCurrentPaintingOrAJumpLeavesTheCycleAsItIs) {
    auto& provider = Start();
    // The painting in play asked for again: simply the cycle's, and its win advances the cycle.
    provider.PlayNext(provider.Current());
    EXPECT_FALSE(provider.HasPlayNext());
    Win(1);
    EXPECT_EQ(provider.Current().HashCode(), B);
    EXPECT_EQ(Index(), 1);

    // A developer's jump forgets a painting waiting to be played.
    provider.PlayNext(*provider.Find(A));
    provider.JumpTo(2);
    EXPECT_FALSE(provider.HasPlayNext());
    EXPECT_EQ(provider.Current().HashCode(), C);

    // Only configured paintings.
    auto stranger = MakePainting(99);
    EXPECT_THROW(provider.PlayNext(*stranger), std::invalid_argument);
    EXPECT_EQ(provider.Current().HashCode(), C);
}

}  // namespace
