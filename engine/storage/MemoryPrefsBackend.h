#pragma once

#include "engine/storage/IPrefsBackend.h"

namespace Engine {

// A store that lives in memory, for tests and tools. One instance outlives the PlayerPrefs that use
// it, so handing it to a second PlayerPrefs is a reopen. It remembers what a power loss would keep.
class MemoryPrefsBackend final : public IPrefsBackend {
public:
    bool Load(PrefMap& values) override;
    bool Apply(const PrefsBatch& batch, PrefsDurability durability) override;
    bool Sync() override;
    std::string LastError() const override { return _lastError; }

    // What a crash would keep.
    const PrefMap& Values() const { return _values; }
    // What a power loss would keep.
    const PrefMap& DurableValues() const { return _durableValues; }
    int ApplyCount() const { return _applyCount; }
    int SyncCount() const { return _syncCount; }
    const PrefsBatch& LastBatch() const { return _lastBatch; }

    // While set, every call fails as a full or read-only disk would.
    void SetFailing(bool failing) { _failing = failing; }

private:
    PrefMap _values;
    PrefMap _durableValues;
    PrefsBatch _lastBatch;
    std::string _lastError;
    int _applyCount = 0;
    int _syncCount = 0;
    bool _failing = false;
};

}  // namespace Engine
