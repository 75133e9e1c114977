#include "engine/storage/SqlitePrefsBackend.h"

#include <errno.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace Engine {

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK (kind IN ('int','float','string')), "
    "value NOT NULL)";

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

struct DatabaseDeleter {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseDeleter>;

enum class OpenOutcome {
    Ok,
    Unreadable,  // not a store we can read: move it aside and start afresh
    Failed,      // cannot be used right now (permissions, I/O): leave it alone
};

struct OpenResult {
    OpenOutcome outcome;
    std::string reason;  // completes "store '<path>' ..."
    PrefsFault fault = PrefsFault::None;
};

// During play the WAL is not folded into the main file (a checkpoint syncs the disk, up to tens of
// milliseconds on the main thread): Save(), a full disk and closing fold it. Only a WAL that a long
// session without a win has let grow to this many pages (16 MiB, over an hour of once-a-second commits)
// is folded at a frame's commit. One left longer than kWalSizeLimit is cut back to it when it restarts:
// the store never takes much more of a nearly full disk than its values need.
constexpr int kCheckpointPagesDuringPlay = 4096;
constexpr sqlite3_int64 kWalSizeLimit = 1 << 20;
// Free space under which a failed write counts as a full disk.
constexpr double kLowSpace = 16.0 * (1 << 20);

bool DiskFullErrno(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

bool ReadOnlyErrno(int error) {
    return error == EROFS || error == EACCES || error == EPERM;
}

// Whether a write into the store's folder that failed without saying why most likely ran out of room:
// little space left there, or a limit on the size of files.
bool LittleRoom(sqlite3* db) {
    const char* file = sqlite3_db_filename(db, "main");
    if (file == nullptr || file[0] == '\0') {
        return false;
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        return true;
    }
    struct statvfs disk {};
    const std::string folder = fs::path(file).parent_path().string();
    return statvfs(folder.empty() ? "." : folder.c_str(), &disk) == 0 &&
           static_cast<double>(disk.f_bavail) * static_cast<double>(disk.f_frsize) < kLowSpace;
}

// What a failing call means for the player. SQLite reports only some writes that ran out of space as
// full; others (a quota, a file over its size limit, the shared-memory file) come as plain I/O errors,
// and the OS error behind them is often lost by then.
PrefsFault FaultOf(sqlite3* db, int rc) {
    const int primary = rc & 0xff;
    const int error = db ? sqlite3_system_errno(db) : 0;
    const bool spaceWrite =
        rc == SQLITE_IOERR_WRITE || rc == SQLITE_IOERR_SHMSIZE || rc == SQLITE_IOERR_TRUNCATE;
    if (primary == SQLITE_FULL || (primary == SQLITE_IOERR && DiskFullErrno(error)) ||
        (spaceWrite && error == 0 && db != nullptr && LittleRoom(db))) {
        return PrefsFault::DiskFull;
    }
    if (primary == SQLITE_READONLY || primary == SQLITE_PERM || primary == SQLITE_AUTH ||
        ((primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) && ReadOnlyErrno(error))) {
        return PrefsFault::ReadOnly;
    }
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        return PrefsFault::InUse;
    }
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) {
        return PrefsFault::Damaged;
    }
    return PrefsFault::Other;
}

std::string ErrorText(sqlite3* db, int rc) {
    std::string text = sqlite3_errstr(rc);
    const char* message = db ? sqlite3_errmsg(db) : nullptr;
    if (message && text != message) {
        text += ": ";
        text += message;
    }
    if ((rc & 0xff) == SQLITE_IOERR && FaultOf(db, rc) == PrefsFault::DiskFull) {
        text = "disk is full (" + text + ")";
    }
    return text;
}

// What a failing call says about the file: damaged content is moved aside, anything else is left be.
OpenResult Failure(sqlite3* db, int rc, const char* doing) {
    const int primary = rc & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) {
        return {OpenOutcome::Unreadable, "is not a readable database (" + ErrorText(db, rc) + ")",
                PrefsFault::Damaged};
    }
    return {OpenOutcome::Failed, std::string("could not be ") + doing + " (" + ErrorText(db, rc) + ")",
            FaultOf(db, rc)};
}

PrefsFault FaultOf(const std::error_code& ec, PrefsFault otherwise) {
    if (DiskFullErrno(ec.value())) {
        return PrefsFault::DiskFull;
    }
    return otherwise;
}

// A file: URI naming `path`, for the read-only ways of opening it.
std::string FileUri(const std::string& path, const char* query) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c) != nullptr) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    uri += '?';
    uri += query;
    return uri;
}

const char* StorageClassName(int type) {
    switch (type) {
        case SQLITE_INTEGER:
            return "INTEGER";
        case SQLITE_FLOAT:
            return "REAL";
        case SQLITE_TEXT:
            return "TEXT";
        case SQLITE_BLOB:
            return "BLOB";
        default:
            return "NULL";
    }
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int bytes = sqlite3_column_bytes(statement, column);
    return text ? std::string(text, static_cast<size_t>(bytes)) : std::string();
}

// Parses a row; nullopt with `problem` set when the value does not fit its kind.
std::optional<PrefValue> RowValue(sqlite3_stmt* row, std::string& problem) {
    const std::string kind = ColumnText(row, 1);
    const int type = sqlite3_column_type(row, 2);
    if (kind == "int" && type == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_column_int64(row, 2);
        if (v >= INT_MIN && v <= INT_MAX) {
            return PrefValue(static_cast<int>(v));
        }
        problem = "int value " + std::to_string(v) + " is out of range";
        return std::nullopt;
    }
    if (kind == "float" && type == SQLITE_FLOAT) {
        const double v = sqlite3_column_double(row, 2);
        if (std::isinf(v) || std::fabs(v) <= FLT_MAX) {
            return PrefValue(static_cast<float>(v));
        }
        problem = "float value " + std::to_string(v) + " is out of range";
        return std::nullopt;
    }
    if (kind == "string" && type == SQLITE_TEXT) {
        return PrefValue(ColumnText(row, 2));
    }
    problem = "kind '" + kind + "' does not fit a " + StorageClassName(type) + " value";
    return std::nullopt;
}

std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// SQLite files that belong with the main one and must travel with it.
constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

// Looks at the file before SQLite does: SQLite deletes a journal it finds beside an empty or foreign
// file, which would destroy it before it could be moved aside.
OpenResult CheckBeforeOpening(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::is_regular_file(path, ec) ? fs::file_size(path, ec) : 0;
    if (ec || size == 0) {
        for (const char* journal : {"-wal", "-journal"}) {
            std::error_code sidecarError;
            if (fs::file_size(path + journal, sidecarError) > 0 && !sidecarError) {
                return {OpenOutcome::Unreadable, std::string("is empty but has a leftover ") + journal};
            }
        }
        return {OpenOutcome::Ok, {}};
    }
    static constexpr char kHeader[] = "SQLite format 3";  // 16 bytes with its NUL
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {OpenOutcome::Ok, {}};  // let SQLite say why it cannot be opened
    }
    char header[sizeof kHeader] = {};
    in.read(header, sizeof header);
    if (in.gcount() != static_cast<std::streamsize>(sizeof header) ||
        std::memcmp(header, kHeader, sizeof header) != 0) {
        return {OpenOutcome::Unreadable, "is not a readable database (no SQLite header)"};
    }
    return {OpenOutcome::Ok, {}};
}

// Renames the file and its sidecars to a free `<path>.corrupt-<time>[-n]`, sidecars first so a crash
// half-way never leaves an old journal beside a new store.
bool MoveAside(const std::string& path, std::string& movedTo, std::string& error) {
    const std::string base = path + ".corrupt-" + TimeStamp();
    std::string target;
    for (int n = 1;; ++n) {
        if (n > 100) {
            error = "no free name beside '" + base + "'";
            return false;
        }
        target = n == 1 ? base : base + "-" + std::to_string(n);
        bool taken = Exists(target);
        for (const char* sidecar : kSidecars) {
            taken = taken || Exists(target + sidecar);
        }
        if (!taken) {
            break;
        }
    }
    std::error_code ec;
    for (const char* sidecar : kSidecars) {
        if (Exists(path + sidecar)) {
            fs::rename(path + sidecar, target + sidecar, ec);
            if (ec) {
                error = "renaming '" + path + sidecar + "': " + ec.message();
                return false;
            }
        }
    }
    fs::rename(path, target, ec);
    if (ec) {
        error = "renaming '" + path + "': " + ec.message();
        return false;
    }
    movedTo = target;
    return true;
}

// A file is only safe from power loss once the directory entry naming it is on disk too.
void SyncDirectoryOf(const std::string& path) {
    fs::path dir = fs::path(path).parent_path();
    if (dir.empty()) {
        dir = ".";
    }
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

struct SqlitePrefsBackend::Impl {
    // Declared before the statements so it is closed after they are finalised.
    Database db;
    Statement begin;
    Statement commit;
    Statement rollback;
    Statement upsert;
    Statement remove;
    Statement removeAll;
    std::string lastError;
    PrefsFault lastFault = PrefsFault::None;
    bool readOnly = false;
    bool unsynced = false;
    bool directorySynced = false;
    bool checkpointWarned = false;
    int walPages = 0;  // frames in the WAL after the last commit

    static int CountWalPages(void* pages, sqlite3*, const char*, int count) {
        *static_cast<int*>(pages) = count;
        return SQLITE_OK;
    }

    void Close() {
        begin.reset();
        commit.reset();
        rollback.reset();
        upsert.reset();
        remove.reset();
        removeAll.reset();
        db.reset();
        unsynced = false;
        directorySynced = false;
    }

    int Prepare(const char* sql, Statement& out) {
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v3(db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        out.reset(raw);
        return rc;
    }

    // Runs a reusable statement to completion and readies it for the next use.
    int Run(sqlite3_stmt* statement) {
        int rc = sqlite3_step(statement);
        while (rc == SQLITE_ROW) {
            rc = sqlite3_step(statement);
        }
        if (rc != SQLITE_DONE) {
            lastError = ErrorText(db.get(), rc);
            lastFault = FaultOf(db.get(), rc);
        }
        sqlite3_reset(statement);
        return rc;
    }

    // Folds the WAL into the main file; `mode` is a SQLITE_CHECKPOINT_* mode.
    bool Checkpoint(int mode) {
        int walFrames = 0;
        int copied = 0;
        const int rc = sqlite3_wal_checkpoint_v2(db.get(), nullptr, mode, &walFrames, &copied);
        if (rc != SQLITE_OK) {
            lastError = ErrorText(db.get(), rc);
            lastFault = FaultOf(db.get(), rc);
            return false;
        }
        if (walFrames != copied) {
            lastError = "checkpoint blocked by another connection";
            lastFault = PrefsFault::InUse;
            return false;
        }
        return true;
    }

    OpenResult Open(const std::string& path, PrefMap& values);
    // Reads a store that cannot be opened for writing; writes nothing, moves nothing.
    OpenResult OpenReadOnly(const std::string& path, PrefMap& values);
    OpenResult ReadStore(const std::string& path, PrefMap& values, bool& hasTable);
    OpenResult CheckShape(bool& hasTable);
    OpenResult ReadRows(const std::string& path, PrefMap& values);
    bool ApplyBatch(const PrefsBatch& batch);
    void SyncDirectoryOnce(const std::string& path) {
        if (!directorySynced) {
            SyncDirectoryOf(path);
            directorySynced = true;
        }
    }
};

OpenResult SqlitePrefsBackend::Impl::Open(const std::string& path, PrefMap& values) {
    if (OpenResult early = CheckBeforeOpening(path); early.outcome != OpenOutcome::Ok) {
        return early;
    }
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    db.reset(raw);  // a handle comes back even on failure and must be closed
    if (rc != SQLITE_OK) {
        return {OpenOutcome::Failed, "could not be opened (" + ErrorText(db.get(), rc) + ")",
                FaultOf(db.get(), rc)};
    }
    sqlite3_extended_result_codes(db.get(), 1);
    // Closing normally folds the WAL into the main file; a file that turns out not to be ours must be
    // moved aside exactly as found, WAL included.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // SQLite falls back to read-only when the file is not writable; that is no use as a store.
    if (sqlite3_db_readonly(db.get(), "main") == 1) {
        return {OpenOutcome::Failed, "could not be opened for writing", PrefsFault::ReadOnly};
    }

    // Nothing is written before the file is known to be ours, so a foreign file moves aside intact.
    bool hasTable = false;
    if (OpenResult read = ReadStore(path, values, hasTable); read.outcome != OpenOutcome::Ok) {
        return read;
    }

    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    Statement journal;
    rc = Prepare("PRAGMA journal_mode=WAL", journal);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(journal.get());
    }
    if (rc != SQLITE_ROW) {
        return Failure(db.get(), rc, "switched to WAL");
    }
    if (const std::string mode = ColumnText(journal.get(), 0); mode != "wal") {
        Log::Warning("Prefs store '" + path + "': WAL is not available here, using journal mode " + mode);
    }
    journal.reset();
    // Replaces SQLite's automatic checkpoint (which would run at a frame's commit): it only counts.
    sqlite3_wal_hook(db.get(), CountWalPages, &walPages);
    rc = sqlite3_exec(db.get(), ("PRAGMA journal_size_limit=" + std::to_string(kWalSizeLimit)).c_str(),
                      nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(db.get(), "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    // The kind CHECK stays in the schema for other tools, but this connection only ever writes the
    // three names from PrefKindName, and SQLite builds a temporary table for the IN list on every
    // row written: evaluating it made each frame's commit over ten times slower.
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(db.get(), "PRAGMA ignore_check_constraints=ON", nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK && !hasTable) {
        rc = sqlite3_exec(db.get(), kCreateTable, nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        return Failure(db.get(), rc, "set up");
    }

    rc = Prepare("BEGIN IMMEDIATE", begin);
    if (rc == SQLITE_OK)
        rc = Prepare("COMMIT", commit);
    if (rc == SQLITE_OK)
        rc = Prepare("ROLLBACK", rollback);
    if (rc == SQLITE_OK) {
        rc = Prepare(
            "INSERT INTO prefs(key, kind, value) VALUES (?1, ?2, ?3) "
            "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
            upsert);
    }
    if (rc == SQLITE_OK)
        rc = Prepare("DELETE FROM prefs WHERE key = ?1", remove);
    if (rc == SQLITE_OK)
        rc = Prepare("DELETE FROM prefs", removeAll);
    if (rc != SQLITE_OK) {
        return Failure(db.get(), rc, "prepared");
    }
    // An empty write transaction finds a store that can be read but not written (read-only folder,
    // locked by another process) now rather than at the first commit.
    rc = Run(begin.get());
    if (rc == SQLITE_DONE) {
        rc = Run(commit.get());
    }
    if (rc != SQLITE_DONE) {
        return Failure(db.get(), rc, "written");
    }
    return {OpenOutcome::Ok, {}};
}

OpenResult SqlitePrefsBackend::Impl::ReadStore(const std::string& path, PrefMap& values, bool& hasTable) {
    OpenResult shape = CheckShape(hasTable);
    if (shape.outcome != OpenOutcome::Ok || !hasTable) {
        return shape;
    }
    return ReadRows(path, values);
}

OpenResult SqlitePrefsBackend::Impl::OpenReadOnly(const std::string& path, PrefMap& values) {
    std::error_code ec;
    const bool walHasFrames = fs::file_size(path + "-wal", ec) > 0 && !ec;
    // The plain way first; then without writing the shared-memory index (which a full or read-only
    // disk refuses); last, when no WAL holds newer writes, the main file alone, as a fixed file.
    std::vector<std::string> uris = {FileUri(path, "mode=ro"), FileUri(path, "mode=ro&readonly_shm=1")};
    if (!walHasFrames) {
        uris.push_back(FileUri(path, "mode=ro&immutable=1"));
    }
    OpenResult result{OpenOutcome::Failed, "could not be opened", PrefsFault::Other};
    for (const std::string& uri : uris) {
        values.clear();
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(uri.c_str(), &raw,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        db.reset(raw);
        if (rc != SQLITE_OK) {
            result = Failure(db.get(), rc, "opened to read");
            continue;
        }
        sqlite3_extended_result_codes(db.get(), 1);
        bool hasTable = false;
        result = ReadStore(path, values, hasTable);
        db.reset();
        if (result.outcome != OpenOutcome::Failed) {
            return result;
        }
    }
    values.clear();
    return result;
}

OpenResult SqlitePrefsBackend::Impl::CheckShape(bool& hasTable) {
    // Reading the schema is the first real read, so a file of garbage fails here.
    Statement schema;
    int rc = Prepare(
        "SELECT (SELECT type FROM sqlite_schema WHERE name = 'prefs'), "
        "(SELECT count(*) FROM sqlite_schema WHERE tbl_name <> 'prefs')",
        schema);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(schema.get());
    }
    if (rc != SQLITE_ROW) {
        return Failure(db.get(), rc, "read");
    }
    const std::string prefsType = ColumnText(schema.get(), 0);
    const sqlite3_int64 others = sqlite3_column_int64(schema.get(), 1);
    schema.reset();

    Statement check;
    rc = Prepare("PRAGMA quick_check", check);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(check.get());
    }
    if (rc != SQLITE_ROW) {
        return Failure(db.get(), rc, "checked");
    }
    if (const std::string verdict = ColumnText(check.get(), 0); verdict != "ok") {
        return {OpenOutcome::Unreadable, "is corrupt (" + verdict + ")"};
    }
    check.reset();

    if (prefsType.empty()) {
        hasTable = false;
        if (others > 0) {
            return {OpenOutcome::Unreadable, "holds other tables and no prefs table"};
        }
        return {OpenOutcome::Ok, {}};
    }
    if (prefsType != "table") {
        return {OpenOutcome::Unreadable, "has a prefs " + prefsType + " instead of a table"};
    }
    hasTable = true;

    struct Column {
        const char* name;
        const char* type;
        bool checkNotNull;  // SQLite does not mark TEXT primary keys NOT NULL, so the key is exempt
        bool primaryKey;
    };
    static constexpr Column kColumns[] = {
        {"key", "TEXT", false, true}, {"kind", "TEXT", true, false}, {"value", "", true, false}};
    Statement info;
    rc = Prepare("SELECT name, type, \"notnull\", pk FROM pragma_table_info('prefs') ORDER BY cid", info);
    if (rc != SQLITE_OK) {
        return Failure(db.get(), rc, "read");
    }
    size_t index = 0;
    bool matches = true;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
        if (index >= std::size(kColumns)) {
            matches = false;
            break;
        }
        const Column& want = kColumns[index++];
        matches = matches && ColumnText(info.get(), 0) == want.name &&
                  sqlite3_stricmp(ColumnText(info.get(), 1).c_str(), want.type) == 0 &&
                  (!want.checkNotNull || sqlite3_column_int(info.get(), 2) == 1) &&
                  (sqlite3_column_int(info.get(), 3) == 1) == want.primaryKey;
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        return Failure(db.get(), rc, "read");
    }
    if (!matches || index != std::size(kColumns)) {
        return {OpenOutcome::Unreadable, "has a prefs table of another shape"};
    }
    return {OpenOutcome::Ok, {}};
}

OpenResult SqlitePrefsBackend::Impl::ReadRows(const std::string& path, PrefMap& values) {
    Statement rows;
    int rc = Prepare("SELECT key, kind, value FROM prefs", rows);
    if (rc != SQLITE_OK) {
        return Failure(db.get(), rc, "read");
    }
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        if (sqlite3_column_type(rows.get(), 0) != SQLITE_TEXT) {
            Log::Warning("Prefs store '" + path + "': skipped a row whose key is not text");
            continue;
        }
        std::string key = ColumnText(rows.get(), 0);
        std::string problem;
        std::optional<PrefValue> value = RowValue(rows.get(), problem);
        if (!value) {
            // Left in the file: a later version of the game may know what to make of it.
            Log::Warning("Prefs store '" + path + "': skipped key '" + key + "' (" + problem + ")");
            continue;
        }
        values.insert_or_assign(std::move(key), std::move(*value));
    }
    if (rc != SQLITE_DONE) {
        values.clear();
        return Failure(db.get(), rc, "read");
    }
    return {OpenOutcome::Ok, {}};
}

bool SqlitePrefsBackend::Impl::ApplyBatch(const PrefsBatch& batch) {
    if (Run(begin.get()) != SQLITE_DONE) {
        return false;
    }
    bool ok = !batch.deleteAll || Run(removeAll.get()) == SQLITE_DONE;
    for (const PrefChange& change : batch.changes) {
        if (!ok) {
            break;
        }
        sqlite3_stmt* statement = change.value ? upsert.get() : remove.get();
        // The batch outlives the step, so SQLite may read the bytes in place.
        sqlite3_bind_text(statement, 1, change.key.data(), static_cast<int>(change.key.size()),
                          SQLITE_STATIC);
        if (change.value) {
            const PrefValue& value = *change.value;
            sqlite3_bind_text(statement, 2, PrefKindName(KindOf(value)), -1, SQLITE_STATIC);
            if (const int* i = std::get_if<int>(&value)) {
                sqlite3_bind_int(statement, 3, *i);
            } else if (const float* f = std::get_if<float>(&value)) {
                // float -> double -> float is exact, which is what keeps floats bit-exact.
                sqlite3_bind_double(statement, 3, static_cast<double>(*f));
            } else {
                const std::string& s = std::get<std::string>(value);
                sqlite3_bind_text(statement, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
            }
        }
        ok = Run(statement) == SQLITE_DONE;
        sqlite3_clear_bindings(statement);
    }
    if (ok && Run(commit.get()) == SQLITE_DONE) {
        return true;
    }
    if (!sqlite3_get_autocommit(db.get())) {
        const std::string reason = lastError;
        const PrefsFault fault = lastFault;
        Run(rollback.get());
        lastError = reason;
        lastFault = fault;
    }
    return false;
}

SqlitePrefsBackend::SqlitePrefsBackend(std::string path)
    : _path(std::move(path)), _impl(std::make_unique<Impl>()) {}

SqlitePrefsBackend::~SqlitePrefsBackend() = default;

bool SqlitePrefsBackend::IsOpen() const {
    return _impl->db != nullptr;
}

std::string SqlitePrefsBackend::LastError() const {
    return _impl->lastError;
}

bool SqlitePrefsBackend::IsReadOnly() const {
    return _impl->readOnly;
}

PrefsFault SqlitePrefsBackend::LastFault() const {
    return _impl->lastFault;
}

bool SqlitePrefsBackend::Load(PrefMap& values) {
    _impl->Close();
    _impl->readOnly = false;
    values.clear();
    const fs::path parent = fs::path(_path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) {
            _impl->lastError = "store '" + _path + "': could not create the folder '" + parent.string() +
                               "': " + ec.message();
            _impl->lastFault = FaultOf(ec, PrefsFault::NoFolder);
            return false;
        }
    }
    // A second attempt only follows moving an unreadable file aside.
    for (int attempt = 0;; ++attempt) {
        PrefMap loaded;
        OpenResult result = _impl->Open(_path, loaded);
        if (result.outcome == OpenOutcome::Ok) {
            values = std::move(loaded);
            return true;
        }
        _impl->Close();
        _impl->lastFault = result.fault;
        if (result.outcome == OpenOutcome::Failed) {
            _impl->lastError = "store '" + _path + "' " + result.reason;
            // It cannot be written, but what it holds may still be read: the player goes on from there.
            std::error_code ec;
            if (fs::is_regular_file(_path, ec) && fs::file_size(_path, ec) > 0 && !ec) {
                PrefMap read;
                if (_impl->OpenReadOnly(_path, read).outcome == OpenOutcome::Ok) {
                    values = std::move(read);
                    _impl->readOnly = true;
                    return true;
                }
            }
            return false;
        }
        if (attempt > 0) {
            _impl->lastError = "store '" + _path + "' " + result.reason;
            return false;
        }
        std::string movedTo;
        std::string error;
        if (!MoveAside(_path, movedTo, error)) {
            _impl->lastError =
                "store '" + _path + "' " + result.reason + " and could not be moved aside (" + error + ")";
            _impl->lastFault = PrefsFault::Damaged;
            return false;
        }
        SyncDirectoryOf(_path);
        Log::Warning("Prefs store '" + _path + "' " + result.reason + "; moved it to '" + movedTo +
                     "' and started a fresh store");
    }
}

bool SqlitePrefsBackend::OpenForWriting() {
    if (!_impl->readOnly) {
        return _impl->db != nullptr;
    }
    PrefMap ignored;  // the caller holds the values, with its own changes
    const OpenResult result = _impl->Open(_path, ignored);
    if (result.outcome != OpenOutcome::Ok) {
        // Still read only; a file that reads as damaged now is left alone too, not moved aside.
        _impl->Close();
        _impl->lastError = "store '" + _path + "' " + result.reason;
        _impl->lastFault = result.fault;
        return false;
    }
    _impl->readOnly = false;
    return true;
}

bool SqlitePrefsBackend::Apply(const PrefsBatch& batch, PrefsDurability durability) {
    if (!_impl->db) {
        if (!_impl->readOnly) {
            _impl->lastError = "the store is not open";
            _impl->lastFault = PrefsFault::Other;
        }
        return false;
    }
    const bool full = durability == PrefsDurability::Full;
    // The safety level cannot change inside a transaction, so it is switched around this one.
    if (full &&
        sqlite3_exec(_impl->db.get(), "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        _impl->lastError = sqlite3_errmsg(_impl->db.get());
        _impl->lastFault = PrefsFault::Other;
        return false;
    }
    bool ok = _impl->ApplyBatch(batch);
    // Out of space: folding the WAL into the main file lets it start again from its beginning, in
    // space it already holds, so a disk that fills up still takes the changes.
    if (!ok && _impl->lastFault == PrefsFault::DiskFull) {
        const std::string reason = _impl->lastError;
        ok = _impl->Checkpoint(SQLITE_CHECKPOINT_PASSIVE) && _impl->ApplyBatch(batch);
        if (!ok) {
            _impl->lastError = reason;
            _impl->lastFault = PrefsFault::DiskFull;
        }
    }
    if (full) {
        sqlite3_exec(_impl->db.get(), "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        if (ok) {
            // A synced commit syncs the whole WAL, earlier frames included.
            _impl->unsynced = false;
            _impl->SyncDirectoryOnce(_path);
            // Saves are rare: the WAL goes into the main file and is cut to nothing, so the store is as
            // small as it gets. The values are durable already, so a checkpoint that fails costs nothing.
            if (!_impl->Checkpoint(SQLITE_CHECKPOINT_TRUNCATE) && !_impl->checkpointWarned) {
                _impl->checkpointWarned = true;
                Log::Warning("Prefs store '" + _path + "': could not fold the WAL into the main file (" +
                             _impl->lastError + ")");
            }
        }
    } else if (ok) {
        _impl->unsynced = true;
        if (_impl->walPages >= kCheckpointPagesDuringPlay) {
            _impl->Checkpoint(SQLITE_CHECKPOINT_PASSIVE);  // a failure leaves the WAL as it was: nothing lost
        }
    }
    return ok;
}

bool SqlitePrefsBackend::Sync() {
    if (!_impl->db) {
        _impl->lastError = "the store is not open";
        _impl->lastFault = _impl->readOnly ? PrefsFault::ReadOnly : PrefsFault::Other;
        return false;
    }
    if (!_impl->unsynced) {
        return true;
    }
    // A checkpoint syncs the WAL, copies it into the database and syncs that.
    if (!_impl->Checkpoint(SQLITE_CHECKPOINT_TRUNCATE)) {
        return false;
    }
    _impl->unsynced = false;
    _impl->SyncDirectoryOnce(_path);
    return true;
}

}  // namespace Engine
