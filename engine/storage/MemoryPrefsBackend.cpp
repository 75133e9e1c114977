/*
 * Each successful Apply edits the working map, and a Full Apply or a Sync then copies it whole
 * over the durable map, so the two differ only by Normal writes made since.
 */
#include "engine/storage/MemoryPrefsBackend.h"

namespace Engine {

namespace {
constexpr const char* kFailingMessage = "memory store set to fail";
}

bool MemoryPrefsBackend::Load(PrefMap& values) {
    // Tested before anything else, so a failing call leaves both maps, the counters and the last
    // batch as they were.
    if (_failing) {
        _lastError = kFailingMessage;
        return false;
    }
    values = _values;
    return true;
}

bool MemoryPrefsBackend::Apply(const PrefsBatch& batch, PrefsDurability durability) {
    if (_failing) {
        _lastError = kFailingMessage;
        return false;
    }
    ++_applyCount;
    _lastBatch = batch;
    if (batch.deleteAll) {
        _values.clear();
    }
    for (const PrefChange& change : batch.changes) {
        if (change.value) {
            _values.insert_or_assign(change.key, *change.value);
        } else {
            _values.erase(change.key);
        }
    }
    if (durability == PrefsDurability::Full) {
        _durableValues = _values;
    }
    return true;
}

bool MemoryPrefsBackend::Sync() {
    if (_failing) {
        _lastError = kFailingMessage;
        return false;
    }
    ++_syncCount;
    _durableValues = _values;
    return true;
}

}  // namespace Engine
