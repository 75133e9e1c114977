// The browser's store over a fake localStorage: what survives a reload, a full or blocked storage, damaged
// entries, and the keys of others.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/BitCast.h"
#include "engine/core/Log.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/storage/WebStoragePrefsBackend.h"

namespace Engine {
namespace {

// Whether `text` is UTF-8 a browser would keep byte for byte (no overlong forms, no surrogates).
bool BrowserKeepsBytes(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        uint32_t code = length == 1 ? c : c & (0x7Fu >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 2) {
                return false;
            }
            code = (code << 6) | (next & 0x3Fu);
        }
        const uint32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < lowest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// localStorage as browsers behave: text only (a value that is not valid UTF-8 comes back mangled), a
// quota on the keys and values held, and an access that can throw.
class FakeLocalStorage final : public IKeyValueStore {
public:
    std::map<std::string, std::string> items;
    size_t quota = std::numeric_limits<size_t>::max();  // bytes of keys and values together
    bool blocked = false;                               // every call throws, as where storage is off
    int sets = 0;

    KeyValueStatus Get(std::string_view key, std::optional<std::string>& value) override {
        value.reset();
        if (blocked) {
            return Blocked();
        }
        if (auto it = items.find(std::string(key)); it != items.end()) {
            value = it->second;
        }
        return KeyValueStatus::Ok;
    }

    KeyValueStatus Set(std::string_view key, std::string_view value) override {
        ++sets;
        if (blocked) {
            return Blocked();
        }
        const std::string name(key);
        const size_t replaced = items.contains(name) ? name.size() + items[name].size() : 0;
        if (Used() - replaced + key.size() + value.size() > quota) {
            _lastError = "QuotaExceededError: the quota has been exceeded";
            return KeyValueStatus::Full;
        }
        std::string text(value);
        items[name] = BrowserKeepsBytes(text) ? text : "\xEF\xBF\xBD";
        return KeyValueStatus::Ok;
    }

    KeyValueStatus Remove(std::string_view key) override {
        if (blocked) {
            return Blocked();
        }
        items.erase(std::string(key));
        return KeyValueStatus::Ok;
    }

    KeyValueStatus Keys(std::string_view prefix, std::vector<std::string>& keys) override {
        keys.clear();
        if (blocked) {
            return Blocked();
        }
        // Backwards: the browser's order is its own, and nothing may rely on it.
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            if (it->first.starts_with(prefix)) {
                keys.push_back(it->first);
            }
        }
        return KeyValueStatus::Ok;
    }

    std::string LastError() const override { return _lastError; }

    size_t Used() const {
        size_t used = 0;
        for (const auto& [key, value] : items) {
            used += key.size() + value.size();
        }
        return used;
    }
    // Room for `bytes` more and no more.
    void LeaveRoomFor(size_t bytes) { quota = Used() + bytes; }

private:
    KeyValueStatus Blocked() {
        _lastError = "SecurityError: The operation is insecure.";
        return KeyValueStatus::Unavailable;
    }

    std::string _lastError;
};

class WebStorageTest : public ::testing::Test {
protected:
    // A start of the game over what the storage holds: a fresh back end and store, as after a reload.
    PlayerPrefs& Start() {
        prefs.reset();
        backend = std::make_unique<WebStoragePrefsBackend>(storage, "paintdudes.prefs.");
        prefs = std::make_unique<PlayerPrefs>(*backend);
        return *prefs;
    }

    // Frames of play, one committed at each 1/64 s from `from`.
    void PlayFrames(double from, int count) {
        for (int i = 0; i < count; ++i) {
            prefs->CommitFrame(from + i / 64.0);
        }
    }

    size_t Complaints() const { return log.Count(LogLevel::Warning) + log.Count(LogLevel::Error); }

    LogCapture log;
    FakeLocalStorage storage;
    std::unique_ptr<WebStoragePrefsBackend> backend;
    std::unique_ptr<PlayerPrefs> prefs;
};

uint32_t Bits(float value) {
    return BitCast<uint32_t>(value);
}

struct RoundTripCase {
    const char* name;
    PrefValue value;
    const char* stored;  // the entry's text, when it is worth pinning down
};
void PrintTo(const RoundTripCase& c, std::ostream* out) {
    *out << c.name;
}

class WebStorageRoundTripTest : public WebStorageTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(WebStorageRoundTripTest, EveryKindReadsBackTheSameAfterAReload) {
    const RoundTripCase& c = GetParam();
    PlayerPrefs& first = Start();
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, int>) {
                first.SetInt("key", v);
            } else if constexpr (std::is_same_v<T, float>) {
                first.SetFloat("key", v);
            } else {
                first.SetString("key", v);
            }
        },
        c.value);
    first.CommitFrame(0.0);
    ASSERT_TRUE(first.IsPersistent());
    ASSERT_TRUE(storage.items.contains("paintdudes.prefs.key"));
    if (c.stored != nullptr) {
        EXPECT_EQ(storage.items.at("paintdudes.prefs.key"), c.stored);
    }

    PlayerPrefs& reloaded = Start();
    ASSERT_TRUE(reloaded.HasKey("key"));
    if (const int* i = std::get_if<int>(&c.value)) {
        EXPECT_EQ(reloaded.GetInt("key", 12345), *i);
    } else if (const float* f = std::get_if<float>(&c.value)) {
        EXPECT_EQ(Bits(reloaded.GetFloat("key", 12345.0f)), Bits(*f)) << reloaded.GetFloat("key");
    } else {
        EXPECT_EQ(reloaded.GetString("key", "default"), std::get<std::string>(c.value));
    }
    EXPECT_EQ(Complaints(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Values, WebStorageRoundTripTest,
    ::testing::Values(RoundTripCase{"Int", 3, "i:3"}, RoundTripCase{"NegativeInt", -12, "i:-12"},
                      RoundTripCase{"IntMin", INT_MIN, nullptr}, RoundTripCase{"IntMax", INT_MAX, nullptr},
                      RoundTripCase{"Float", 0.25f, "f:0.25"}, RoundTripCase{"FloatTenth", 0.1f, nullptr},
                      RoundTripCase{"NegativeZero", -0.0f, "f:-0"},
                      RoundTripCase{"SmallestDenormal", std::numeric_limits<float>::denorm_min(), nullptr},
                      RoundTripCase{"FloatMax", FLT_MAX, nullptr},
                      RoundTripCase{"Infinity", std::numeric_limits<float>::infinity(), "f:inf"},
                      RoundTripCase{"MinusInfinity", -std::numeric_limits<float>::infinity(), "f:-inf"},
                      RoundTripCase{"String", std::string("text"), "s:text"},
                      RoundTripCase{"EmptyString", std::string(), "s:"},
                      RoundTripCase{"StringLikeAnotherKind", std::string("i:3"), "s:i:3"},
                      RoundTripCase{"Json", std::string(R"({"s0":-84652898,"s1":1108502381})"), nullptr},
                      RoundTripCase{"Unicode", std::string("Farbe \xC3\xBC \xF0\x9F\x8E\xA8"), nullptr},
                      RoundTripCase{"NulInside", std::string("a\0b", 3), nullptr},
                      // Not text at all: only a form of its own gets it through a store of text.
                      RoundTripCase{"NotUtf8", std::string("\xFF\xFE\x80z"), "x:fffe807a"},
                      RoundTripCase{"Surrogate", std::string("\xED\xA0\x80"), "x:eda080"}),
    [](const auto& info) { return std::string(info.param.name); });

// A won level's writes reach the storage at the end of the frame of the win: a tab that crashes or is
// reloaded after that frame keeps them, Save() or not.
TEST_F(WebStorageTest, WritesOfAFrameSurviveATabCrashAfterIt) {
    PlayerPrefs& before = Start();
    before.SetInt("PaintingIndex", 2);
    before.SetString("CompletedPaintings", "[11,22]");
    before.SetFloat("EnvironmentGradientProgress", 0.5f);
    before.CommitFrame(0.0);
    before.SetInt("PaintingIndex", 3);  // the win, in a later frame
    before.SetString("CompletedPaintings", "[11,22,33]");
    before.CommitFrame(5.0);
    before.SetInt("Sound", 0);  // set after the last commit: lost with the tab, as it should be

    // No Save(): a store dropped without one writes nothing more, as a crashed tab.
    PlayerPrefs& after = Start();
    EXPECT_EQ(after.GetInt("PaintingIndex"), 3);
    EXPECT_EQ(after.GetString("CompletedPaintings"), "[11,22,33]");
    EXPECT_EQ(after.GetFloat("EnvironmentGradientProgress"), 0.5f);
    EXPECT_FALSE(after.HasKey("Sound"));

    // Deleting reaches the storage too, and Save() takes effect at once.
    after.DeleteKey("EnvironmentGradientProgress");
    after.SetInt("Sound", 0);
    EXPECT_TRUE(after.Save());
    EXPECT_FALSE(storage.items.contains("paintdudes.prefs.EnvironmentGradientProgress"));
    EXPECT_EQ(storage.items.at("paintdudes.prefs.Sound"), "i:0");
}

// A commit that runs out of quota half-way: nothing of it stays in the storage, the game plays on from
// memory with one complaint, the notice's fault set, and the next commit that fits writes it all.
TEST_F(WebStorageTest, AFullStorageMidCommitKeepsTheStoreWholeAndRecovers) {
    PlayerPrefs& game = Start();
    game.SetInt("a.level", 1);
    game.SetString("b.list", "[1]");
    game.CommitFrame(0.0);
    const auto before = storage.items;

    // Sorted, the big value is written last: the two before it fit, it does not.
    game.SetInt("a.level", 2);
    game.SetString("b.list", "[1,2]");
    game.SetString("z.big", std::string(200, 'z'));
    storage.LeaveRoomFor(100);
    const int setsBefore = storage.sets;
    game.CommitFrame(1.0);

    EXPECT_GT(storage.sets - setsBefore, 2) << "the failing write came after others of the commit";
    EXPECT_EQ(storage.items, before) << "what was written of the failed commit is put back";
    EXPECT_EQ(game.Fault(), PrefsFault::StorageFull);
    EXPECT_FALSE(game.IsPersistent());
    EXPECT_EQ(game.GetInt("a.level"), 2);
    EXPECT_EQ(game.GetString("b.list"), "[1,2]");
    EXPECT_EQ(game.GetString("z.big").size(), 200u);

    PlayFrames(1.0, 64 * 5);  // five seconds of frames, each retry failing again
    EXPECT_FALSE(game.Save());
    EXPECT_EQ(Complaints(), 1u);
    EXPECT_EQ(game.Fault(), PrefsFault::StorageFull);
    EXPECT_EQ(storage.items, before);

    storage.quota = std::numeric_limits<size_t>::max();
    PlayFrames(7.0, 64 * 2);
    EXPECT_EQ(game.Fault(), PrefsFault::None);
    EXPECT_TRUE(game.IsPersistent());
    EXPECT_FALSE(game.HasPendingChanges());

    PlayerPrefs& reloaded = Start();
    EXPECT_EQ(reloaded.GetInt("a.level"), 2);
    EXPECT_EQ(reloaded.GetString("b.list"), "[1,2]");
    EXPECT_EQ(reloaded.GetString("z.big"), std::string(200, 'z'));
}

// Removals go first, so a commit that frees room fits where its writes alone would not.
TEST_F(WebStorageTest, ACommitThatFreesRoomFitsInANearlyFullStorage) {
    PlayerPrefs& game = Start();
    game.SetString("z.old", std::string(300, 'o'));
    game.CommitFrame(0.0);
    storage.LeaveRoomFor(50);
    game.DeleteKey("z.old");
    game.SetString("a.new", std::string(300, 'n'));
    game.CommitFrame(1.0);
    EXPECT_EQ(game.Fault(), PrefsFault::None);
    EXPECT_EQ(storage.items,
              (std::map<std::string, std::string>{{"paintdudes.prefs.a.new", "s:" + std::string(300, 'n')}}));
}

// Storage that refuses every access (turned off, blocked for the site): at the start, the game plays
// from memory with the fault shown; during play, writes wait and go out once it takes them again.
TEST_F(WebStorageTest, BlockedStorageIsPlayedOnFromMemory) {
    storage.items["paintdudes.prefs.PaintingIndex"] = "i:4";
    storage.blocked = true;
    PlayerPrefs& blockedStart = Start();
    EXPECT_EQ(blockedStart.Fault(), PrefsFault::StorageBlocked);
    blockedStart.SetInt("PaintingIndex", 1);
    EXPECT_EQ(blockedStart.GetInt("PaintingIndex"), 1);
    PlayFrames(0.0, 64 * 3);
    EXPECT_FALSE(blockedStart.Save());
    EXPECT_EQ(Complaints(), 1u);
    EXPECT_EQ(storage.items.at("paintdudes.prefs.PaintingIndex"), "i:4") << "unread, so never written over";

    storage.blocked = false;
    PlayerPrefs& game = Start();
    EXPECT_EQ(game.GetInt("PaintingIndex"), 4);
    storage.blocked = true;
    game.SetInt("PaintingIndex", 5);
    PlayFrames(10.0, 64 * 3);
    EXPECT_EQ(game.Fault(), PrefsFault::StorageBlocked);
    EXPECT_EQ(Complaints(), 2u);
    storage.blocked = false;
    PlayFrames(20.0, 2);
    EXPECT_EQ(game.Fault(), PrefsFault::None);
    EXPECT_EQ(storage.items.at("paintdudes.prefs.PaintingIndex"), "i:5");
}

struct DamageCase {
    const char* name;
    const char* text;
};
void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

class WebStorageDamageTest : public WebStorageTest, public ::testing::WithParamInterface<DamageCase> {};

// An entry the game cannot read is kept, whole, under "<key>.corrupt", with a warning; the key starts
// afresh and the rest of the store loads as it is.
TEST_P(WebStorageDamageTest, IsKeptAsideAndTheKeyStartsAfresh) {
    const std::string text = GetParam().text;
    storage.items["paintdudes.prefs.PaintingIndex"] = text;
    storage.items["paintdudes.prefs.Sound"] = "i:0";

    PlayerPrefs& game = Start();
    EXPECT_TRUE(game.IsPersistent());
    EXPECT_FALSE(game.HasKey("PaintingIndex"));
    EXPECT_EQ(game.GetInt("PaintingIndex", -1), -1);
    EXPECT_EQ(game.GetString("PaintingIndex.corrupt"), text);
    EXPECT_EQ(game.GetInt("Sound", 1), 0);
    ASSERT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Contains("'paintdudes.prefs.PaintingIndex'"));
    EXPECT_EQ(storage.items,
              (std::map<std::string, std::string>{{"paintdudes.prefs.PaintingIndex.corrupt", "s:" + text},
                                                  {"paintdudes.prefs.Sound", "i:0"}}));

    // Read again, the copy is an ordinary string now.
    PlayerPrefs& reloaded = Start();
    EXPECT_EQ(reloaded.GetString("PaintingIndex.corrupt"), text);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, WebStorageDamageTest,
    ::testing::Values(DamageCase{"NoKindMark", "3"}, DamageCase{"Empty", ""},
                      DamageCase{"UnknownKind", "q:3"}, DamageCase{"IntNotANumber", "i:three"},
                      DamageCase{"IntWithSpace", "i: 3"}, DamageCase{"IntEmpty", "i:"},
                      DamageCase{"IntTooBig", "i:2147483648"}, DamageCase{"IntOfAFloat", "i:0.5"},
                      DamageCase{"FloatNotANumber", "f:half"}, DamageCase{"FloatTooBig", "f:3.5e38"},
                      DamageCase{"FloatNaN", "f:nan"}, DamageCase{"FloatTrailing", "f:0.5x"},
                      DamageCase{"HexOdd", "x:abc"}, DamageCase{"HexNotHex", "x:zz"},
                      DamageCase{"ObjectText", "[object Object]"}),
    [](const auto& info) { return std::string(info.param.name); });

// A damaged key and a damaged copy of an older damage: neither text is lost.
TEST_F(WebStorageTest, DamageOfADamagedCopyIsKeptToo) {
    storage.items["paintdudes.prefs.k"] = "new damage";
    storage.items["paintdudes.prefs.k.corrupt"] = "old damage";
    PlayerPrefs& game = Start();
    EXPECT_EQ(game.GetString("k.corrupt"), "new damage");
    EXPECT_EQ(game.GetString("k.corrupt.corrupt"), "old damage");
    EXPECT_EQ(storage.items,
              (std::map<std::string, std::string>{{"paintdudes.prefs.k.corrupt", "s:new damage"},
                                                  {"paintdudes.prefs.k.corrupt.corrupt", "s:old damage"}}));
}

// With no room for the copy, the damaged entry stays as it is, and no write goes over it until its copy
// is made.
TEST_F(WebStorageTest, ADamagedEntryIsNeverOverwrittenBeforeItsCopyIsWritten) {
    storage.items["paintdudes.prefs.PaintingIndex"] = "i:lots";
    storage.LeaveRoomFor(0);
    PlayerPrefs& game = Start();
    EXPECT_EQ(game.GetString("PaintingIndex.corrupt"), "i:lots");
    EXPECT_EQ(storage.items.at("paintdudes.prefs.PaintingIndex"), "i:lots");

    game.SetInt("PaintingIndex", 7);
    game.CommitFrame(0.0);
    EXPECT_EQ(game.Fault(), PrefsFault::StorageFull);
    EXPECT_EQ(storage.items.at("paintdudes.prefs.PaintingIndex"), "i:lots");

    storage.quota = std::numeric_limits<size_t>::max();
    game.CommitFrame(2.0);
    EXPECT_EQ(game.Fault(), PrefsFault::None);
    EXPECT_EQ(storage.items,
              (std::map<std::string, std::string>{{"paintdudes.prefs.PaintingIndex", "i:7"},
                                                  {"paintdudes.prefs.PaintingIndex.corrupt", "s:i:lots"}}));
}

// The page, the analytics ring and other apps of the site keep their keys: none is read, written over
// or removed, not even by DeleteAll, and none counts as damage.
TEST_F(WebStorageTest, KeysOfOthersAreLeftAlone) {
    const std::map<std::string, std::string> others = {
        {"paintdudes.analytics", R"(["level_start 1"])"},
        {"paintdudes.prefsX", "junk"},
        {"otherapp.PaintingIndex", "i:9"},
        {"PaintingIndex", "99"},
    };
    storage.items = others;
    storage.items["paintdudes.prefs.PaintingIndex"] = "i:2";

    PlayerPrefs& game = Start();
    EXPECT_EQ(game.GetInt("PaintingIndex"), 2);
    EXPECT_FALSE(game.HasKey("analytics"));
    EXPECT_FALSE(game.HasKey("paintdudes.analytics"));
    EXPECT_EQ(Complaints(), 0u);

    game.SetInt("PaintingIndex", 3);
    game.CommitFrame(0.0);
    auto expected = others;
    expected["paintdudes.prefs.PaintingIndex"] = "i:3";
    EXPECT_EQ(storage.items, expected);

    game.DeleteAll();
    game.SetInt("Sound", 1);
    EXPECT_TRUE(game.Save());
    expected.erase("paintdudes.prefs.PaintingIndex");
    expected["paintdudes.prefs.Sound"] = "i:1";
    EXPECT_EQ(storage.items, expected);
}

}  // namespace
}  // namespace Engine
