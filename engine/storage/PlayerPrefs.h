#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/storage/IPrefsBackend.h"

namespace Engine {

// The player's small typed settings and progress (volume, last painting, ...). Reads and writes go to
// an in-memory map at once; CommitFrame(), called by the frame loop at the end of every frame, hands
// what changed to the store as one transaction. Changes not committed when this is destroyed are
// dropped, so the game calls Save() before quitting.
//
// When the store cannot be opened or written, the values stay in memory, an error is logged and
// IsPersistent() turns false (Fault() says why, for the player); the game carries on. A failed commit is
// retried at the next one, and a failed Save() makes the next commit that succeeds a durable one. A store
// that can be read but not written is played on from, read only: changes wait in memory and each Save()
// tries again to open it for writing.
class PlayerPrefs {
public:
    // Loads every value from `backend`, which must outlive this object.
    explicit PlayerPrefs(IPrefsBackend& backend);
    PlayerPrefs(const PlayerPrefs&) = delete;
    PlayerPrefs& operator=(const PlayerPrefs&) = delete;

    bool HasKey(std::string_view key) const;
    // A key stored with another kind reads as the default, with one warning per key and kind.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    // Setting a key replaces its value and its kind.
    void SetInt(std::string_view key, int value);
    // NaN cannot be stored; it is refused with a warning and the key keeps its value.
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    // Room for `key`, with strings of up to `stringCapacity` characters, kept from now on: writing the key
    // (the first time too), deleting it and writing it again allocate nothing while a string fits (a
    // DeleteAll drops the room). For keys written during play, such as a painting's progress; call it
    // while setting up. It stores nothing.
    void Reserve(std::string_view key, std::size_t stringCapacity = 0);
    void DeleteKey(std::string_view key);
    void DeleteAll();
    // Moves the value of `key`, kind and all, to `backupKey` (replacing what was there) and deletes
    // `key`; nothing when `key` is absent. For stored values the game cannot use: kept, not lost.
    void KeepAside(std::string_view key, std::string_view backupKey);

    // Writes what changed since the last commit in one transaction; no I/O when nothing changed.
    void CommitFrame();
    // The frame loop's commit at time `now` (seconds on a steady clock). A change to a key that was not
    // committed in the last RepeatInterval goes out at once (a switched setting: a crash loses at most
    // this frame); a key written again and again, such as the background gradient's progress each
    // frame, is committed at most once per RepeatInterval (a crash loses at most that much of it).
    void CommitFrame(double now);
    static constexpr double RepeatInterval = 1.0;
    // Commits what is pending and makes everything committed survive power loss. False when that
    // could not be done (the values are still held in memory).
    bool Save();

    // False when changes are currently not reaching the store.
    bool IsPersistent() const { return _loaded && !_readOnly && !_writeFailing; }
    // Why not, while not persistent; None while persistent.
    PrefsFault Fault() const { return IsPersistent() ? PrefsFault::None : _fault; }
    bool HasPendingChanges() const { return _deleteAllPending || _pendingCount > 0; }

private:
    template <typename T>
    const T* FindAs(std::string_view key, PrefKind asked) const;
    void Set(std::string_view key, PrefValue value);
    // `value` is the key's new value (null: deleted).
    void MarkPending(std::string_view key, const PrefValue* value);
    void ClearPending();
    bool Commit(PrefsDurability durability);
    void ReportWrite(bool ok);
    PrefsFault BackendFault() const;

    IPrefsBackend& _backend;
    PrefMap _values;
    // Changes since the last commit (those waiting); an empty value is a delete. A committed entry stays,
    // no longer waiting, so that a key written every frame costs no allocation once it has been written:
    // its change (key and value, with their strings' room) is lent to the batch for the commit and taken
    // back after it.
    struct Pending {
        PrefChange change;
        bool waiting = false;
    };
    std::map<std::string, Pending, std::less<>> _pending;
    // Keys given room by Reserve. While such a key is absent its map node (with its string) waits
    // here, and while its pending change is a delete, that change's string does.
    struct Room {
        std::size_t capacity = 0;
        PrefMap::node_type node;
        std::string changeSpare;
    };
    std::map<std::string, Room, std::less<>> _rooms;
    size_t _pendingCount = 0;  // entries waiting
    PrefsBatch _batch;         // reused by every commit; holds the lent changes while it is applied
    bool _deleteAllPending = false;
    bool _loaded = false;
    bool _readOnly = false;
    bool _writeFailing = false;
    // A Save() failed: the next commit that gets through must be durable.
    bool _saveOwed = false;
    PrefsFault _fault = PrefsFault::None;
    // When each key last reached the store, on the clock that CommitFrame(now) is given.
    std::map<std::string, double, std::less<>> _committedAt;
    double _now = 0.0;
    double _attemptedAt = 0.0;
    // (key, stored kind, asked kind) already warned about.
    mutable std::set<std::tuple<std::string, PrefKind, PrefKind>> _kindWarnings;
};

}  // namespace Engine
