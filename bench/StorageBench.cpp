#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <string>

#include "engine/storage/MemoryPrefsBackend.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/storage/SqlitePrefsBackend.h"

using namespace Engine;

namespace {

// A fresh folder under /tmp, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/pd-prefs-bench-XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            _path = pattern;
        }
    }
    ~TempFolder() {
        std::error_code ec;
        if (!_path.empty()) {
            std::filesystem::remove_all(_path, ec);
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return _path; }

private:
    std::string _path;
};

// One frame per iteration: ten keys get new values, then the frame's commit.
void CommitTenKeysPerFrame(benchmark::State& state, PlayerPrefs& prefs) {
    std::array<std::string, 10> keys;
    for (size_t k = 0; k < keys.size(); ++k) {
        keys[k] = "key" + std::to_string(k);
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (size_t k = 0; k < keys.size(); ++k) {
            prefs.SetInt(keys[k], frame);
        }
        prefs.CommitFrame();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

}  // namespace

// The real cost per frame: one SQLite transaction in WAL mode, synchronous NORMAL, on a temp file.
static void BM_PrefsCommit10Keys(benchmark::State& state) {
    TempFolder folder;
    SqlitePrefsBackend backend(folder.Path() + "/" + kPrefsFileName);
    PlayerPrefs prefs(backend);
    if (folder.Path().empty() || !prefs.IsPersistent()) {
        state.SkipWithError("could not open a store under /tmp");
        return;
    }
    CommitTenKeysPerFrame(state, prefs);
}
BENCHMARK(BM_PrefsCommit10Keys);

// The same frames with no disk: what PlayerPrefs itself costs.
static void BM_PrefsCommit10KeysMemory(benchmark::State& state) {
    MemoryPrefsBackend backend;
    PlayerPrefs prefs(backend);
    CommitTenKeysPerFrame(state, prefs);
}
BENCHMARK(BM_PrefsCommit10KeysMemory);
