#pragma once

#include <memory>
#include <string>

#include "engine/storage/IPrefsBackend.h"

namespace Engine {

// The store's file name inside the data directory.
inline constexpr const char* kPrefsFileName = "prefs.sqlite3";

// Keeps preferences in one SQLite file (WAL journal, synchronous NORMAL), in the table
//   prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK (kind IN ('int','float','string')), value NOT NULL)
// A file that is not a readable store of that shape is moved aside to `<path>.corrupt-<time>` (with its
// -wal/-shm/-journal) and a fresh store starts. Rows whose value does not fit their kind are skipped with
// a warning and left in the file. A store that can be read but not written (read-only disk or folder,
// no permission, a full disk) is read without writing anything and loads read only.
class SqlitePrefsBackend final : public IPrefsBackend {
public:
    // Nothing is opened until Load(); parent folders of `path` are created then.
    explicit SqlitePrefsBackend(std::string path);
    ~SqlitePrefsBackend() override;
    SqlitePrefsBackend(const SqlitePrefsBackend&) = delete;
    SqlitePrefsBackend& operator=(const SqlitePrefsBackend&) = delete;

    bool Load(PrefMap& values) override;
    bool IsReadOnly() const override;
    bool OpenForWriting() override;
    bool Apply(const PrefsBatch& batch, PrefsDurability durability) override;
    bool Sync() override;
    std::string LastError() const override;
    PrefsFault LastFault() const override;

    const std::string& Path() const { return _path; }
    bool IsOpen() const;

private:
    struct Impl;
    std::string _path;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Engine
