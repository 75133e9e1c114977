// PlayerPrefs over real SQLite files: persistence, exact values, no idle I/O, crashes, damaged files.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/storage/SqlitePrefsBackend.h"

namespace fs = std::filesystem;

namespace Engine {
namespace {

// "k" + std::to_string(n) trips a false -Wrestrict in GCC 12 at -O3, so keys are built here.
std::string Key(const char* prefix, long long n) {
    std::string key = prefix;
    key += std::to_string(n);
    return key;
}

// A backend and the prefs on it, opened together as the game does at start-up.
struct Store {
    explicit Store(const std::string& path) : backend(path), prefs(backend) {}
    // Must stay declared before prefs. Members are built in declaration order and destroyed in
    // reverse, so the backend is open before prefs uses it and outlives it on closing.
    SqlitePrefsBackend backend;
    PlayerPrefs prefs;
};

// Binary mode keeps the bytes exact for the comparisons and edits below. A file that cannot be
// opened reads as an empty string.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fixed seed gives the same bytes on every run, since the standard defines the mt19937 sequence.
// A failing damage case can therefore be repeated.
std::string RandomBytes(size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(count, '\0');
    for (char& b : bytes) {
        b = static_cast<char>(rng());
    }
    return bytes;
}

// Same-length edits keep a SQLite file valid, which is how these tests make foreign stores without a
// SQLite client of their own. Returns how many places changed.
int ReplaceAll(std::string& bytes, std::string_view from, std::string_view to) {
    int count = 0;
    // Searching resumes after the replacement, so new text is not matched again. Callers pass
    // non-empty strings of equal length: an empty `from` would match everywhere, and a different
    // length would shift the bytes that follow.
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size())) {
        bytes.replace(at, from.size(), to);
        ++count;
    }
    return count;
}

// A closed store holding a few values, all in the main file (closing folds the WAL in).
void MakeStoreWithValues(const std::string& path) {
    {
        Store store(path);
        store.prefs.SetInt("level", 3);
        store.prefs.SetString("name", "Red");
        store.prefs.SetFloat("volume", 0.5f);
        store.prefs.CommitFrame();
    }
    // Callers edit the main file directly, and a remaining WAL could hold newer pages that hide
    // the edit. A failed assertion leaves only this helper, so the calling test has to look at
    // HasFatalFailure itself.
    ASSERT_FALSE(fs::exists(path + "-wal"));
}

// Files may not grow past `bytes` while this lives: writes beyond fail as on a full disk (EFBIG, with
// SIGXFSZ ignored), and the store sees a disk that fills up and frees again. Needs no mount and no root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &_saved);
        _oldHandler = signal(SIGXFSZ, SIG_IGN);
        Set(bytes);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &_saved);
        signal(SIGXFSZ, _oldHandler);
    }
    void Set(rlim_t bytes) {
        rlimit limit = _saved;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    void Lift() { setrlimit(RLIMIT_FSIZE, &_saved); }

private:
    rlimit _saved{};
    sighandler_t _oldHandler = SIG_DFL;
};

// Permissions hold for root only through another user: while this lives, files are opened as nobody
// (the saved user id brings root back). For anyone else it changes nothing.
class AsUnprivilegedUser {
public:
    AsUnprivilegedUser() : _wasRoot(geteuid() == 0) {
        if (_wasRoot) {
            EXPECT_EQ(setegid(65534), 0);
            EXPECT_EQ(seteuid(65534), 0);
        }
    }
    ~AsUnprivilegedUser() { Restore(); }
    void Restore() {
        if (_wasRoot && geteuid() != 0) {
            EXPECT_EQ(seteuid(0), 0);
            EXPECT_EQ(setegid(0), 0);
        }
    }

private:
    bool _wasRoot;
};

class SqlitePrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal. The fresh folder keeps tests from seeing each other's stores.
        char pattern[] = "/tmp/pd-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // One level that does not exist yet: the backend makes it.
        path = (dir / "data" / kPrefsFileName).string();
    }
    void TearDown() override {
        // With an error_code, remove_all reports a failed cleanup without throwing out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Files in the store's folder whose name contains `fragment`.
    std::vector<fs::path> FilesWith(std::string_view fragment) const {
        std::vector<fs::path> found;
        // The iterator throws if the folder is missing, so call this after a store or the test
        // itself has created it.
        for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
            if (entry.path().filename().string().find(fragment) != std::string::npos) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    // Main files moved aside, without the -wal/-shm/-journal that travel with them.
    std::vector<fs::path> MovedStores() const {
        std::vector<fs::path> found = FilesWith(".corrupt-");
        std::erase_if(found, [](const fs::path& p) {
            const std::string name = p.string();
            return name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
        });
        return found;
    }

    fs::path dir;
    std::string path;
    LogCapture log;
};

// Three sessions on one file: the first commits some changes and abandons others, the second
// checks them and then clears the store, and the third checks the clearing.
TEST_F(SqlitePrefsTest, CommittedChangesSurviveAReopenAndUncommittedOnesDoNot) {
    {
        Store store(path);
        ASSERT_TRUE(store.prefs.IsPersistent()) << store.backend.LastError();
        // INT_MIN and INT_MAX are the ends of the int range, so a narrower or unsigned step on the
        // way to the file would show.
        store.prefs.SetInt("level", INT_MIN);
        store.prefs.SetInt("coins", INT_MAX);
        store.prefs.SetFloat("volume", 0.8f);
        store.prefs.SetString("name", "Blue");
        store.prefs.SetInt("doomed", 1);
        store.prefs.SetInt("cleared", 1);
        store.prefs.CommitFrame();
        store.prefs.DeleteKey("doomed");
        store.prefs.CommitFrame();
        store.prefs.SetInt("uncommitted", 9);
        // An uncommitted delete must be forgotten just like an uncommitted write, so "cleared" is
        // expected back after the reopen.
        store.prefs.DeleteKey("cleared");
    }
    {
        Store store(path);
        EXPECT_EQ(store.prefs.GetInt("level"), INT_MIN);
        EXPECT_EQ(store.prefs.GetInt("coins"), INT_MAX);
        EXPECT_EQ(store.prefs.GetFloat("volume"), 0.8f);
        EXPECT_EQ(store.prefs.GetString("name"), "Blue");
        EXPECT_FALSE(store.prefs.HasKey("doomed"));
        EXPECT_FALSE(store.prefs.HasKey("uncommitted"));
        EXPECT_TRUE(store.prefs.HasKey("cleared"));

        store.prefs.DeleteAll();
        store.prefs.SetInt("fresh", 1);
        EXPECT_TRUE(store.prefs.Save());
    }
    Store store(path);
    EXPECT_FALSE(store.prefs.HasKey("level"));
    EXPECT_EQ(store.prefs.GetInt("fresh"), 1);
    // Covers all three sessions, since the log is never cleared in this test.
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0u);
}

TEST_F(SqlitePrefsTest, FloatsReadBackBitExact) {
    // Picked where a conversion would lose something: 0.1 and 1/3 have no exact binary form, -0.0
    // carries only a sign, and nextafter differs from 1.0 in the last bit. The smallest normal,
    // the smallest subnormal, the largest finite values and the infinities cover the ends of the
    // range. 16777217 is 2^24 + 1, which a float cannot hold, so the literal itself is already
    // 16777216.
    const std::vector<float> values = {0.1f,
                                       1.0f / 3.0f,
                                       -0.0f,
                                       std::nextafter(1.0f, 2.0f),
                                       16777217.0f,
                                       FLT_MIN,
                                       std::numeric_limits<float>::denorm_min(),
                                       FLT_MAX,
                                       -FLT_MAX,
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity()};
    {
        Store store(path);
        for (size_t i = 0; i < values.size(); ++i) {
            store.prefs.SetFloat(Key("f", i), values[i]);
        }
        store.prefs.CommitFrame();
    }
    Store store(path);
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i]);
        // Comparing bits tells -0.0 from 0.0, which == does not. The default of 42 is not in the
        // list, so a missing key cannot pass as a match.
        EXPECT_EQ(std::bit_cast<uint32_t>(store.prefs.GetFloat(Key("f", i), 42.0f)),
                  std::bit_cast<uint32_t>(values[i]));
    }
}

TEST_F(SqlitePrefsTest, AwkwardStringsRoundTripAsKeysAndValues) {
    // Quotes, SQL text, wildcards, multi-byte UTF-8, an embedded NUL, the empty string and a long
    // string. The explicit length of 10 keeps the NUL and what follows it, where the plain literal
    // would stop after "nul".
    const std::vector<std::string> strings = {
        "it's",
        "\"quoted\"",
        "'); DROP TABLE prefs; --",
        "%_*?[]\\",
        "ünïcødé 🎨 Пдж",
        std::string("nul\0inside", 10),
        "",
        std::string(100000, 'x'),
    };
    {
        Store store(path);
        for (size_t i = 0; i < strings.size(); ++i) {
            // Each string is the key for the next one, and the last wraps round to the first. The
            // 100000-character key holds "it's", for example, so each string is tried in both
            // roles.
            store.prefs.SetString(strings[i], strings[(i + 1) % strings.size()]);
        }
        store.prefs.CommitFrame();
    }
    Store store(path);
    for (size_t i = 0; i < strings.size(); ++i) {
        SCOPED_TRACE(i);
        // The default "missing" keeps an absent key apart from a stored empty string, which is the
        // value held under the NUL key.
        EXPECT_EQ(store.prefs.GetString(strings[i], "missing"), strings[(i + 1) % strings.size()]);
    }
    EXPECT_FALSE(store.prefs.HasKey("nul"));  // the key did not get cut at the NUL
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0u);
}

TEST_F(SqlitePrefsTest, FramesWithoutChangesLeaveTheFilesAlone) {
    Store store(path);
    store.prefs.SetInt("score", 1);
    store.prefs.CommitFrame();
    // Looks at the main file and the WAL, because a commit may change the WAL alone. Both must
    // exist here, as file_size throws on a missing file, so the store has to stay open and have
    // committed once.
    const auto sizes = [&] { return std::pair(fs::file_size(path), fs::file_size(path + "-wal")); };
    const auto before = sizes();
    const auto walTime = fs::last_write_time(path + "-wal");

    for (int frame = 0; frame < 20; ++frame) {
        store.prefs.SetInt("score", 1);  // same value again
        store.prefs.GetInt("score");
        store.prefs.CommitFrame();
    }
    EXPECT_EQ(sizes(), before);
    // The time catches a write that leaves the size unchanged, such as one that reuses space
    // already in the WAL.
    EXPECT_EQ(fs::last_write_time(path + "-wal"), walTime);

    // A real change does show up, so the checks above could have failed.
    store.prefs.SetInt("score", 2);
    store.prefs.CommitFrame();
    // Checks the WAL's size and not its time, as a coarse file clock could give two quick writes
    // the same time.
    EXPECT_GT(sizes().second, before.second);
}

// A checkpoint syncs the disk: during play only a win's Save() folds the WAL into the main file.
TEST_F(SqlitePrefsTest, FrameCommitsLeaveTheMainFileAloneUntilASave) {
    Store store(path);
    store.prefs.SetInt("level", 1);
    ASSERT_TRUE(store.prefs.Save());
    const std::string mainBefore = ReadBytes(path);

    // Far more pages than SQLite's own automatic checkpoint would let the WAL hold (1,000 by default).
    for (int frame = 1; frame <= 1500; ++frame) {
        store.prefs.SetFloat("progress", static_cast<float>(frame));
        store.prefs.SetInt(Key("k", frame % 7), frame);
        store.prefs.CommitFrame();
    }
    EXPECT_EQ(ReadBytes(path), mainBefore) << "a frame's commit checkpointed";
    EXPECT_GT(fs::file_size(path + "-wal"), 1000u * 4096u);

    store.prefs.SetInt("level", 2);
    ASSERT_TRUE(store.prefs.Save());
    EXPECT_NE(ReadBytes(path), mainBefore);
    EXPECT_EQ(fs::file_size(path + "-wal"), 0u);  // folded and cut back
    Store reopened(path);
    EXPECT_EQ(reopened.prefs.GetInt("level"), 2);
    EXPECT_EQ(reopened.prefs.GetFloat("progress"), 1500.0f);
}

// The child plays frames until killed; each frame sets several keys and reports its number once
// committed.
[[noreturn]] void PlayFramesUntilKilled(const std::string& path, int reportFd) {
    SqlitePrefsBackend backend(path);
    PlayerPrefs prefs(backend);
    if (!prefs.IsPersistent()) {
        // _exit skips the exit handlers and stream flushing that the forked child inherited from
        // the test process. The codes 3 for a failed open and 4 for a failed commit or report
        // appear in the parent's wait status.
        _exit(3);
    }
    // Continues after the stored frame, so repeated runs on one file form a single numbered
    // sequence. An empty store starts at frame 1.
    for (int frame = prefs.GetInt("frame") + 1;; ++frame) {
        prefs.SetInt("frame", frame);
        // Ten rotating keys, k0 to k9, each holding the last frame with that final digit. Frame
        // 153 writes k3, for instance, while k4 still holds 144.
        prefs.SetInt(Key("k", frame % 10), frame);
        prefs.SetString("s", std::to_string(frame));
        prefs.SetFloat("half", static_cast<float>(frame) * 0.5f);
        prefs.CommitFrame();
        // The report must follow the commit. Sent earlier, it could name a frame that never
        // reached the file, and the parent's check would fail for no real reason.
        if (!prefs.IsPersistent() || write(reportFd, &frame, sizeof frame) != sizeof frame) {
            _exit(4);
        }
    }
}

// Runs a real child process and kills it, so no destructor or orderly close can help. The reopened
// store must hold one whole frame, which the child's linked keys make checkable.
TEST_F(SqlitePrefsTest, KilledMidRunKeepsTheLastReportedFrameAndNoHalfFrame) {
    // Kill points spread over the run.
    for (int killAfter : {150, 640, 1370, 2100}) {
        SCOPED_TRACE(killAfter);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child keeps just the writing end. It never returns from the call below, so it
            // cannot fall through into the parent's checks.
            close(fds[0]);
            PlayFramesUntilKilled(path, fds[1]);
        }
        // The parent must drop its copy of the writing end, or the pipe would stay open after the
        // child dies and the read loop would never see the end.
        close(fds[1]);
        int reported = 0;
        int lastReported = -1;
        int frame = 0;
        while (read(fds[0], &frame, sizeof frame) == sizeof frame) {
            lastReported = frame;
            // Equality makes the kill happen once, though reading goes on: frames already in the
            // pipe still have to be drained for lastReported to be the true last one.
            if (++reported == killAfter) {
                // Land at varying points inside a frame.
                usleep(static_cast<useconds_t>(killAfter % 7) * 30);
                kill(child, SIGKILL);
            }
        }
        close(fds[0]);
        int status = 0;
        // Waiting makes sure the child is gone, and its file locks with it, before the store is
        // opened here.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // An exit of the child's own accord, with code 3 or 4, would mean its store failed, so
        // nothing but death by SIGKILL counts.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child exited with " << status;
        ASSERT_GE(reported, killAfter);

        Store store(path);
        ASSERT_TRUE(store.prefs.IsPersistent()) << store.backend.LastError();
        // A default of -1 matches no reported frame, so a lost "frame" key fails the check below.
        const int stored = store.prefs.GetInt("frame", -1);
        // The frame committed just before the kill may not have been reported yet.
        EXPECT_TRUE(stored == lastReported || stored == lastReported + 1)
            << "stored " << stored << ", last reported " << lastReported;
        // Every key must come from that frame or earlier ones, never from a later, half-written one.
        EXPECT_EQ(store.prefs.GetString("s"), std::to_string(stored));
        EXPECT_EQ(store.prefs.GetFloat("half"), static_cast<float>(stored) * 0.5f);
        for (int digit = 0; digit < 10; ++digit) {
            // Steps back from the stored frame to the latest one ending in this digit. For stored
            // 153 and digit 7, 146 % 10 is 6, giving 147. The added 10 handles a negative
            // remainder: stored 4 and digit 7 give -3, then 7, and so -3, a frame before the first
            // one, which means the key was never set.
            const int lastSetter = stored - ((stored - digit) % 10 + 10) % 10;
            if (lastSetter >= 1) {
                EXPECT_EQ(store.prefs.GetInt(Key("k", digit), -1), lastSetter) << "k" << digit;
            } else {
                EXPECT_FALSE(store.prefs.HasKey(Key("k", digit)));
            }
        }
    }
    // Recovering from a kill is routine for the store, so no reopen may log a warning or treat the
    // file as corrupt.
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0u);
    EXPECT_TRUE(FilesWith(".corrupt-").empty());
}

struct DamageCase {
    const char* name;
    // Leaves a damaged or foreign file at the path; may put sidecars beside it.
    void (*damage)(const std::string& path);
    // Text the warning must contain, so that each kind of damage is reported for its own cause.
    const char* reason;
};

class SqlitePrefsDamageTest : public SqlitePrefsTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(SqlitePrefsDamageTest, FileIsMovedAsideIntactAndAFreshStoreWorks) {
    const DamageCase& c = GetParam();
    // The damage functions write straight to the path, and no backend has run yet to create the
    // folder.
    fs::create_directories(fs::path(path).parent_path());
    c.damage(path);
    // Assertions inside a damage function end that function only. Without this check the test
    // would go on with a file that was not prepared as intended.
    if (HasFatalFailure()) {
        return;
    }
    // Read before the store opens, since opening moves the file and puts a new one at the same
    // path.
    const std::string original = ReadBytes(path);
    const bool hadWal = fs::exists(path + "-wal");
    const std::string originalWal = hadWal ? ReadBytes(path + "-wal") : std::string();

    {
        Store store(path);
        EXPECT_TRUE(store.prefs.IsPersistent()) << store.backend.LastError();
        // Some cases start from a store where "level" was 3. None of it may show up in the fresh
        // one.
        EXPECT_FALSE(store.prefs.HasKey("level"));

        const std::vector<fs::path> moved = MovedStores();
        ASSERT_EQ(moved.size(), 1u);
        const std::string movedPath = moved.front().string();
        // rfind with position 0 can match only at the start, so this is a prefix check: the moved
        // file stays in the same folder and keeps its full name in front.
        EXPECT_EQ(movedPath.rfind(path + ".corrupt-2", 0), 0u) << movedPath;  // named after the time
        // Compared as booleans: a diff of binary junk helps nobody.
        EXPECT_TRUE(ReadBytes(movedPath) == original);
        if (hadWal) {
            // The WAL has to move with its main file under the matching name. Left behind, it
            // would sit beside the fresh store, and the moved copy would lose whatever the WAL
            // held.
            EXPECT_TRUE(ReadBytes(movedPath + "-wal") == originalWal);
        }

        // A fatal check, because the next line reads the first captured message.
        ASSERT_EQ(log.Count(LogLevel::Warning), 1u);
        const std::string& warning = log.Lines().front().message;
        EXPECT_NE(warning.find("'" + path + "'"), std::string::npos) << warning;
        EXPECT_NE(warning.find("'" + movedPath + "'"), std::string::npos) << warning;
        EXPECT_NE(warning.find(c.reason), std::string::npos) << warning;

        store.prefs.SetInt("after", 7);
        store.prefs.CommitFrame();
    }
    // The second open must find an ordinary store: the value is there, nothing is logged, and the
    // count of moved files stays at one.
    log.Clear();
    Store store(path);
    EXPECT_EQ(store.prefs.GetInt("after"), 7);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    EXPECT_EQ(MovedStores().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SqlitePrefsDamageTest,
    ::testing::Values(DamageCase{"Garbage",
                                 [](const std::string& path) { WriteBytes(path, RandomBytes(8192, 1)); },
                                 "not a readable database"},
                      DamageCase{"GarbageWithWal",
                                 [](const std::string& path) {
                                     WriteBytes(path, "this is a crayon box, not a database\n");
                                     WriteBytes(path + "-wal", RandomBytes(4096, 2));
                                 },
                                 "not a readable database"},
                      DamageCase{"EmptyWithLeftoverWal",
                                 [](const std::string& path) {
                                     // SQLite takes a zero-length file for a new, empty database,
                                     // so it is the WAL beside it that makes this a case of
                                     // damage.
                                     WriteBytes(path, "");
                                     WriteBytes(path + "-wal", RandomBytes(4096, 4));
                                 },
                                 "leftover -wal"},
                      DamageCase{"DamagedPages",
                                 [](const std::string& path) {
                                     MakeStoreWithValues(path);
                                     // Keep the 100-byte header, scramble the schema and data behind it.
                                     std::string bytes = ReadBytes(path);
                                     // The replacement has the same length as what it covers, so
                                     // the file size still agrees with the untouched header and
                                     // the damage lies in the page contents alone.
                                     bytes.replace(100, bytes.size() - 100,
                                                   RandomBytes(bytes.size() - 100, 3));
                                     WriteBytes(path, bytes);
                                 },
                                 "moved it to"},
                      DamageCase{"OtherTableOnly",
                                 [](const std::string& path) {
                                     MakeStoreWithValues(path);
                                     std::string bytes = ReadBytes(path);
                                     // Both words have five letters, so the file stays valid.
                                     // SQLite's schema row for a table holds its name three times,
                                     // as the object name, as the table name and in the CREATE
                                     // statement, hence at least 3.
                                     ASSERT_GE(ReplaceAll(bytes, "prefs", "score"), 3);
                                     WriteBytes(path, bytes);
                                 },
                                 "holds other tables and no prefs table"},
                      DamageCase{"PrefsTableOfAnotherShape",
                                 [](const std::string& path) {
                                     MakeStoreWithValues(path);
                                     std::string bytes = ReadBytes(path);
                                     // Renames one column in the stored CREATE statement, again at
                                     // equal length. The table is still called prefs, so checking
                                     // the name alone would accept it.
                                     ASSERT_EQ(ReplaceAll(bytes, "value NOT NULL", "price NOT NULL"), 1);
                                     WriteBytes(path, bytes);
                                 },
                                 "prefs table of another shape"}),
    [](const auto& info) { return std::string(info.param.name); });

// Damage to one row must not cost the whole store: the row is skipped with a warning, the other
// keys load, and the file stays where it is.
TEST_F(SqlitePrefsTest, RowWhoseValueDoesNotFitItsKindIsSkippedAndLeftInTheFile) {
    {
        Store store(path);
        store.prefs.SetInt("keep", 1);
        // 65 is the character code of "A", so the same data byte can be read as an integer or as a
        // letter.
        store.prefs.SetInt("n", 65);
        store.prefs.CommitFrame();
    }
    // The row ("n", "int", 65) has the record header bytes 04 0f 13 01 (sizes of key, kind and a
    // one-byte integer). Type 0f instead of 01 turns the value into the one-byte TEXT "A".
    std::string bytes = ReadBytes(path);
    // A text of n bytes has the type 2n + 13, so 0f (15) is the one-byte key "n" and 13 (19) is
    // the three-byte kind "int". The values follow directly as "n", "int" and the byte 65, which
    // reads here as "A".
    const std::string row = std::string{'\x04', '\x0f', '\x13', '\x01'} + "nintA";
    const std::string textRow = std::string{'\x04', '\x0f', '\x13', '\x0f'} + "nintA";
    // Exactly one match shows that the pattern hit the intended row and that its on-disk layout is
    // still the one assumed above.
    ASSERT_EQ(ReplaceAll(bytes, row, textRow), 1);
    WriteBytes(path, bytes);

    // Two opens, because the skipped row stays in the file and has to be reported again next time.
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        log.Clear();
        Store store(path);
        EXPECT_TRUE(store.prefs.IsPersistent());
        // The first open sees 1 and stores 2, and the second sees 2. Saving therefore still works
        // beside the bad row.
        EXPECT_EQ(store.prefs.GetInt("keep"), 1 + open);
        EXPECT_FALSE(store.prefs.HasKey("n"));
        EXPECT_EQ(log.Count(LogLevel::Warning, "'n'"), 1u);
        EXPECT_EQ(log.Count(LogLevel::Warning, "TEXT"), 1u);
        store.prefs.SetInt("keep", 2 + open);  // writing other keys leaves the row alone
        store.prefs.CommitFrame();
    }
    {
        Store store(path);
        // Writing the key itself replaces the unreadable row, and the reopen below loads it
        // without a warning.
        store.prefs.SetInt("n", 7);
        store.prefs.CommitFrame();
    }
    log.Clear();
    Store store(path);
    EXPECT_EQ(store.prefs.GetInt("n"), 7);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    EXPECT_TRUE(FilesWith(".corrupt-").empty());
}

// A location where no store can be created. The functions set up the obstacle and later check that
// it was left as it was.
struct UnusableCase {
    const char* name;
    const char* storePath;  // relative to the temp folder
    // Gets the temp folder, not the store path, and must create whatever stands in the way beneath
    // it.
    void (*block)(const fs::path& dir);
    bool (*untouched)(const fs::path& dir);
};

class SqlitePrefsUnusableTest : public SqlitePrefsTest, public ::testing::WithParamInterface<UnusableCase> {};

// A path that cannot be used is an error, not damage: nothing is moved aside, and prefs goes on in
// memory for the session.
TEST_P(SqlitePrefsUnusableTest, GameKeepsRunningInMemory) {
    const UnusableCase& c = GetParam();
    c.block(dir);
    const std::string blocked = (dir / c.storePath).string();

    Store store(blocked);
    EXPECT_FALSE(store.prefs.IsPersistent());
    EXPECT_FALSE(store.backend.IsOpen());
    // One error for the failed open. The line after it requires the message to name the path, so a
    // player's log shows where the trouble is.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains(blocked)) << store.backend.LastError();

    store.prefs.SetInt("score", 3);
    store.prefs.CommitFrame();
    // Save has to admit that nothing was stored, while the read after it still finds the value in
    // memory.
    EXPECT_FALSE(store.prefs.Save());
    EXPECT_EQ(store.prefs.GetInt("score"), 3);
    EXPECT_TRUE(c.untouched(dir));
}

// The first case puts a file where the parent folder should be, the second a folder where the file
// should be. The second builds its obstacle from kPrefsFileName, so the name written out in its
// storePath must stay equal to that constant, or the folder would not block the path.
INSTANTIATE_TEST_SUITE_P(
    Paths, SqlitePrefsUnusableTest,
    ::testing::Values(UnusableCase{"ParentIsAFile", "file/prefs.sqlite3",
                                   [](const fs::path& dir) { WriteBytes(dir / "file", "keep me"); },
                                   [](const fs::path& dir) { return ReadBytes(dir / "file") == "keep me"; }},
                      UnusableCase{
                          "PathIsAFolder", "taken/prefs.sqlite3",
                          [](const fs::path& dir) { fs::create_directories(dir / "taken" / kPrefsFileName); },
                          [](const fs::path& dir) { return fs::is_empty(dir / "taken" / kPrefsFileName); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqlitePrefsTest, ADiskThatFillsDuringPlayStillTakesEveryFrameAndEverySave) {
    Store store(path);
    ASSERT_TRUE(store.prefs.IsPersistent()) << store.backend.LastError();
    store.prefs.SetInt("level", 1);
    ASSERT_TRUE(store.prefs.Save());
    // Room for the store as it is and a little more: far less than a WAL of a few hundred frames.
    FileSizeLimit limit(96 * 1024);
    for (int frame = 1; frame <= 600; ++frame) {
        store.prefs.SetFloat("progress", static_cast<float>(frame));
        store.prefs.CommitFrame();
        if (frame % 200 == 0) {
            store.prefs.SetInt("level", 1 + frame / 200);
            EXPECT_TRUE(store.prefs.Save()) << "frame " << frame << ": " << store.backend.LastError();
        }
    }
    EXPECT_TRUE(store.prefs.IsPersistent()) << store.backend.LastError();
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    EXPECT_LE(fs::file_size(path + "-wal"), 96u * 1024u);
    limit.Lift();

    Store reopened(path);
    EXPECT_EQ(reopened.prefs.GetInt("level"), 4);
    EXPECT_EQ(reopened.prefs.GetFloat("progress"), 600.0f);
}

TEST_F(SqlitePrefsTest, ADiskWithNoRoomAtAllIsReportedFullAndWhatWaitedIsStoredOnceItHasRoom) {
    MakeStoreWithValues(path);
    {
        Store store(path);
        ASSERT_TRUE(store.prefs.IsPersistent()) << store.backend.LastError();
        FileSizeLimit limit(4096);  // not even one page of WAL
        store.prefs.SetInt("level", 4);
        EXPECT_FALSE(store.prefs.Save());
        EXPECT_FALSE(store.prefs.IsPersistent());
        EXPECT_EQ(store.prefs.Fault(), PrefsFault::DiskFull);
        EXPECT_EQ(log.Count(LogLevel::Error, "disk is full"), 1u) << store.backend.LastError();
        for (int frame = 0; frame < 5; ++frame) {
            store.prefs.SetFloat("volume", 0.1f * static_cast<float>(frame));
            store.prefs.CommitFrame();
        }
        EXPECT_EQ(log.Count(LogLevel::Error), 1u);  // once, not every frame

        limit.Lift();
        store.prefs.CommitFrame();
        EXPECT_TRUE(store.prefs.IsPersistent()) << store.backend.LastError();
        EXPECT_EQ(store.prefs.Fault(), PrefsFault::None);
    }
    Store store(path);
    EXPECT_EQ(store.prefs.GetInt("level"), 4);
    EXPECT_EQ(store.prefs.GetFloat("volume"), 0.4f);
}

struct ReadOnlyCase {
    const char* name;
    // Takes away the right or the room to write the store at `path` (its folder holds only the store).
    void (*block)(const fs::path& path);
    PrefsFault fault;
};

class SqlitePrefsReadOnlyTest : public SqlitePrefsTest, public ::testing::WithParamInterface<ReadOnlyCase> {};

// A store that can be read but not written: play goes on from what it holds, nothing is written or moved,
// and once it can be written again a save stores what waited.
TEST_P(SqlitePrefsReadOnlyTest, IsPlayedOnFromAndWrittenOnceItCanBe) {
    const ReadOnlyCase& c = GetParam();
    MakeStoreWithValues(path);
    const std::string before = ReadBytes(path);
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    {
        std::optional<FileSizeLimit> noRoom;
        std::optional<AsUnprivilegedUser> user;
        if (c.fault == PrefsFault::DiskFull) {
            noRoom.emplace(4096);
        } else {
            c.block(path);
            user.emplace();
        }
        Store store(path);
        EXPECT_TRUE(store.backend.IsReadOnly()) << store.backend.LastError();
        EXPECT_FALSE(store.prefs.IsPersistent());
        EXPECT_EQ(store.prefs.Fault(), c.fault) << store.backend.LastError();
        EXPECT_EQ(store.prefs.GetInt("level"), 3);
        EXPECT_EQ(store.prefs.GetString("name"), "Red");
        EXPECT_EQ(log.Count(LogLevel::Error, "read but not written"), 1u);

        store.prefs.SetInt("level", 4);
        store.prefs.CommitFrame();
        EXPECT_FALSE(store.prefs.Save());
        EXPECT_EQ(store.prefs.GetInt("level"), 4);
        EXPECT_TRUE(ReadBytes(path) == before) << "the store was written";
        EXPECT_TRUE(FilesWith(".corrupt-").empty());

        // Room or rights come back: the next save stores everything that waited.
        noRoom.reset();
        user.reset();
        fs::permissions(fs::path(path).parent_path(), fs::perms::owner_all);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        store.prefs.SetString("name", "Blue");
        EXPECT_TRUE(store.prefs.Save()) << store.backend.LastError();
        EXPECT_TRUE(store.prefs.IsPersistent());
    }
    Store store(path);
    EXPECT_EQ(store.prefs.GetInt("level"), 4);
    EXPECT_EQ(store.prefs.GetString("name"), "Blue");
    EXPECT_EQ(store.prefs.GetFloat("volume"), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, SqlitePrefsReadOnlyTest,
    ::testing::Values(ReadOnlyCase{"FullDisk", [](const fs::path&) {}, PrefsFault::DiskFull},
                      ReadOnlyCase{"UnwritableFolder",
                                   [](const fs::path& path) {
                                       fs::permissions(path.parent_path(), fs::perms::owner_all |
                                                                               fs::perms::others_read |
                                                                               fs::perms::others_exec);
                                   },
                                   PrefsFault::ReadOnly},
                      ReadOnlyCase{"UnwritableFile",
                                   [](const fs::path& path) {
                                       fs::permissions(path.parent_path(), fs::perms::all);
                                       fs::permissions(path, fs::perms::owner_read | fs::perms::others_read);
                                   },
                                   PrefsFault::ReadOnly}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Engine
