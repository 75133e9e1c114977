#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Random.h"
#include "foundation/SerializableList.h"
#include "game/flow/PaintingInProgress.h"
#include "game/paintings/Painting.h"

namespace Engine {
class PlayerPrefs;
}

namespace CoreMechanic {

// Decides which painting the player gets next and remembers progress in the player store.
//
// A new player goes through the configured paintings in order; paintings already won are skipped on later
// runs. Once every painting is won, every cycle replays all of them, made plain (default behaviour, no
// modifiers), in an order shuffled from the generator state stored under "ShuffleState". Winning never
// stores an advanced state, so a restart in the middle of a replay cycle rebuilds the same order and
// "PaintingIndex" points into it again.
//
// Stored forms (read by older and newer versions of the game, so kept character for character):
//   "ShuffleState"        {"s0":<int>,"s1":<int>,"s2":<int>,"s3":<int>}
//   "CompletedPaintings"  {"list":[<hash code>,...]} in the order won
//   "PaintingsCollected"  int, the level number shown in the HUD (1 before the first win)
//   "PaintingIndex"       int, wins within the current cycle
// A stored "ShuffleState" or "CompletedPaintings" that does not parse, and a stored number out of its range
// ("PaintingsCollected" 1..MaxStoredLevel, "PaintingIndex" 0..MaxStoredIndex), is kept under
// "<key>.corrupt", a warning is logged and the key starts afresh, so one bad write cannot stop every later
// start (or overflow at the next win).
//
// Main thread only; one provider per game scene.
class PaintingProvider {
public:
    using Painting = Paintings::Painting;

    static constexpr std::string_view ShuffleState = "ShuffleState";
    static constexpr std::string_view CompletedPaintings = "CompletedPaintings";
    static constexpr std::string_view PaintingsCollectedKey = "PaintingsCollected";
    static constexpr std::string_view PaintingIndexKey = "PaintingIndex";
    static constexpr std::string_view DefaultShuffleState =
        R"({"s0":-84652898,"s1":1108502381,"s2":626203079,"s3":1209481446})";
    // Appended to a key to keep stored text that could not be read.
    static constexpr std::string_view CorruptSuffix = ".corrupt";
    // A stored "PaintingIndex" above this is damage, not progress: no cycle is that long.
    static constexpr int MaxStoredIndex = 100000;
    // A stored "PaintingsCollected" above this is damage too (years of play); the counter stops there.
    static constexpr int MaxStoredLevel = 10000000;

    // `paintings` are the configured paintings in configured order (owned by the caller, which keeps them
    // alive as long as this provider); `prefs` is the player store. Throws std::invalid_argument for an
    // empty list or a null painting.
    PaintingProvider(std::vector<Painting*> paintings, Engine::PlayerPrefs& prefs);
    PaintingProvider(const PaintingProvider&) = delete;
    PaintingProvider& operator=(const PaintingProvider&) = delete;

    // The painting a provider made now over `prefs` would serve first, found without writing to `prefs`
    // (start-up loads its pictures ahead). Like that provider, it makes the won paintings plain.
    static Painting& PeekCurrent(std::vector<Painting*> paintings, const Engine::PlayerPrefs& prefs);

    // The painting of the level to play now: the one asked for by PlayNext, else the cycle's.
    Painting& Current() const { return _interlude != nullptr ? *_interlude : *_paintings[_position]; }
    // The painting after Current: the cycle's own after a PlayNext, else the one after it in the current
    // cycle; null when Current is the cycle's last (the next cycle's order is settled only when it starts).
    Painting* Next() const {
        if (_interlude != nullptr) {
            return _paintings[_position];
        }
        return _position + 1 < _paintings.size() ? _paintings[_position + 1] : nullptr;
    }
    // Records Current as won and advances; called once per won level. Its writes reach the store in one
    // commit that survives power loss; false when the store did not take them (they are kept in memory
    // and the store says why). The win of a PlayNext painting counts as a level ("PaintingsCollected")
    // but leaves the cycle where it was: "PaintingIndex" and the order go on from there.
    bool MoveNext();

    // Plays `painting` (one of the configured paintings) once before the cycle goes on: it is Current
    // until its win is recorded, or until JumpTo. Not stored: a later start goes on with the cycle. A won
    // painting is made plain, as replays are. Throws std::invalid_argument for a painting not configured.
    void PlayNext(Painting& painting);
    bool HasPlayNext() const { return _interlude != nullptr; }
    // The configured painting of `hashCode`, or null.
    Painting* Find(int32_t hashCode) const;

    // The persisted level counter: 1 before the first win, plus one per won level (1 for a damaged value).
    static int PaintingsCollected(const Engine::PlayerPrefs& prefs);
    int PaintingsCollected() const { return PaintingsCollected(_prefs); }
    // Wins within the current cycle: the position of Current in it (0 for a damaged value).
    static int PaintingIndex(const Engine::PlayerPrefs& prefs);
    int PaintingIndex() const { return PaintingIndex(_prefs); }

    // The order in which the current cycle serves its paintings.
    const std::vector<Painting*>& CurrentCycle() const { return _paintings; }
    // The position of Current in CurrentCycle.
    int Position() const { return static_cast<int>(_position); }
    // A developer's jump: Current becomes CurrentCycle()[index], and the stored "PaintingIndex" follows, so
    // a later start rebuilds the same order at the same place. Nothing is recorded as won. Throws
    // std::out_of_range for an index outside the cycle. A PlayNext painting waiting is forgotten.
    void JumpTo(int index);
    // The level being played, as stored for a later run; a win clears it.
    PaintingInProgress& InProgress() { return _inProgress; }
    // Hash codes of every painting ever won, in the order won.
    const std::vector<int32_t>& CompletedHashCodes() const { return _completedPaintings.list; }

    // The stored forms, exposed so the exact text can be checked.
    static std::string ShuffleStateToJson(const Engine::RandomState& state);
    // Nothing unless `text` is a JSON object whose s0..s3 are all 32-bit integers.
    static std::optional<Engine::RandomState> ParseShuffleState(std::string_view text);
    static std::string CompletedToJson(const Tools::SerializableList<int32_t>& completed);
    // The same, written over `out` (which keeps its room).
    static void WriteCompleted(std::string& out, const Tools::SerializableList<int32_t>& completed);
    // Nothing unless `text` is a JSON object whose "list" is an array of 32-bit integers.
    static std::optional<Tools::SerializableList<int32_t>> ParseCompleted(std::string_view text);

private:
    // The cycle a run starts on: the paintings not won yet, or all of them shuffled once all are won.
    std::vector<Painting*> InitPaintings();
    void ShufflePaintings(std::vector<Painting*>& list);
    void ResetEnumerator();
    void Skip(int count);
    // Steps the enumerator; false when it has run past the last painting.
    bool StepEnumerator();
    bool IsCompleted(int32_t hashCode) const;
    // The stored shuffle state; stored text that does not parse is backed up and replaced by the default.
    Engine::RandomState ReadShuffleState();
    // Keeps the stored value of `key` under "<key>.corrupt", warns, and deletes `key`.
    void SetAsideDamaged(std::string_view key, const std::string& problem);

    Engine::PlayerPrefs& _prefs;
    const std::vector<Painting*> _defaultPaintings;
    std::vector<Painting*> _paintings;
    Tools::SerializableList<int32_t> _completedPaintings;
    std::string _completedText;  // its stored form, kept for the next win
    // Index into _paintings of Current; _paintings.size() once stepped past the end.
    std::size_t _position = 0;
    Engine::RandomState _shuffleState;
    PaintingInProgress _inProgress;
    // The painting PlayNext put before the cycle's Current, or null.
    Painting* _interlude = nullptr;
};

}  // namespace CoreMechanic
