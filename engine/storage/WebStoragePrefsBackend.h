#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/storage/IKeyValueStore.h"
#include "engine/storage/IPrefsBackend.h"

namespace Engine {

// Keeps preferences in a flat key-value store: in the browser, localStorage (LocalStorage.h). One entry
// per preference, under the prefix that the game names (such as "mygame.prefs."), its value carrying its
// kind:
//
//   "<prefix><key>"  =  "i:<int>"    decimal, e.g. "i:3", "i:-12"
//                       "f:<float>"  the shortest text that reads back as the same float, e.g.
//                                    "f:0.25", "f:-0", "f:1e+20", "f:inf", "f:-inf"
//                       "s:<text>"   a string, as it is
//                       "x:<hex>"    a string that is not valid UTF-8 (localStorage holds text
//                                    only), two lower-case hex digits a byte
//
// Keys without the prefix belong to others (the page, the analytics ring, other apps of the site) and are never read, written or removed.
//
// A stored value in no known form (no kind mark, a number that does not parse or is out of range, a
// kind it does not fit, such as "i:0.5") is kept aside with a warning: its whole text goes, as a string,
// under "<key>.corrupt" (replacing what was there, as the game's own KeepAside does) and the key starts
// afresh. When that copy cannot be written yet, the damaged entry is left as it is, and the copy is made
// before the next write, which fails rather than overwrite it.
//
// The store is synchronous: a value is kept from the moment Set returns, through a crash or a reload of
// the tab, so Full durability costs nothing more (the browser puts it on disk on its own schedule; a
// page has no way to ask for sooner). A commit writes only its changed keys, removals first
// (they free room); when a write fails mid-way (a quota), the keys already written are put back as they
// were, so a commit is kept whole or not at all.
class WebStoragePrefsBackend final : public IPrefsBackend {
public:
    static constexpr std::string_view CorruptSuffix = ".corrupt";

    // `store` must outlive this object; `prefix` is not empty. Nothing is read until Load().
    WebStoragePrefsBackend(IKeyValueStore& store, std::string prefix);

    bool Load(PrefMap& values) override;
    bool IsReadOnly() const override { return false; }
    bool OpenForWriting() override { return _loaded; }
    bool Apply(const PrefsBatch& batch, PrefsDurability durability) override;
    bool Sync() override;
    std::string LastError() const override { return _lastError; }
    PrefsFault LastFault() const override { return _lastFault; }

    // A value's stored text, and back: nullopt, with `problem` set, for text in no known form.
    static std::string Encode(const PrefValue& value);
    static std::optional<PrefValue> Decode(std::string_view text, std::string& problem);

private:
    struct Damaged {
        std::string key;  // without the prefix
        std::string text;
    };

    bool Fail(KeyValueStatus status, std::string doing);
    bool KeepAside(const Damaged& damaged);
    bool KeepDamagedAside();
    std::string StoreKey(std::string_view key) const;

    IKeyValueStore& _store;
    std::string _prefix;
    bool _loaded = false;
    // Damaged entries whose copy could not be written yet, in the order they are to be copied.
    std::vector<Damaged> _damaged;
    bool _rollbackWarned = false;
    std::string _lastError;
    PrefsFault _lastFault = PrefsFault::None;
};

}  // namespace Engine
