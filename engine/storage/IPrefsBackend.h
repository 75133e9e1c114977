#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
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

enum class PrefsDurability {
    Normal,  // survives a crash of the game
    Full,    // also survives power loss, at the cost of a disk sync
};

// Where PlayerPrefs keeps its values. Calls come from the main thread only.
class IPrefsBackend {
public:
    virtual ~IPrefsBackend() = default;

    // Opens the store and fills `values` with everything in it. False when the store cannot be used
    // at all; the reason is in LastError().
    virtual bool Load(PrefMap& values) = 0;
    // Applies the batch in one transaction. False (and nothing applied) on failure; see LastError().
    virtual bool Apply(const PrefsBatch& batch, PrefsDurability durability) = 0;
    // Makes every batch applied so far survive power loss.
    virtual bool Sync() = 0;
    // Why the last failing call failed, for the log.
    virtual std::string LastError() const = 0;
};

}  // namespace Engine
