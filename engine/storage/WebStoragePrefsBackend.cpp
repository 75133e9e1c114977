/*
 * Turns typed preferences into tagged text entries of a key-value store and back, and commits
 * batches of changes with an undo on failure. Load lists the prefixed keys, decodes each value and
 * queues the undecodable ones in _damaged. KeepDamagedAside drains that queue, both at the end of
 * Load and at the start of an Apply that does not delete everything. Apply and Sync refuse to run
 * until a Load has succeeded. Store failures go through Fail, which sets the error text and fault
 * that callers read afterwards.
 */
#include "engine/storage/WebStoragePrefsBackend.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include "engine/core/Log.h"
#include "engine/core/NumberText.h"

namespace Engine {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF. Anything else would not come
// back byte for byte from a store of UTF-16 text.
bool IsUtf8(std::string_view text) {
    // For E2 82 AC the lead byte gives 2, then (2 << 6) | 2 = 130, then (130 << 6) | 0x2C =
    // 0x20AC, which passes the range check for three bytes.
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        unsigned lowest = 0;
        unsigned code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            lowest = 0x80;
            code = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            lowest = 0x800;
            code = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            lowest = 0x10000;
            code = c & 0x07u;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused here, before the loop below could
        // read past it.
        if (text.size() - i < length) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u) {
                return false;
            }
            code = (code << 6) | (next & 0x3Fu);
        }
        // `lowest` catches overlong forms that the lead byte alone lets through: E0 80 80 decodes
        // to 0, below 0x800.
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// Upper-case digits give -1 as well, since Encode writes lower case only.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

std::optional<PrefValue> DecodeInt(std::string_view body, std::string& problem) {
    int value = 0;
    const char* end = body.data() + body.size();
    // from_chars takes a '-' but no '+' and no spaces, which is the form written.
    const auto [at, error] = std::from_chars(body.data(), end, value);
    if (error == std::errc::result_out_of_range) {
        problem = "int value out of range";
        return std::nullopt;
    }
    // from_chars stops at the first character it can't use, so the end check is what refuses
    // "0.5": it parses 0 and stops at the dot.
    if (error != std::errc() || at != end || body.empty()) {
        problem = "not an int";
        return std::nullopt;
    }
    return PrefValue(value);
}

std::optional<PrefValue> DecodeFloat(std::string_view body, std::string& problem) {
    const std::optional<double> checked = NumberText::ParseDouble(body);
    if (!checked) {
        problem = "not a float";
        return std::nullopt;
    }
    // NaN is refused here, while infinities pass: "inf" and "-inf" are valid stored floats.
    if (std::isnan(*checked)) {
        problem = "NaN, which is never stored";
        return std::nullopt;
    }
    // Read as a float directly: a detour through double could round twice and miss the stored float.
    const std::string text(body);
    const float value = std::strtof(text.c_str(), nullptr);
    // Infinity from a finite double means the number is too big for a float: "1e39" fits a double
    // but overflows here. A stored "inf" is infinite in both and is accepted.
    if (std::isinf(value) && !std::isinf(*checked)) {
        problem = "float value out of range";
        return std::nullopt;
    }
    return PrefValue(value);
}

// Reverses the "x:" form of Encode: "ff" becomes 15 * 16 + 15 = 255, one byte. An empty body gives
// an empty string.
std::optional<PrefValue> DecodeHex(std::string_view body, std::string& problem) {
    if (body.size() % 2 != 0) {
        problem = "an odd number of hex digits";
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(body.size() / 2);
    // The even length checked above keeps body[i + 1] in range.
    for (size_t i = 0; i < body.size(); i += 2) {
        const int high = HexDigit(body[i]);
        const int low = HexDigit(body[i + 1]);
        if (high < 0 || low < 0) {
            problem = "not hex digits";
            return std::nullopt;
        }
        bytes += static_cast<char>(high * 16 + low);
    }
    return PrefValue(std::move(bytes));
}

PrefsFault FaultOf(KeyValueStatus status) {
    switch (status) {
        case KeyValueStatus::Ok:
            return PrefsFault::None;
        case KeyValueStatus::Full:
            return PrefsFault::StorageFull;
        case KeyValueStatus::Unavailable:
            return PrefsFault::StorageBlocked;
        case KeyValueStatus::Failed:
            break;
    }
    return PrefsFault::Other;
}

}  // namespace

WebStoragePrefsBackend::WebStoragePrefsBackend(IKeyValueStore& store, std::string prefix)
    : _store(store), _prefix(std::move(prefix)) {}

std::string WebStoragePrefsBackend::Encode(const PrefValue& value) {
    if (const int* i = std::get_if<int>(&value)) {
        return "i:" + std::to_string(*i);
    }
    if (const float* f = std::get_if<float>(&value)) {
        return "f:" + NumberText::Format(*f);
    }
    const std::string& s = std::get<std::string>(value);
    // Valid UTF-8 is stored readable; other strings take the hex form, so the bytes 61 FF become
    // "x:61ff". The kind mark lets Decode tell the two apart.
    if (IsUtf8(s)) {
        return "s:" + s;
    }
    std::string text = "x:";
    text.reserve(2 + s.size() * 2);
    for (const char c : s) {
        // Through unsigned char, because a negative char would shift to a negative index into
        // kHex.
        const auto byte = static_cast<unsigned char>(c);
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

std::optional<PrefValue> WebStoragePrefsBackend::Decode(std::string_view text, std::string& problem) {
    if (text.size() < 2 || text[1] != ':') {
        problem = "no kind mark";
        return std::nullopt;
    }
    const std::string_view body = text.substr(2);
    switch (text[0]) {
        case 'i':
            return DecodeInt(body, problem);
        case 'f':
            return DecodeFloat(body, problem);
        case 's':
            // Text after the mark is taken verbatim, so "s:" is an empty string and "s:i:3" is the
            // string "i:3", not an int.
            return PrefValue(std::string(body));
        case 'x':
            return DecodeHex(body, problem);
        default:
            problem = "unknown kind mark";
            return std::nullopt;
    }
}

std::string WebStoragePrefsBackend::StoreKey(std::string_view key) const {
    std::string full;
    full.reserve(_prefix.size() + key.size());
    full += _prefix;
    full += key;
    return full;
}

bool WebStoragePrefsBackend::Fail(KeyValueStatus status, std::string doing) {
    // A failure must never report None, so an Ok status passed in here still becomes Other. The
    // return value is always false, which lets callers write `return Fail(...)`.
    _lastFault = FaultOf(status);
    if (_lastFault == PrefsFault::None) {
        _lastFault = PrefsFault::Other;
    }
    _lastError = "browser storage: " + doing + ": " + _store.LastError();
    return false;
}

bool WebStoragePrefsBackend::KeepAside(const Damaged& damaged) {
    const std::string from = StoreKey(damaged.key);
    std::string to = from;
    to += CorruptSuffix;
    // The copy first: until it is written, the damaged entry stays where it is.
    KeyValueStatus status = _store.Set(to, Encode(damaged.text));
    if (status != KeyValueStatus::Ok) {
        return Fail(status, "keeping aside " + QuotedKey(from));
    }
    status = _store.Remove(from);
    if (status != KeyValueStatus::Ok) {
        return Fail(status, "removing " + QuotedKey(from));
    }
    return true;
}

// Entries are dropped one at a time, each after its own success, so a failure keeps the rest
// queued in order and a later call resumes at the one that failed.
bool WebStoragePrefsBackend::KeepDamagedAside() {
    while (!_damaged.empty()) {
        if (!KeepAside(_damaged.front())) {
            return false;
        }
        _damaged.erase(_damaged.begin());
    }
    return true;
}

bool WebStoragePrefsBackend::Load(PrefMap& values) {
    // Cleared first, so a Load that fails part way leaves `values` empty and the backend refusing
    // writes, even if an earlier Load had succeeded.
    _loaded = false;
    _damaged.clear();
    values.clear();
    std::vector<std::string> keys;
    if (const KeyValueStatus status = _store.Keys(_prefix, keys); status != KeyValueStatus::Ok) {
        return Fail(status, "listing the stored keys");
    }
    // Sorted, so damage is reported in a stable order; see below for why it is kept aside backwards.
    std::sort(keys.begin(), keys.end());
    PrefMap loaded;
    std::vector<Damaged> damaged;
    for (const std::string& key : keys) {
        std::optional<std::string> text;
        if (const KeyValueStatus status = _store.Get(key, text); status != KeyValueStatus::Ok) {
            return Fail(status, "reading " + QuotedKey(key));
        }
        if (!text) {
            continue;  // removed meanwhile, by another tab
        }
        // From here on names carry no prefix; StoreKey adds it again for store calls.
        std::string name = key.substr(_prefix.size());
        std::string problem;
        if (std::optional<PrefValue> value = Decode(*text, problem)) {
            loaded.insert_or_assign(std::move(name), std::move(*value));
        } else {
            Log::Warning("Prefs store: " + QuotedKey(key) + " holds no value the game can read (" + problem +
                         "); keeping it under " + QuotedKey(key + std::string(CorruptSuffix)) +
                         " and starting the key afresh");
            damaged.push_back({std::move(name), std::move(*text)});
        }
    }
    // "k.corrupt" sorts after "k": copying backwards moves a damaged "k.corrupt" on to
    // "k.corrupt.corrupt" before the copy of "k" takes its place.
    std::reverse(damaged.begin(), damaged.end());
    // The caller sees the copies at once, even if writing them fails below. This matches what a
    // later Load would read from the store. With "k" and "k.corrupt" both damaged, the old
    // "k.corrupt" text lands under "k.corrupt.corrupt" and the text of "k" under "k.corrupt".
    for (const Damaged& entry : damaged) {
        loaded.insert_or_assign(entry.key + std::string(CorruptSuffix), entry.text);
    }
    _damaged = std::move(damaged);
    // A copy that cannot be written now (a full store) is made before the next write.
    if (!KeepDamagedAside()) {
        Log::Warning("Prefs store: could not keep a damaged value aside yet (" + _lastError +
                     "); it stays as it is until the store takes writes again");
    }
    _loaded = true;
    // Cleared after the warning has used it: a copy still waiting does not make the Load a
    // failure.
    _lastError.clear();
    _lastFault = PrefsFault::None;
    values = std::move(loaded);
    return true;
}

bool WebStoragePrefsBackend::Apply(const PrefsBatch& batch, PrefsDurability /*durability*/) {
    if (!_loaded) {
        _lastError = "browser storage: the store is not open";
        _lastFault = PrefsFault::Other;
        return false;
    }
    // What each touched key is to hold; empty: removed.
    std::map<std::string, std::optional<std::string>> target;
    if (batch.deleteAll) {
        _damaged.clear();  // deleted with everything else
        std::vector<std::string> keys;
        if (const KeyValueStatus status = _store.Keys(_prefix, keys); status != KeyValueStatus::Ok) {
            return Fail(status, "listing the stored keys");
        }
        for (std::string& key : keys) {
            target.emplace(std::move(key), std::nullopt);
        }
    } else if (!KeepDamagedAside()) {
        return false;  // nothing is written over a damaged value before its copy is
    }
    // Changes come after the deleteAll removals and replace them, so a key that is deleted and set
    // in one batch ends up as a single write.
    for (const PrefChange& change : batch.changes) {
        target.insert_or_assign(StoreKey(change.key), change.value
                                                          ? std::optional<std::string>(Encode(*change.value))
                                                          : std::nullopt);
    }

    struct Step {
        std::string key;
        std::optional<std::string> before;
        std::optional<std::string> after;
    };
    std::vector<Step> steps;
    steps.reserve(target.size());
    // All current values are read before the first change is made. They serve as the undo record,
    // and a read that fails here leaves the batch wholly unapplied.
    for (auto& [key, after] : target) {
        std::optional<std::string> before;
        if (const KeyValueStatus status = _store.Get(key, before); status != KeyValueStatus::Ok) {
            return Fail(status, "reading " + QuotedKey(key));
        }
        // Keys that already hold the wanted text, or are already absent when they are to be
        // removed, produce no step and cost no write.
        if (before != after) {
            steps.push_back({key, std::move(before), std::move(after)});
        }
    }
    // Removals free room for the writes that follow.
    std::stable_partition(steps.begin(), steps.end(), [](const Step& step) { return !step.after; });

    for (size_t done = 0; done < steps.size(); ++done) {
        const Step& step = steps[done];
        const KeyValueStatus status =
            step.after ? _store.Set(step.key, *step.after) : _store.Remove(step.key);
        if (status == KeyValueStatus::Ok) {
            continue;
        }
        // Recorded before the undo below, whose own store calls could change the store's last
        // error.
        Fail(status, (step.after ? "writing " : "removing ") + QuotedKey(step.key));
        // Put back what this commit changed, so the store keeps the last whole commit.
        bool restored = true;
        // Starts at done - 1, since the failed step itself changed nothing to undo. Going
        // backwards reverts the writes first and restores the removed values last, when the room
        // they need has been freed again.
        for (size_t i = done; i-- > 0;) {
            const Step& undo = steps[i];
            const KeyValueStatus back =
                undo.before ? _store.Set(undo.key, *undo.before) : _store.Remove(undo.key);
            restored = restored && back == KeyValueStatus::Ok;
        }
        // Warns once per run of failing commits; the next commit that succeeds rearms it.
        if (!restored && !_rollbackWarned) {
            _rollbackWarned = true;
            Log::Warning(
                "Prefs store: a failed commit could not be fully undone; the store may hold part of it");
        }
        return false;
    }
    _rollbackWarned = false;
    _lastError.clear();
    _lastFault = PrefsFault::None;
    return true;
}

bool WebStoragePrefsBackend::Sync() {
    // Nothing to flush: every write is kept once Set has returned.
    if (!_loaded) {
        _lastError = "browser storage: the store is not open";
        _lastFault = PrefsFault::Other;
        return false;
    }
    return true;
}

}  // namespace Engine
