// The JavaScript half of the browser's store, run under node: LocalStorage over a stand-in for
// window.localStorage that behaves as browsers do (text only, a quota that throws QuotaExceededError,
// an access that throws SecurityError), and PlayerPrefs on top of it across a reload.
// The stand-in is standin-localstorage.js. Built and run by run-localstorage-check (em++ and node); prints
// each failed check, exits 1 on any.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/storage/LocalStorage.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/storage/WebStoragePrefsBackend.h"

using namespace Engine;

// clang-format off
EM_JS(char*, raw_item, (const char* key), {
    var value = globalThis.localStorage.getItem(UTF8ToString(key));
    return allocateUTF8(value === null ? "<none>" : value);
});
// clang-format on

namespace {

int failures = 0;

#define CHECK(condition)                                               \
    do {                                                               \
        if (!(condition)) {                                            \
            std::printf("FAILED line %d: %s\n", __LINE__, #condition); \
            ++failures;                                                \
        }                                                              \
    } while (0)

// What the page's localStorage holds under `key`, or "<none>".
std::string Raw(const char* key) {
    char* text = raw_item(key);
    std::string result(text);
    std::free(text);
    return result;
}

}  // namespace

int main() {
    LogCapture log;

    // No localStorage at all (node has none): the store cannot be opened, and says why.
    {
        LocalStorage storage;
        std::vector<std::string> keys;
        CHECK(storage.Keys("paintdudes.prefs.", keys) == KeyValueStatus::Unavailable);
        CHECK(storage.LastError().find("no localStorage") != std::string::npos);
        WebStoragePrefsBackend backend(storage, "paintdudes.prefs.");
        PlayerPrefs prefs(backend);
        CHECK(prefs.Fault() == PrefsFault::StorageBlocked);
        prefs.SetInt("PaintingIndex", 3);
        CHECK(prefs.GetInt("PaintingIndex") == 3);
    }

    EM_ASM({ pdInstallLocalStorage(); });
    EM_ASM({ globalThis.localStorage.setItem("otherapp.key", "theirs"); });

    // Text crosses both ways unchanged: non-ASCII, NUL inside, empty.
    {
        LocalStorage storage;
        const std::string text = std::string("Farbe \xC3\xBC \xF0\x9F\x8E\xA8 a\0b", 18);
        CHECK(storage.Set("paintdudes.prefs.t", text) == KeyValueStatus::Ok);
        std::optional<std::string> back;
        CHECK(storage.Get("paintdudes.prefs.t", back) == KeyValueStatus::Ok);
        CHECK(back && *back == text);
        CHECK(EM_ASM_INT({ return globalThis.localStorage.getItem("paintdudes.prefs.t").length; }) == 15);
        CHECK(storage.Set("paintdudes.prefs.e", "") == KeyValueStatus::Ok);
        CHECK(storage.Get("paintdudes.prefs.e", back) == KeyValueStatus::Ok && back && back->empty());
        CHECK(storage.Get("paintdudes.prefs.missing", back) == KeyValueStatus::Ok && !back);
        std::vector<std::string> keys;
        CHECK(storage.Keys("paintdudes.prefs.", keys) == KeyValueStatus::Ok);
        CHECK(keys.size() == 2);
        CHECK(storage.Remove("paintdudes.prefs.t") == KeyValueStatus::Ok);
        CHECK(storage.Remove("paintdudes.prefs.e") == KeyValueStatus::Ok);
        CHECK(storage.Remove("paintdudes.prefs.never") == KeyValueStatus::Ok);
        CHECK(Raw("paintdudes.prefs.t") == "<none>");
    }

    // PlayerPrefs across a reload, in the stored forms the back end documents.
    {
        LocalStorage storage;
        {
            WebStoragePrefsBackend backend(storage, "paintdudes.prefs.");
            PlayerPrefs prefs(backend);
            CHECK(prefs.IsPersistent());
            prefs.SetInt("PaintingIndex", 3);
            prefs.SetFloat("EnvironmentGradientProgress", 0.25f);
            prefs.SetString("CompletedPaintings", "[11,22]");
            prefs.CommitFrame(0.0);
        }
        CHECK(Raw("paintdudes.prefs.PaintingIndex") == "i:3");
        CHECK(Raw("paintdudes.prefs.EnvironmentGradientProgress") == "f:0.25");
        CHECK(Raw("paintdudes.prefs.CompletedPaintings") == "s:[11,22]");
        WebStoragePrefsBackend backend(storage, "paintdudes.prefs.");
        PlayerPrefs prefs(backend);
        CHECK(prefs.GetInt("PaintingIndex") == 3);
        CHECK(prefs.GetFloat("EnvironmentGradientProgress") == 0.25f);
        CHECK(prefs.GetString("CompletedPaintings") == "[11,22]");
        CHECK(Raw("otherapp.key") == "theirs");

        // Over quota: refused, kept in memory, written once there is room.
        EM_ASM({ globalThis.localStorage.quota = 0; });
        prefs.SetString("CompletedPaintings", "[11,22,33]");
        prefs.CommitFrame(1.0);
        CHECK(prefs.Fault() == PrefsFault::StorageFull);
        CHECK(backend.LastError().find("QuotaExceededError") != std::string::npos);
        CHECK(Raw("paintdudes.prefs.CompletedPaintings") == "s:[11,22]");
        EM_ASM({ globalThis.localStorage.quota = Infinity; });
        CHECK(prefs.Save());
        CHECK(prefs.Fault() == PrefsFault::None);
        CHECK(Raw("paintdudes.prefs.CompletedPaintings") == "s:[11,22,33]");

        // Any other exception is a plain failure, not a crash.
        EM_ASM({ globalThis.localStorage.throwOther = true; });
        CHECK(storage.Set("paintdudes.prefs.x", "s:1") == KeyValueStatus::Failed);
        CHECK(storage.LastError().find("TypeError") != std::string::npos);
        EM_ASM({ globalThis.localStorage.throwOther = false; });
    }

    // Storage blocked for the site: touching localStorage throws a SecurityError.
    {
        EM_ASM({ pdBlockLocalStorage(); });
        LocalStorage storage;
        std::optional<std::string> back;
        CHECK(storage.Get("paintdudes.prefs.PaintingIndex", back) == KeyValueStatus::Unavailable);
        CHECK(storage.LastError().find("SecurityError") != std::string::npos);
        CHECK(storage.Set("paintdudes.prefs.PaintingIndex", "i:1") == KeyValueStatus::Unavailable);
        WebStoragePrefsBackend backend(storage, "paintdudes.prefs.");
        PlayerPrefs prefs(backend);
        CHECK(prefs.Fault() == PrefsFault::StorageBlocked);
    }

    std::printf("%s (%d failed)\n", failures == 0 ? "localStorage check passed" : "localStorage check FAILED",
                failures);
    return failures == 0 ? 0 : 1;
}
