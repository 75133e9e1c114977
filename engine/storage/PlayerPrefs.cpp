#include "engine/storage/PlayerPrefs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/BitCast.h"
#include "engine/core/Log.h"

namespace Engine {

namespace {

// Bit-exact, so 0.0 and -0.0 count as different values and both get stored.
bool SameValue(const PrefValue& a, const PrefValue& b) {
    if (a.index() != b.index()) {
        return false;
    }
    if (const float* fa = std::get_if<float>(&a)) {
        return BitCast<uint32_t>(*fa) == BitCast<uint32_t>(std::get<float>(b));
    }
    return a == b;
}

}  // namespace

PlayerPrefs::PlayerPrefs(IPrefsBackend& backend) : _backend(backend) {
    _loaded = _backend.Load(_values);
    if (!_loaded) {
        _values.clear();
        _fault = BackendFault();
        Log::Error("PlayerPrefs: the store could not be opened (" + _backend.LastError() +
                   "); settings are kept in memory only and will not be saved");
    } else if (_backend.IsReadOnly()) {
        _readOnly = true;
        _fault = BackendFault();
        Log::Error(
            "PlayerPrefs: the store can be read but not written (" + _backend.LastError() +
            "); playing on from it, changes are kept in memory and saving is tried again at each save");
    }
}

PrefsFault PlayerPrefs::BackendFault() const {
    const PrefsFault fault = _backend.LastFault();
    return fault == PrefsFault::None ? PrefsFault::Other : fault;
}

template <typename T>
const T* PlayerPrefs::FindAs(std::string_view key, PrefKind asked) const {
    auto it = _values.find(key);
    if (it == _values.end()) {
        return nullptr;
    }
    if (const T* value = std::get_if<T>(&it->second)) {
        return value;
    }
    const PrefKind stored = KindOf(it->second);
    if (_kindWarnings.emplace(std::string(key), stored, asked).second) {
        Log::Warning("PlayerPrefs: " + QuotedKey(key) + " is stored as " + PrefKindName(stored) +
                     " but was read as " + PrefKindName(asked) + "; returning the default");
    }
    return nullptr;
}

bool PlayerPrefs::HasKey(std::string_view key) const {
    return _values.contains(key);
}

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) const {
    const int* value = FindAs<int>(key, PrefKind::Int);
    return value ? *value : defaultValue;
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) const {
    const float* value = FindAs<float>(key, PrefKind::Float);
    return value ? *value : defaultValue;
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) const {
    const std::string* value = FindAs<std::string>(key, PrefKind::String);
    return value ? *value : std::string(defaultValue);
}

void PlayerPrefs::SetInt(std::string_view key, int value) {
    Set(key, value);
}

void PlayerPrefs::SetFloat(std::string_view key, float value) {
    // SQLite turns NaN into NULL, so it could never be read back.
    if (std::isnan(value)) {
        Log::Warning("PlayerPrefs: refused to store NaN in " + QuotedKey(key));
        return;
    }
    Set(key, value);
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    // Written over the stored string (keeping its room) rather than through a new one: a painting's
    // progress is stored at every tap.
    auto it = _values.find(key);
    if (it != _values.end()) {
        std::string* stored = std::get_if<std::string>(&it->second);
        if (stored != nullptr && *stored == value) {
            return;
        }
        if (stored != nullptr) {
            stored->assign(value);
        } else {
            it->second.emplace<std::string>(value);
        }
    } else if (auto room = _rooms.find(key); room != _rooms.end() && !room->second.node.empty()) {
        // The node kept when the key was deleted, its string's room and all.
        it = _values.insert(std::move(room->second.node)).position;
        std::get<std::string>(it->second).assign(value);
    } else {
        it = _values.emplace(std::string(key), std::string(value)).first;
    }
    MarkPending(key, &it->second);
}

void PlayerPrefs::Reserve(std::string_view key, std::size_t stringCapacity) {
    auto room = _rooms.find(key);
    if (room == _rooms.end()) {
        room = _rooms.emplace(std::string(key), Room{}).first;
    }
    room->second.capacity = std::max(room->second.capacity, stringCapacity);
    const std::size_t capacity = room->second.capacity;
    if (auto it = _values.find(key); it != _values.end()) {
        if (auto* stored = std::get_if<std::string>(&it->second)) {
            stored->reserve(capacity);
        }
    } else {
        if (room->second.node.empty()) {
            PrefMap scratch;
            scratch.emplace(std::string(key), std::string());
            room->second.node = scratch.extract(scratch.begin());
        }
        std::get<std::string>(room->second.node.mapped()).reserve(capacity);
    }
    // The pending change too: its string is what the commit hands to the store.
    auto pending = _pending.find(key);
    if (pending == _pending.end()) {
        pending = _pending.emplace(std::string(key), Pending{}).first;
        pending->second.change.key = key;
        _batch.changes.reserve(_pending.size());
    }
    std::optional<PrefValue>& change = pending->second.change.value;
    if (auto* text = change ? std::get_if<std::string>(&*change) : nullptr) {
        text->reserve(capacity);
    } else {
        room->second.changeSpare.reserve(capacity);
    }
    // Never committed yet: its first change goes out at once, as for any new key.
    if (!_committedAt.contains(key)) {
        _committedAt.emplace(std::string(key), -std::numeric_limits<double>::infinity());
    }
}

void PlayerPrefs::Set(std::string_view key, PrefValue value) {
    auto it = _values.find(key);
    if (it != _values.end()) {
        // Games often write the same setting every frame; that must not cost a commit.
        if (SameValue(it->second, value)) {
            return;
        }
        it->second = std::move(value);
    } else if (auto room = _rooms.find(key); room != _rooms.end() && !room->second.node.empty()) {
        it = _values.insert(std::move(room->second.node)).position;
        it->second = std::move(value);
    } else {
        it = _values.emplace(std::string(key), std::move(value)).first;
    }
    MarkPending(key, &it->second);
}

void PlayerPrefs::MarkPending(std::string_view key, const PrefValue* value) {
    auto it = _pending.find(key);
    if (it == _pending.end()) {
        it = _pending.emplace(std::string(key), Pending{}).first;
        it->second.change.key = key;
        _batch.changes.reserve(_pending.size());  // room to lend every change at once
    }
    // Assigned over: a string of the same kind keeps its room. A reserved key's string waits aside while
    // its change is a delete.
    std::optional<PrefValue>& change = it->second.change.value;
    const auto room = _rooms.find(key);
    if (value == nullptr) {
        if (room != _rooms.end() && change && std::holds_alternative<std::string>(*change)) {
            room->second.changeSpare = std::move(std::get<std::string>(*change));
        }
        change.reset();
    } else {
        if (room != _rooms.end() && !change && std::holds_alternative<std::string>(*value)) {
            change.emplace(std::in_place_type<std::string>, std::move(room->second.changeSpare));
        }
        change = *value;
    }
    if (!it->second.waiting) {
        it->second.waiting = true;
        ++_pendingCount;
    }
}

void PlayerPrefs::ClearPending() {
    for (auto& [key, pending] : _pending) {
        pending.waiting = false;
    }
    _pendingCount = 0;
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    auto it = _values.find(key);
    if (it == _values.end()) {
        return;
    }
    if (auto room = _rooms.find(key); room != _rooms.end()) {
        // Kept for the key's next write.
        room->second.node = _values.extract(it);
        PrefValue& kept = room->second.node.mapped();
        if (!std::holds_alternative<std::string>(kept)) {
            kept.emplace<std::string>();
        }
        std::get<std::string>(kept).reserve(room->second.capacity);
    } else {
        _values.erase(it);
    }
    MarkPending(key, nullptr);
}

void PlayerPrefs::DeleteAll() {
    if (_values.empty() && !HasPendingChanges()) {
        return;
    }
    _values.clear();
    _pending.clear();
    _rooms.clear();
    _pendingCount = 0;
    _deleteAllPending = true;
}

void PlayerPrefs::KeepAside(std::string_view key, std::string_view backupKey) {
    auto it = _values.find(key);
    if (it == _values.end()) {
        return;
    }
    PrefValue value = it->second;
    DeleteKey(key);
    Set(backupKey, std::move(value));
}

void PlayerPrefs::CommitFrame() {
    if (HasPendingChanges()) {
        // Once writes get through again, what a failed Save() held is made durable with them.
        Commit(_saveOwed ? PrefsDurability::Full : PrefsDurability::Normal);
    }
}

void PlayerPrefs::CommitFrame(double now) {
    _now = now;
    if (!HasPendingChanges()) {
        return;
    }
    // A store that refused the last write is tried again once per interval, not every frame.
    if (_writeFailing && now - _attemptedAt < RepeatInterval) {
        return;
    }
    bool due = _deleteAllPending || _saveOwed || _writeFailing;
    for (auto it = _pending.begin(); !due && it != _pending.end(); ++it) {
        if (!it->second.waiting) {
            continue;
        }
        const auto committed = _committedAt.find(it->first);
        due = committed == _committedAt.end() || now - committed->second >= RepeatInterval;
    }
    if (due) {
        _attemptedAt = now;
        CommitFrame();
    }
}

bool PlayerPrefs::Save() {
    if (!_loaded) {
        return false;
    }
    if (_readOnly) {
        if (!_backend.OpenForWriting()) {
            _fault = BackendFault();
            return false;
        }
        _readOnly = false;
        Log::Info("PlayerPrefs: the store can be written now");
    }
    bool ok = false;
    if (HasPendingChanges()) {
        ok = Commit(PrefsDurability::Full);
    } else {
        ok = _backend.Sync();
        ReportWrite(ok);
    }
    _saveOwed = !ok;
    return ok;
}

bool PlayerPrefs::Commit(PrefsDurability durability) {
    if (!_loaded) {
        // Nothing to write to; the values live on in _values.
        ClearPending();
        _deleteAllPending = false;
        return false;
    }
    if (_readOnly) {
        // Kept pending, with no I/O, until a Save() finds the store writable.
        return false;
    }
    // The waiting changes are lent to the batch (moved, not copied) and taken back after the write, even
    // when it throws: their strings keep their room for the next time.
    _batch.deleteAll = _deleteAllPending;
    _batch.changes.clear();
    for (auto& [key, pending] : _pending) {
        if (pending.waiting) {
            _batch.changes.push_back(std::move(pending.change));
        }
    }
    struct TakeBack {
        PlayerPrefs& prefs;
        ~TakeBack() {
            size_t i = 0;
            for (auto& [key, pending] : prefs._pending) {
                if (pending.waiting) {
                    pending.change = std::move(prefs._batch.changes[i++]);
                }
            }
            prefs._batch.changes.clear();
        }
    };
    bool ok = false;
    {
        const TakeBack takeBack{*this};
        ok = _backend.Apply(_batch, durability);
    }
    ReportWrite(ok);
    if (ok) {
        for (const auto& [key, pending] : _pending) {
            if (!pending.waiting) {
                continue;
            }
            if (auto it = _committedAt.find(key); it != _committedAt.end()) {
                it->second = _now;
            } else {
                _committedAt.emplace(key, _now);
            }
        }
        // On failure the changes stay pending, so the next commit retries them with whatever comes next.
        ClearPending();
        _deleteAllPending = false;
        if (durability == PrefsDurability::Full) {
            _saveOwed = false;
        }
    }
    return ok;
}

void PlayerPrefs::ReportWrite(bool ok) {
    _fault = ok ? PrefsFault::None : BackendFault();
    if (!ok && !_writeFailing) {
        Log::Error("PlayerPrefs: could not write the store (" + _backend.LastError() +
                   "); keeping changes in memory and retrying at the next commit");
    } else if (ok && _writeFailing) {
        Log::Info("PlayerPrefs: the store is writable again");
    }
    _writeFailing = !ok;
}

}  // namespace Engine
