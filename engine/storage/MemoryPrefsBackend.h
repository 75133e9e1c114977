#pragma once

#include "engine/storage/IPrefsBackend.h"

namespace Engine {

// A store that lives in memory, for tests and tools. One instance outlives the PlayerPrefs that use
// it, so handing it to a second PlayerPrefs is a reopen. It remembers what a power loss would keep.
class MemoryPrefsBackend final : public IPrefsBackend {
public:
    bool Load(PrefMap& values) override;
    bool IsReadOnly() const override { return _openReadOnly; }
    bool OpenForWriting() override;
    bool Apply(const PrefsBatch& batch, PrefsDurability durability) override;
    bool Sync() override;
    std::string LastError() const override { return _lastError; }
    PrefsFault LastFault() const override { return _lastFault; }

    // What a crash would keep.
    const PrefMap& Values() const { return _values; }
    // What a power loss would keep.
    const PrefMap& DurableValues() const { return _durableValues; }
    int ApplyCount() const { return _applyCount; }
    // Apply calls, failed ones included.
    int AttemptCount() const { return _attemptCount; }
    int SyncCount() const { return _syncCount; }
    const PrefsBatch& LastBatch() const { return _lastBatch; }

    // While set, every call fails as a full disk would.
    void SetFailing(bool failing) { _failing = failing; }
    // While set, the store can be read but not written, as on a read-only disk: Load opens it read
    // only and OpenForWriting fails.
    void SetReadOnly(bool readOnly) { _readOnly = readOnly; }

private:
    bool Fail(PrefsFault fault);

    PrefMap _values;
    PrefMap _durableValues;
    PrefsBatch _lastBatch;
    std::string _lastError;
    PrefsFault _lastFault = PrefsFault::None;
    int _applyCount = 0;
    int _syncCount = 0;
    bool _failing = false;
    int _attemptCount = 0;
    bool _readOnly = false;
    bool _openReadOnly = false;
};

}  // namespace Engine
