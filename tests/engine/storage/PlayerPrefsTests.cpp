// PlayerPrefs over the in-memory store: typed access, what a commit writes, and failing stores.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

#include "engine/core/Log.h"
#include "engine/storage/MemoryPrefsBackend.h"
#include "engine/storage/PlayerPrefs.h"

namespace Engine {
namespace {

// "k" + std::to_string(n) trips a false -Wrestrict in GCC 12 at -O3, so keys are built here.
std::string Key(const char* prefix, long long n) {
    std::string key = prefix;
    key += std::to_string(n);
    return key;
}

class PlayerPrefsTest : public ::testing::Test {
protected:
    // Each call builds a new PlayerPrefs over the same backend, which is how the tests imitate
    // closing and reopening the game.
    std::unique_ptr<PlayerPrefs> Open() { return std::make_unique<PlayerPrefs>(backend); }

    // Belongs to the fixture, so it outlives the PlayerPrefs a test opens and still holds what
    // they wrote.
    MemoryPrefsBackend backend;
    LogCapture log;
};

TEST_F(PlayerPrefsTest, TypedValuesReadBackAndMissingKeysGiveTheDefault) {
    auto prefs = Open();
    EXPECT_FALSE(prefs->HasKey("level"));
    // Without a given default the fallback is 0 for an int and an empty string for text.
    EXPECT_EQ(prefs->GetInt("level"), 0);
    EXPECT_EQ(prefs->GetInt("level", -7), -7);
    EXPECT_EQ(prefs->GetFloat("volume", 0.25f), 0.25f);
    EXPECT_EQ(prefs->GetString("name"), "");
    EXPECT_EQ(prefs->GetString("name", "dude"), "dude");

    prefs->SetInt("level", 12);
    prefs->SetFloat("volume", 0.8f);
    prefs->SetString("name", "Blue");
    EXPECT_TRUE(prefs->HasKey("level"));
    EXPECT_EQ(prefs->GetInt("level", -7), 12);
    // Exact comparison is fine here: the float is returned as stored, with no arithmetic in
    // between.
    EXPECT_EQ(prefs->GetFloat("volume"), 0.8f);
    EXPECT_EQ(prefs->GetString("name", "dude"), "Blue");

    // Sets and deletes show up in reads at once; nothing in this test is ever committed.
    prefs->DeleteKey("level");
    EXPECT_FALSE(prefs->HasKey("level"));
    EXPECT_EQ(prefs->GetInt("level", 3), 3);
    EXPECT_TRUE(prefs->HasKey("volume"));

    // A set replaces the kind too.
    prefs->SetString("volume", "loud");
    EXPECT_EQ(prefs->GetString("volume"), "loud");
    // Overwriting a float with a string is a legitimate change of kind, and neither that nor
    // reading a missing key is worth a warning.
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}

// One pairing of stored and requested kind. The callbacks hide the typed calls, so a single test
// body can serve all pairings.
struct WrongKindCase {
    const char* name;
    std::function<void(PlayerPrefs&, const char* key)> store;
    // Reads as the wrong kind with a default that differs from the stored value, so a silent
    // conversion is caught: "12" read as an int with default 9 must give 9, not 12.
    std::function<bool(const PlayerPrefs&, const char* key)> readGivesDefault;
    // Reads again as the right kind, to show that the mismatch did not damage the value.
    std::function<bool(const PlayerPrefs&, const char* key)> valueIntact;
    // This and the next field are the kind names expected in the warning text.
    const char* stored;
    const char* asked;
};

class PlayerPrefsWrongKindTest : public PlayerPrefsTest,
                                 public ::testing::WithParamInterface<WrongKindCase> {};

TEST_P(PlayerPrefsWrongKindTest, ReadGivesTheDefaultAndWarnsOncePerKey) {
    const WrongKindCase& c = GetParam();
    auto prefs = Open();
    c.store(*prefs, "key");
    // Commits the stored value first, so any further apply could only come from the reads
    // themselves.
    prefs->CommitFrame();
    const int appliesBefore = backend.ApplyCount();

    // Commits between the reads show that the warning is remembered across frames and not reset by
    // each one.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_TRUE(c.readGivesDefault(*prefs, "key"));
        prefs->CommitFrame();
    }
    // Has to stop the test on failure, since the next line takes the front of the captured lines,
    // which is undefined when there are none.
    ASSERT_EQ(log.Count(LogLevel::Warning), 1u);
    const std::string& line = log.Lines().front().message;
    EXPECT_NE(line.find("'key'"), std::string::npos) << line;
    EXPECT_NE(line.find(std::string("stored as ") + c.stored), std::string::npos) << line;
    EXPECT_NE(line.find(std::string("read as ") + c.asked), std::string::npos) << line;

    // The read changed nothing, in memory or in the store.
    EXPECT_TRUE(c.valueIntact(*prefs, "key"));
    EXPECT_EQ(backend.ApplyCount(), appliesBefore);

    // "Once" is per key: another key read the same wrong way warns for itself.
    c.store(*prefs, "other");
    EXPECT_TRUE(c.readGivesDefault(*prefs, "other"));
    EXPECT_EQ(log.Count(LogLevel::Warning, "'other'"), 1u);
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u);
}

// Three kinds give six ordered mismatches, all listed here. The floats used are exact in binary,
// so comparing them with == is reliable. The last lambda turns the case name into the test's
// suffix.
INSTANTIATE_TEST_SUITE_P(
    AllMismatches, PlayerPrefsWrongKindTest,
    ::testing::Values(
        WrongKindCase{"IntAsFloat", [](PlayerPrefs& p, const char* k) { p.SetInt(k, 5); },
                      [](const PlayerPrefs& p, const char* k) { return p.GetFloat(k, 1.5f) == 1.5f; },
                      [](const PlayerPrefs& p, const char* k) { return p.GetInt(k) == 5; }, "int", "float"},
        WrongKindCase{"IntAsString", [](PlayerPrefs& p, const char* k) { p.SetInt(k, 5); },
                      [](const PlayerPrefs& p, const char* k) { return p.GetString(k, "d") == "d"; },
                      [](const PlayerPrefs& p, const char* k) { return p.GetInt(k) == 5; }, "int", "string"},
        WrongKindCase{"FloatAsInt", [](PlayerPrefs& p, const char* k) { p.SetFloat(k, 2.5f); },
                      [](const PlayerPrefs& p, const char* k) { return p.GetInt(k, 9) == 9; },
                      [](const PlayerPrefs& p, const char* k) { return p.GetFloat(k) == 2.5f; }, "float",
                      "int"},
        WrongKindCase{"FloatAsString", [](PlayerPrefs& p, const char* k) { p.SetFloat(k, 2.5f); },
                      [](const PlayerPrefs& p, const char* k) { return p.GetString(k, "d") == "d"; },
                      [](const PlayerPrefs& p, const char* k) { return p.GetFloat(k) == 2.5f; }, "float",
                      "string"},
        WrongKindCase{"StringAsInt", [](PlayerPrefs& p, const char* k) { p.SetString(k, "12"); },
                      [](const PlayerPrefs& p, const char* k) { return p.GetInt(k, 9) == 9; },
                      [](const PlayerPrefs& p, const char* k) { return p.GetString(k) == "12"; }, "string",
                      "int"},
        WrongKindCase{"StringAsFloat", [](PlayerPrefs& p, const char* k) { p.SetString(k, "1.5"); },
                      [](const PlayerPrefs& p, const char* k) { return p.GetFloat(k, 0.5f) == 0.5f; },
                      [](const PlayerPrefs& p, const char* k) { return p.GetString(k) == "1.5"; }, "string",
                      "float"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerPrefsTest, CommitWritesOneBatchWithTheLastValueOfEachKey) {
    {
        auto prefs = Open();
        // Puts the key into the store through an earlier instance, so that deleting it later is a
        // real change. This also accounts for the first apply counted below.
        prefs->SetInt("gone", 1);
        prefs->CommitFrame();
    }
    auto prefs = Open();
    prefs->SetInt("score", 1);
    prefs->SetInt("score", 2);
    prefs->SetInt("score", 3);
    prefs->SetString("name", "a");
    prefs->DeleteKey("gone");
    EXPECT_EQ(backend.ApplyCount(), 1);  // writes alone never reach the store
    prefs->CommitFrame();

    EXPECT_EQ(backend.ApplyCount(), 2);
    const PrefsBatch& batch = backend.LastBatch();
    EXPECT_FALSE(batch.deleteAll);
    // Three sets of "score" collapse into one change, which leaves three keys in the batch.
    ASSERT_EQ(batch.changes.size(), 3u);
    // Changes come in key order, not in the order of the calls: "gone" was touched last but is
    // listed first.
    EXPECT_EQ(batch.changes[0].key, "gone");
    // A change without a value stands for a deletion.
    EXPECT_FALSE(batch.changes[0].value.has_value());
    EXPECT_EQ(batch.changes[1].key, "name");
    EXPECT_EQ(batch.changes[2].key, "score");
    EXPECT_EQ(batch.changes[2].value, PrefValue(3));
    EXPECT_EQ(backend.Values(), (PrefMap{{"name", std::string("a")}, {"score", 3}}));
}

TEST_F(PlayerPrefsTest, FramesWithoutChangesDoNotTouchTheStore) {
    auto prefs = Open();
    prefs->CommitFrame();
    EXPECT_EQ(backend.ApplyCount(), 0);

    prefs->SetInt("score", 4);
    prefs->SetFloat("volume", 0.5f);
    prefs->CommitFrame();
    ASSERT_EQ(backend.ApplyCount(), 1);

    // Rewriting the same values each frame, reading, and deleting missing keys are not changes.
    for (int frame = 0; frame < 5; ++frame) {
        prefs->SetInt("score", 4);
        prefs->SetFloat("volume", 0.5f);
        prefs->GetInt("score");
        prefs->DeleteKey("never-set");
        // Checked before the commit: a write equal to the current value is dismissed when it is
        // made, not filtered out later.
        EXPECT_FALSE(prefs->HasPendingChanges());
        prefs->CommitFrame();
    }
    EXPECT_EQ(backend.ApplyCount(), 1);

    // -0.0 equals 0.0 but is a different value to store.
    prefs->SetFloat("zero", 0.0f);
    prefs->CommitFrame();
    prefs->SetFloat("zero", -0.0f);
    prefs->CommitFrame();
    // One apply from the start of the test, one for 0.0 and one for -0.0. A plain == in the change
    // check would have dropped the last.
    EXPECT_EQ(backend.ApplyCount(), 3);
    // Looks at the sign bit because comparing with == could not tell the two zeros apart.
    EXPECT_TRUE(std::signbit(std::get<float>(backend.Values().at("zero"))));
}

// The frame loop's commits: a value written every frame (the gradient's progress) reaches the store about
// once a second, a one-off change (a switched setting) at the end of its own frame, and a store that
// refuses writes is tried once a second rather than every frame.
TEST_F(PlayerPrefsTest, TimedCommitsHoldBackOnlyKeysWrittenAgainWithinTheInterval) {
    auto prefs = Open();
    const double frame = 1.0 / 64.0;  // exact in binary: a second is 64 frames
    double now = 0.0;
    // Counts frames across all calls of playFor, so it serves both as the value written and as
    // part of the key names.
    int written = 0;
    auto playFor = [&](double seconds, const std::function<void(int)>& eachFrame) {
        // The small margin keeps rounding in the sum from adding a frame; 3 seconds are 192
        // frames. The clock carries on from one call to the next.
        for (const double end = now + seconds; now < end - 1e-9; now += frame) {
            eachFrame(++written);
            prefs->CommitFrame(now);
        }
    };
    playFor(3.0, [&](int n) { prefs->SetFloat("progress", static_cast<float>(n)); });
    // The first frame's write goes out at once, then one a second: at 0, 1 and 2 s.
    EXPECT_EQ(backend.ApplyCount(), 3);
    // Frame n runs at (n - 1) / 64 s, so the commit at 2 s carries 129. The values 130 to 192 were
    // still waiting.
    EXPECT_EQ(backend.Values().at("progress"), PrefValue(129.0f));

    const int before = backend.ApplyCount();
    prefs->SetFloat("progress", -1.0f);
    prefs->SetInt("Vibration", 0);  // never committed before: goes out now, with the held-back progress
    prefs->CommitFrame(now);
    // Both keys travel in one batch: once a commit goes out, it takes everything that is pending.
    EXPECT_EQ(backend.ApplyCount(), before + 1);
    EXPECT_EQ(backend.Values().at("Vibration"), PrefValue(0));
    EXPECT_EQ(backend.Values().at("progress"), PrefValue(-1.0f));
    prefs->SetInt("Vibration", 1);  // switched back within the second: waits for it
    // "Vibration" was last committed at 3 s, so at 3.5 s it is held back, and at 4 s it is due.
    prefs->CommitFrame(now + 0.5);
    EXPECT_EQ(backend.ApplyCount(), before + 1);
    prefs->CommitFrame(now + 1.0);
    EXPECT_EQ(backend.ApplyCount(), before + 2);
    EXPECT_EQ(backend.Values().at("Vibration"), PrefValue(1));
    // Brings the shared clock up to the time of the last commit, as the direct calls above did not
    // advance it.
    now += 1.0;

    backend.SetFailing(true);
    // Attempts are counted here because a refused write does not raise ApplyCount.
    const int failingFrom = backend.AttemptCount();
    // A new key would go out at once on a working store, so this shows that the retry interval
    // takes precedence over that rule.
    playFor(3.0, [&](int n) { prefs->SetInt(Key("k", n), n); });  // new keys every frame
    EXPECT_EQ(backend.AttemptCount() - failingFrom, 3);  // tried at 0, 1 and 2 s, not 192 times
    EXPECT_FALSE(prefs->IsPersistent());
    backend.SetFailing(false);
    // Moves past the retry interval, since the last attempt was at 6 s and the clock now reads 8
    // s.
    now += 1.0;
    prefs->SetInt("last", 1);
    prefs->CommitFrame(now);
    EXPECT_TRUE(prefs->IsPersistent());
    // The key of the last failing frame, "k384", arrives as well: changes piled up in memory
    // during the failure and were not dropped.
    EXPECT_EQ(backend.Values().at(Key("k", written)), PrefValue(written));
}

// Room reserved for keys stores nothing, and the reserved keys then behave as any: the first write goes out
// at the next timed commit, a delete reaches the store, a value of another kind takes the key's place.
TEST_F(PlayerPrefsTest, ReservedKeysStoreNothingAndThenBehaveAsAnyKey) {
    auto prefs = Open();
    prefs->Reserve("progress", 64);
    prefs->Reserve("shown");
    prefs->CommitFrame(0.0);
    // A reservation is not a change, so the commit has nothing to write, and the key still reads
    // as absent.
    EXPECT_EQ(backend.ApplyCount(), 0);
    EXPECT_FALSE(prefs->HasKey("progress"));
    EXPECT_FALSE(prefs->HasPendingChanges());

    prefs->SetInt("shown", 1);
    // Just 10 ms after the previous commit. That one wrote nothing, so it does not hold this first
    // write back.
    prefs->CommitFrame(0.01);
    EXPECT_EQ(backend.ApplyCount(), 1) << "never committed before: at once";
    EXPECT_EQ(backend.Values().at("shown"), PrefValue(1));

    // The reserved size is a hint and not a limit: 100 characters go into room made for 64 and are
    // stored whole.
    prefs->SetString("progress", std::string(100, 'x'));  // longer than its room
    prefs->CommitFrame();
    EXPECT_EQ(backend.Values().at("progress"), PrefValue(std::string(100, 'x')));
    prefs->DeleteKey("progress");
    prefs->CommitFrame();
    EXPECT_FALSE(backend.Values().contains("progress"));
    // The key last held a string, and after a committed delete it takes an int.
    prefs->SetInt("progress", 7);
    prefs->CommitFrame();
    EXPECT_EQ(backend.Values().at("progress"), PrefValue(7));
    // Deleted and set again within one frame: the later call wins, and the store receives the new
    // string.
    prefs->DeleteKey("progress");
    prefs->SetString("progress", "back");
    prefs->CommitFrame();
    EXPECT_EQ(backend.Values().at("progress"), PrefValue(std::string("back")));
    // Read through a second instance, so the value comes from the store and not from the first
    // one's memory.
    EXPECT_EQ(Open()->GetString("progress"), "back");
}

TEST_F(PlayerPrefsTest, ReopenSeesCommittedChangesOnly) {
    {
        auto prefs = Open();
        prefs->SetInt("kept", 1);
        prefs->SetInt("deleted", 2);
        prefs->CommitFrame();
        prefs->DeleteKey("deleted");
        prefs->CommitFrame();
        // Left pending when the instance goes out of scope: destruction does not commit, so the
        // value is lost.
        prefs->SetInt("uncommitted", 3);
    }
    auto prefs = Open();
    EXPECT_EQ(prefs->GetInt("kept"), 1);
    EXPECT_FALSE(prefs->HasKey("deleted"));
    EXPECT_FALSE(prefs->HasKey("uncommitted"));
}

TEST_F(PlayerPrefsTest, DeleteAllClearsTheStoreButKeepsLaterWritesOfTheFrame) {
    {
        auto prefs = Open();
        prefs->SetInt("a", 1);
        prefs->SetInt("b", 2);
        prefs->CommitFrame();
        // Not committed yet, to show that DeleteAll also drops pending writes along with stored
        // values.
        prefs->SetInt("c", 3);
        prefs->DeleteAll();
        EXPECT_FALSE(prefs->HasKey("a"));
        EXPECT_FALSE(prefs->HasKey("c"));
        prefs->SetInt("after", 4);
        prefs->CommitFrame();
        // The wipe and the later write share a batch. The store has to clear first and then apply
        // the changes, or "after" would be lost too.
        EXPECT_TRUE(backend.LastBatch().deleteAll);
    }
    EXPECT_EQ(backend.Values(), (PrefMap{{"after", 4}}));

    // Once empty, a DeleteAll is not a change.
    auto prefs = Open();
    // Removes the last remaining key, so that the DeleteAll below meets an empty store.
    prefs->DeleteKey("after");
    prefs->CommitFrame();
    const int applies = backend.ApplyCount();
    prefs->DeleteAll();
    prefs->CommitFrame();
    EXPECT_EQ(backend.ApplyCount(), applies);
}

TEST_F(PlayerPrefsTest, SaveMakesEverythingCommittedDurable) {
    auto prefs = Open();
    prefs->SetInt("a", 1);
    prefs->CommitFrame();
    EXPECT_TRUE(backend.DurableValues().empty());  // a frame commit is crash-safe only

    // Nothing pending: Save syncs what earlier frames committed.
    EXPECT_TRUE(prefs->Save());
    // With no changes to send, Save still has to sync, because the earlier frame commit had not
    // reached durable storage.
    EXPECT_EQ(backend.SyncCount(), 1);
    EXPECT_EQ(backend.DurableValues(), (PrefMap{{"a", 1}}));

    // Pending changes go out in one fully synced commit.
    prefs->SetInt("b", 2);
    EXPECT_TRUE(prefs->Save());
    EXPECT_EQ(backend.DurableValues(), (PrefMap{{"a", 1}, {"b", 2}}));
    EXPECT_FALSE(prefs->HasPendingChanges());
}

TEST_F(PlayerPrefsTest, NaNIsRefusedAndTheOldValueKept) {
    auto prefs = Open();
    prefs->SetFloat("speed", 2.0f);
    prefs->SetFloat("speed", std::numeric_limits<float>::quiet_NaN());
    // The refused write leaves the earlier value in place; it neither clears the key nor falls
    // back to the default of 0.
    EXPECT_EQ(prefs->GetFloat("speed"), 2.0f);
    EXPECT_EQ(log.Count(LogLevel::Warning, "'speed'"), 1u);
}

TEST_F(PlayerPrefsTest, StoreThatCannotBeOpenedLeavesAWorkingInMemoryStore) {
    // Set before Open, so it is the initial load that fails, unlike the later tests where a store
    // breaks after it was read.
    backend.SetFailing(true);
    auto prefs = Open();
    EXPECT_FALSE(prefs->IsPersistent());
    EXPECT_EQ(log.Count(LogLevel::Error, "could not be opened"), 1u);

    prefs->SetInt("score", 5);
    prefs->CommitFrame();
    EXPECT_EQ(prefs->GetInt("score"), 5);
    // The value is readable in memory, but Save reports whether it was made durable, and here it
    // was not.
    EXPECT_FALSE(prefs->Save());

    // A store that could not be read is never written over, even once it answers again.
    backend.SetFailing(false);
    prefs->SetInt("score", 6);
    prefs->CommitFrame();
    EXPECT_EQ(backend.ApplyCount(), 0);
}

TEST_F(PlayerPrefsTest, FailedCommitsKeepTheChangesAndRetry) {
    auto prefs = Open();
    ASSERT_TRUE(prefs->IsPersistent());
    backend.SetFailing(true);
    // Each round changes one shared key and adds a new one, so both overwritten and accumulated
    // changes have to survive the failures.
    for (int frame = 1; frame <= 5; ++frame) {
        prefs->SetInt("frame", frame);
        prefs->SetInt(Key("k", frame), frame);
        prefs->CommitFrame();
    }
    EXPECT_FALSE(prefs->IsPersistent());
    EXPECT_EQ(log.Count(LogLevel::Error, "could not write"), 1u);  // not one per frame
    EXPECT_EQ(prefs->GetInt("frame"), 5);

    backend.SetFailing(false);
    // No new change is made here: the retry is driven by what is still pending.
    prefs->CommitFrame();
    EXPECT_TRUE(prefs->IsPersistent());
    // Five frames of failed commits arrive as a single batch, holding k1 to k5 and the last value
    // of "frame", which makes six keys.
    EXPECT_EQ(backend.ApplyCount(), 1);
    EXPECT_EQ(backend.Values().size(), 6u);
    EXPECT_EQ(backend.Values().at("frame"), PrefValue(5));
    EXPECT_EQ(log.Count(LogLevel::Info, "writable again"), 1u);
}

TEST_F(PlayerPrefsTest, AFailedSaveIsMadeDurableByTheFirstCommitThatGetsThrough) {
    auto prefs = Open();
    backend.SetFailing(true);
    prefs->SetInt("level", 2);
    EXPECT_FALSE(prefs->Save());
    EXPECT_FALSE(prefs->IsPersistent());
    // The backend's simulated failure is reported as a full disk; the fault stays set until a
    // commit gets through.
    EXPECT_EQ(prefs->Fault(), PrefsFault::DiskFull);
    prefs->SetFloat("progress", 0.5f);
    prefs->CommitFrame();

    // The disk has room again: the next frame's commit takes the win, durably.
    backend.SetFailing(false);
    // An ordinary frame commit, yet it is fully synced, because the earlier Save is still owed.
    prefs->CommitFrame();
    EXPECT_TRUE(prefs->IsPersistent());
    EXPECT_EQ(prefs->Fault(), PrefsFault::None);
    // "progress" was set after the failed Save but becomes durable too, since the whole pending
    // batch is synced.
    EXPECT_EQ(backend.DurableValues(), (PrefMap{{"level", 2}, {"progress", 0.5f}}));

    // Only once: later frames are crash-safe commits again.
    prefs->SetFloat("progress", 0.75f);
    prefs->CommitFrame();
    // The newer 0.75 has been committed but not synced, so the durable copy still holds 0.5.
    EXPECT_EQ(backend.DurableValues().at("progress"), PrefValue(0.5f));
}

TEST_F(PlayerPrefsTest, AReadOnlyStoreIsPlayedOnFromAndSavedToOnceItCanBeWritten) {
    {
        auto prefs = Open();
        prefs->SetInt("level", 7);
        prefs->SetInt("gone", 1);
        // Saved while the store is writable, so the next instance has real contents to load.
        ASSERT_TRUE(prefs->Save());
    }
    backend.SetReadOnly(true);
    auto prefs = Open();
    EXPECT_EQ(prefs->GetInt("level"), 7);
    // The contents could be read, which sets this apart from a store that failed to open: writing
    // later is allowed, since nothing unknown would be overwritten.
    EXPECT_FALSE(prefs->IsPersistent());
    EXPECT_EQ(prefs->Fault(), PrefsFault::ReadOnly);
    EXPECT_EQ(log.Count(LogLevel::Error, "read but not written"), 1u);

    prefs->SetInt("level", 8);
    prefs->DeleteKey("gone");
    for (int frame = 0; frame < 3; ++frame) {
        prefs->CommitFrame();
    }
    EXPECT_FALSE(prefs->Save());
    EXPECT_EQ(prefs->GetInt("level"), 8);
    // The refused commits and the refused Save left the stored values as they were, while reads
    // already show the new level.
    EXPECT_EQ(backend.Values(), (PrefMap{{"gone", 1}, {"level", 7}}));

    backend.SetReadOnly(false);
    // One Save delivers both the new level and the deletion, kept pending since the store was
    // opened.
    EXPECT_TRUE(prefs->Save());
    EXPECT_TRUE(prefs->IsPersistent());
    EXPECT_EQ(backend.DurableValues(), (PrefMap{{"level", 8}}));
}

TEST_F(PlayerPrefsTest, KeepAsideMovesAValueWithItsKind) {
    auto prefs = Open();
    prefs->SetFloat("progress", 7.5f);
    // The destination already holds a value of another kind, which the move has to replace.
    prefs->SetString("progress.corrupt", "older");
    prefs->KeepAside("progress", "progress.corrupt");
    // With no source value there is nothing to move, and no empty "missing.corrupt" may appear in
    // the store.
    prefs->KeepAside("missing", "missing.corrupt");
    prefs->CommitFrame();
    // Comparing the whole map also proves that "progress" itself is gone, and that 7.5 arrived as
    // a float.
    EXPECT_EQ(backend.Values(), (PrefMap{{"progress.corrupt", 7.5f}}));
}

}  // namespace
}  // namespace Engine
