#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Engine {

// The kinds a preference can hold. The order matches the alternatives of PrefValue.
enum class PrefKind { Int = 0, Float = 1, String = 2 };

using PrefValue = std::variant<int, float, std::string>;
// Ordered so batches come out in a stable order; std::less<> lets callers look up with string_view.
using PrefMap = std::map<std::string, PrefValue, std::less<>>;

inline PrefKind KindOf(const PrefValue& value) {
    return static_cast<PrefKind>(value.index());
}

// Lower-case names, as stored in the `kind` column and shown in log lines.
inline const char* PrefKindName(PrefKind kind) {
    switch (kind) {
        case PrefKind::Int:
            return "int";
        case PrefKind::Float:
            return "float";
        case PrefKind::String:
            return "string";
    }
    return "?";
}

struct PrefChange {
    std::string key;
    std::optional<PrefValue> value;  // empty: delete the key
};

// Everything that changed since the last commit; applied all or nothing.
struct PrefsBatch {
    bool deleteAll = false;  // applied before `changes`
    std::vector<PrefChange> changes;

    bool Empty() const { return !deleteAll && changes.empty(); }
};

// A key as log lines show it: 'key'. Built piecewise: GCC 12 at -O3 gives a false -Wrestrict on
// "'" + std::string(key).
inline std::string QuotedKey(std::string_view key) {
    std::string text;
    text.reserve(key.size() + 2);
    text += '\'';
    text += key;
    text += '\'';
    return text;
}

// Why a store cannot be read or written, as the player is told it.
enum class PrefsFault {
    None,
    DiskFull,
    ReadOnly,  // a read-only disk, or no permission to write the file or its folder
    NoFolder,  // the folder cannot be made
    InUse,     // locked by another program
    Damaged,   // unreadable and could not be moved aside
    StorageFull,     // the browser's storage for the game is used up
    StorageBlocked,  // the browser keeps no data for the page (storage turned off, blocked, missing)
    Other,
};

// A few words for the player ("Progress cannot be saved: <text>").
inline const char* PrefsFaultText(PrefsFault fault) {
    switch (fault) {
        case PrefsFault::None:
            return "";
        case PrefsFault::DiskFull:
            return "the disk is full";
        case PrefsFault::ReadOnly:
            return "the save folder is read-only";
        case PrefsFault::NoFolder:
            return "the save folder cannot be created";
        case PrefsFault::InUse:
            return "the save file is in use by another program";
        case PrefsFault::Damaged:
            return "the save file is damaged";
        case PrefsFault::StorageFull:
            return "the browser's storage is full";
        case PrefsFault::StorageBlocked:
            return "the browser does not allow this page to store data";
        case PrefsFault::Other:
            break;
    }
    return "the save file cannot be written";
}

enum class PrefsDurability {
    Normal,  // survives a crash of the game
    Full,    // also survives power loss, at the cost of a disk sync
};

// Where PlayerPrefs keeps its values. Calls come from the main thread only.
class IPrefsBackend {
public:
    virtual ~IPrefsBackend() = default;

    // Opens the store and fills `values` with everything in it. False when the store cannot be read
    // at all; the reason is in LastError(). A store that can be read but not written loads too, read
    // only (IsReadOnly(), with the reason in LastError()).
    virtual bool Load(PrefMap& values) = 0;
    // True after a Load that could only read the store: Apply fails until OpenForWriting succeeds.
    virtual bool IsReadOnly() const = 0;
    // Tries again to open a read-only store for writing (its contents are read again but not returned:
    // the caller holds them). True when the store is now writable.
    virtual bool OpenForWriting() = 0;
    // Applies the batch in one transaction. False (and nothing applied) on failure; see LastError().
    virtual bool Apply(const PrefsBatch& batch, PrefsDurability durability) = 0;
    // Makes every batch applied so far survive power loss.
    virtual bool Sync() = 0;
    // Why the last failing call failed (or why the store is read-only), for the log.
    virtual std::string LastError() const = 0;
    // The same, for the player.
    virtual PrefsFault LastFault() const = 0;
};

}  // namespace Engine
