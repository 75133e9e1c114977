// The stored values: the first byte picks what the rest is.
//   0  a stored "ShuffleState" text       (parsed; what parses must write back and parse to the same)
//   1  a stored "CompletedPaintings" text (the same)
//   2  a whole SQLite store file, opened through SqlitePrefsBackend and played on by a PaintingProvider
//   3  the provider's four keys in a memory store, as parts (Fuzz::SplitParts): "ShuffleState",
//      "CompletedPaintings", then "PaintingsCollected" and "PaintingIndex" as 4-byte little-endian ints
// Nothing here may throw, and the game must play on from whatever the store holds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Texture2D.h"
#include "engine/storage/MemoryPrefsBackend.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/storage/SqlitePrefsBackend.h"
#include "game/flow/PaintingProvider.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using CoreMechanic::PaintingProvider;
using CoreMechanic::Paintings::Painting;

// Three one-pixel paintings with hash codes of shipped ones, so stored lists can name them.
std::vector<std::unique_ptr<Painting>> MakePaintings() {
    std::vector<std::unique_ptr<Painting>> paintings;
    for (int32_t hash : {-37001218, 1967827784, 64338276}) {
        const Engine::Color color(1.0f, 0.0f, 0.0f, 1.0f);
        paintings.push_back(std::make_unique<Painting>(
            std::make_unique<Engine::Texture2D>(1, 1), std::make_unique<Engine::Texture2D>(1, 1), nullptr,
            std::vector<Engine::Color>{color},
            std::vector<CoreMechanic::Paintings::Blob>{{color, {0.5f, 0.5f}, 1.0f, 1.0f}},
            CoreMechanic::Paintings::BehaviourOverrides::Default,
            std::vector<CoreMechanic::Paintings::Modifier>{}, hash));
    }
    return paintings;
}

// Starts the game's progression on the store and wins a few levels, as a player would.
void Play(Engine::PlayerPrefs& prefs) {
    static const std::vector<std::unique_ptr<Painting>> owned = MakePaintings();
    std::vector<Painting*> paintings;
    for (const auto& p : owned) {
        paintings.push_back(p.get());
    }
    PaintingProvider provider(paintings, prefs);
    for (int i = 0; i < 4; ++i) {
        (void)provider.Current().HashCode();
        provider.MoveNext();
        prefs.CommitFrame();
    }
    (void)provider.PaintingsCollected();
}

int32_t Int(std::string_view part) {
    uint32_t value = 0;
    if (!part.empty()) {
        std::memcpy(&value, part.data(), std::min(part.size(), sizeof value));
    }
    return static_cast<int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    Engine::LogCapture quiet;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
        case 0:
            if (auto state = PaintingProvider::ParseShuffleState(text)) {
                if (PaintingProvider::ParseShuffleState(PaintingProvider::ShuffleStateToJson(*state)) !=
                    state) {
                    std::abort();  // what is stored must read back
                }
            }
            break;
        case 1:
            if (auto completed = PaintingProvider::ParseCompleted(text)) {
                auto again = PaintingProvider::ParseCompleted(PaintingProvider::CompletedToJson(*completed));
                if (!again || again->list != completed->list) {
                    std::abort();
                }
            }
            break;
        case 2: {
            const std::filesystem::path file = Fuzz::ScratchDir("store") / Engine::kPrefsFileName;
            Fuzz::WriteFile(file, text);
            Engine::SqlitePrefsBackend backend(file.string());
            Engine::PlayerPrefs prefs(backend);
            Play(prefs);
            prefs.Save();
            break;
        }
        default: {
            const auto parts = Fuzz::SplitParts(data + 1, size - 1, 4);
            Engine::MemoryPrefsBackend backend;
            Engine::PrefsBatch batch;
            batch.changes.push_back({std::string(PaintingProvider::ShuffleState), std::string(parts[0])});
            batch.changes.push_back(
                {std::string(PaintingProvider::CompletedPaintings), std::string(parts[1])});
            batch.changes.push_back({std::string(PaintingProvider::PaintingsCollectedKey), Int(parts[2])});
            batch.changes.push_back({std::string(PaintingProvider::PaintingIndexKey), Int(parts[3])});
            backend.Apply(batch, Engine::PrefsDurability::Normal);
            Engine::PlayerPrefs prefs(backend);
            Play(prefs);
            break;
        }
    }
    return 0;
}
