/*
 * Keeps applied values in one map and, in a second, the copy last taken by a full-durability Apply
 * or a Sync. The failure switches are checked before either map changes, so a refused call leaves
 * both as they were.
 */
#include "engine/storage/MemoryPrefsBackend.h"

namespace Engine {

bool MemoryPrefsBackend::Fail(PrefsFault fault) {
    _lastFault = fault;
    _lastError = fault == PrefsFault::DiskFull ? "memory store set to fail: disk is full"
                                               : "memory store set to be read-only";
    return false;
}

bool MemoryPrefsBackend::Load(PrefMap& values) {
    _openReadOnly = false;
    if (_failing) {
        return Fail(PrefsFault::DiskFull);
    }
    values = _values;
    if (_readOnly) {
        _openReadOnly = true;
        // The false result is dropped: a read-only load still succeeds, and only the reason is
        // recorded.
        Fail(PrefsFault::ReadOnly);
    }
    return true;
}

bool MemoryPrefsBackend::OpenForWriting() {
    if (_failing) {
        return Fail(PrefsFault::DiskFull);
    }
    if (_readOnly) {
        return Fail(PrefsFault::ReadOnly);
    }
    _openReadOnly = false;
    return true;
}

bool MemoryPrefsBackend::Apply(const PrefsBatch& batch, PrefsDurability durability) {
    ++_attemptCount;
    if (_failing) {
        return Fail(PrefsFault::DiskFull);
    }
    // _openReadOnly outlasts SetReadOnly(false), so writes stay refused until OpenForWriting or a
    // new Load clears it.
    if (_readOnly || _openReadOnly) {
        return Fail(PrefsFault::ReadOnly);
    }
    ++_applyCount;
    // A copy, because PlayerPrefs moves the changes back out of its batch after this call.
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
        // Takes the whole map, so earlier Normal batches become durable too.
        _durableValues = _values;
    }
    return true;
}

bool MemoryPrefsBackend::Sync() {
    if (_failing) {
        return Fail(PrefsFault::DiskFull);
    }
    if (_readOnly || _openReadOnly) {
        return Fail(PrefsFault::ReadOnly);
    }
    ++_syncCount;
    _durableValues = _values;
    return true;
}

}  // namespace Engine
