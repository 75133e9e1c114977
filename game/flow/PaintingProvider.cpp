#include "game/flow/PaintingProvider.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/storage/MemoryPrefsBackend.h"
#include "engine/storage/PlayerPrefs.h"
#include "foundation/ListUtils.h"

namespace CoreMechanic {

namespace {

// A JSON integer that fits a signed 32-bit word; the stored forms hold nothing else.
std::optional<int32_t> AsInt32(const nlohmann::json& value) {
    // Tested first because is_number_integer is also true for unsigned values, and a huge one read
    // as int64_t could wrap to a negative number. 2147483648 is rejected here, while -2147483648
    // passes the signed branch below. A fraction such as 1.0 reaches neither branch and gives
    // nothing.
    if (value.is_number_unsigned()) {
        const auto number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
            return std::nullopt;
        }
        return static_cast<int32_t>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<int64_t>();
        if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max()) {
            return std::nullopt;
        }
        return static_cast<int32_t>(number);
    }
    return std::nullopt;
}

std::optional<nlohmann::json> ParseJson(std::string_view text) {
    // With exceptions off, malformed text comes back as a discarded value, so damaged storage is
    // an ordinary result for the callers.
    auto parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) {
        return std::nullopt;
    }
    return parsed;
}

// Changes the caller's own painting object, as the lists hold pointers to it and not copies.
void MakePlain(Paintings::Painting& painting) {
    painting.SetBehaviour(Paintings::BehaviourOverrides::Default);
    painting.Modifiers().clear();
}

}  // namespace

namespace {

// The longest stored form of `count` completed hash codes.
size_t CompletedRoom(size_t count) {
    return std::string_view(R"({"list":[]})").size() + count * std::string_view("-2147483648,").size();
}

}  // namespace

PaintingProvider::PaintingProvider(std::vector<Painting*> paintings, Engine::PlayerPrefs& prefs)
    : _prefs(prefs), _defaultPaintings(std::move(paintings)), _inProgress(prefs) {
    if (_defaultPaintings.empty()) {
        throw std::invalid_argument("PaintingProvider: no paintings are configured");
    }
    if (std::find(_defaultPaintings.begin(), _defaultPaintings.end(), nullptr) != _defaultPaintings.end()) {
        throw std::invalid_argument("PaintingProvider: a configured painting is null");
    }

    if (!_prefs.HasKey(ShuffleState)) {
        _prefs.SetString(ShuffleState, DefaultShuffleState);
    } else {
        // Repairs a damaged state now rather than at the first replay.
        ReadShuffleState();
    }

    if (_prefs.HasKey(CompletedPaintings)) {
        const std::string text = _prefs.GetString(CompletedPaintings);
        if (auto completed = ParseCompleted(text)) {
            _completedPaintings = std::move(*completed);
        } else {
            // Absent means "nothing won yet"; the next win writes the key again.
            SetAsideDamaged(CompletedPaintings, "does not parse");
        }
    }
    // Absent, the counter reads 1: the next win counts on from there without overflowing.
    if (const int collected = _prefs.GetInt(PaintingsCollectedKey, 1);
        collected < 1 || collected > MaxStoredLevel) {
        SetAsideDamaged(PaintingsCollectedKey, std::to_string(collected) + " is not a level number");
    }

    _paintings = InitPaintings();
    // Room for what a win writes, taken now: every painting of the cycle won once more at most, and the
    // longest painting in progress.
    _paintings.reserve(_defaultPaintings.size());
    _completedPaintings.list.reserve(_completedPaintings.list.size() + _defaultPaintings.size());
    const size_t completedRoom = CompletedRoom(_completedPaintings.list.capacity());
    _completedText.reserve(completedRoom);
    _prefs.Reserve(CompletedPaintings, completedRoom);
    size_t mostBlobs = 0;
    for (const Painting* painting : _defaultPaintings) {
        mostBlobs = std::max(mostBlobs, painting->Blobs().size());
    }
    _inProgress.Reserve(mostBlobs);
    ResetEnumerator();
    // A huge damaged value would make Skip spin for minutes at every start.
    if (const int index = _prefs.GetInt(PaintingIndexKey, 0); index < 0 || index > MaxStoredIndex) {
        SetAsideDamaged(PaintingIndexKey, std::to_string(index) + " is not a position in any painting order");
        _prefs.SetInt(PaintingIndexKey, 0);
    }
    Skip(PaintingIndex());
}

PaintingProvider::Painting& PaintingProvider::PeekCurrent(std::vector<Painting*> paintings,
                                                          const Engine::PlayerPrefs& prefs) {
    // A provider over a copy of what it reads, read the way it reads it (kinds and defaults alike).
    Engine::MemoryPrefsBackend backend;
    Engine::PlayerPrefs scratch(backend);
    if (prefs.HasKey(ShuffleState)) {
        scratch.SetString(ShuffleState, prefs.GetString(ShuffleState, DefaultShuffleState));
    }
    if (prefs.HasKey(CompletedPaintings)) {
        scratch.SetString(CompletedPaintings, prefs.GetString(CompletedPaintings));
    }
    if (prefs.HasKey(PaintingsCollectedKey)) {
        scratch.SetInt(PaintingsCollectedKey, prefs.GetInt(PaintingsCollectedKey, 1));
    }
    if (prefs.HasKey(PaintingIndexKey)) {
        scratch.SetInt(PaintingIndexKey, prefs.GetInt(PaintingIndexKey, 0));
    }
    // What it finds damaged, the real provider reports.
    const Engine::LogCapture quiet;
    return PaintingProvider(std::move(paintings), scratch).Current();
}

bool PaintingProvider::MoveNext() {
    // In the same durable commit as the win: a later run never resumes a painting already won.
    _inProgress.Clear();
    const int32_t hashCode = Current().HashCode();
    if (!IsCompleted(hashCode)) {
        _completedPaintings.list.push_back(hashCode);
        WriteCompleted(_completedText, _completedPaintings);
        _prefs.SetString(CompletedPaintings, _completedText);
    }
    _prefs.SetInt(PaintingsCollectedKey, std::min(PaintingsCollected() + 1, MaxStoredLevel));
    if (_interlude != nullptr) {
        // Played out of the cycle: the cycle's position, and with it "PaintingIndex", stays.
        _interlude = nullptr;
        return _prefs.Save();
    }
    _prefs.SetInt(PaintingIndexKey, PaintingIndex() + 1);

    if (!StepEnumerator()) {
        _prefs.SetInt(PaintingIndexKey, 0);
        // Into the list's own room.
        _paintings.assign(_defaultPaintings.begin(), _defaultPaintings.end());
        for (Painting* painting : _paintings) {
            MakePlain(*painting);
        }
        ShufflePaintings(_paintings);
        ResetEnumerator();
    }
    // A won level is the progress players notice losing: commit this step now, and durably, rather than at
    // the end of the frame. PlayerPrefs logs a store that cannot be written, and keeps what it could not.
    return _prefs.Save();
}

void PaintingProvider::JumpTo(int index) {
    if (index < 0 || index >= static_cast<int>(_paintings.size())) {
        throw std::out_of_range("PaintingProvider: no painting " + std::to_string(index) + " in a cycle of " +
                                std::to_string(_paintings.size()));
    }
    _position = static_cast<std::size_t>(index);
    _interlude = nullptr;
    // Wins within the cycle are the position in it: keep the two together.
    _prefs.SetInt(PaintingIndexKey, index);
}

void PaintingProvider::PlayNext(Painting& painting) {
    if (std::find(_defaultPaintings.begin(), _defaultPaintings.end(), &painting) == _defaultPaintings.end()) {
        throw std::invalid_argument("PaintingProvider: painting " + std::to_string(painting.HashCode()) +
                                    " is not configured");
    }
    if (IsCompleted(painting.HashCode())) {
        MakePlain(painting);
    }
    // The cycle's own painting is simply played again, and its win counts as the cycle's.
    _interlude = _position < _paintings.size() && _paintings[_position] == &painting ? nullptr : &painting;
}

PaintingProvider::Painting* PaintingProvider::Find(int32_t hashCode) const {
    for (Painting* painting : _defaultPaintings) {
        if (painting->HashCode() == hashCode) {
            return painting;
        }
    }
    return nullptr;
}

int PaintingProvider::PaintingsCollected(const Engine::PlayerPrefs& prefs) {
    const int collected = prefs.GetInt(PaintingsCollectedKey, 1);
    return collected >= 1 && collected <= MaxStoredLevel ? collected : 1;
}

int PaintingProvider::PaintingIndex(const Engine::PlayerPrefs& prefs) {
    const int index = prefs.GetInt(PaintingIndexKey, 0);
    return index >= 0 && index <= MaxStoredIndex ? index : 0;
}

std::vector<PaintingProvider::Painting*> PaintingProvider::InitPaintings() {
    std::vector<Painting*> won;
    std::vector<Painting*> remaining;
    for (Painting* painting : _defaultPaintings) {
        if (IsCompleted(painting->HashCode())) {
            MakePlain(*painting);
            won.push_back(painting);
        } else {
            remaining.push_back(painting);
        }
    }
    if (!remaining.empty()) {
        _prefs.SetInt(PaintingIndexKey, 0);
        return remaining;
    }
    ShufflePaintings(won);
    return won;
}

void PaintingProvider::ShufflePaintings(std::vector<Painting*>& list) {
    // Read again on each call, so a shuffle continues from what is stored and not from what an
    // earlier shuffle left in memory.
    _shuffleState = ReadShuffleState();
    // Advances _shuffleState; only Skip stores the advanced state.
    Tools::ListUtils::Shuffle(list, _shuffleState);
}

void PaintingProvider::ResetEnumerator() {
    _position = 0;
}

bool PaintingProvider::StepEnumerator() {
    // The cursor stops at the list size, so further calls keep returning false without moving it.
    if (_position < _paintings.size()) {
        ++_position;
    }
    return _position < _paintings.size();
}

// Walks step by step so that a count beyond the list length wraps through reshuffles. With five
// paintings and a count of 7, the fifth step runs off the end, reshuffles and returns to 0, and
// the last two steps leave the cursor at 2.
void PaintingProvider::Skip(int count) {
    for (int i = 0; i < count; ++i) {
        if (!StepEnumerator()) {
            ShufflePaintings(_paintings);
            ResetEnumerator();
            // Without this write the next wrap would reread the old state and shuffle from it
            // again.
            _prefs.SetString(ShuffleState, ShuffleStateToJson(_shuffleState));
        }
    }
}

bool PaintingProvider::IsCompleted(int32_t hashCode) const {
    return std::find(_completedPaintings.list.begin(), _completedPaintings.list.end(), hashCode) !=
           _completedPaintings.list.end();
}

Engine::RandomState PaintingProvider::ReadShuffleState() {
    const std::string text = _prefs.GetString(ShuffleState, DefaultShuffleState);
    if (auto state = ParseShuffleState(text)) {
        return *state;
    }
    SetAsideDamaged(ShuffleState, "does not parse");
    _prefs.SetString(ShuffleState, DefaultShuffleState);
    return *ParseShuffleState(DefaultShuffleState);
}

void PaintingProvider::SetAsideDamaged(std::string_view key, const std::string& problem) {
    const std::string backupKey = std::string(key) + std::string(CorruptSuffix);
    _prefs.KeepAside(key, backupKey);
    Engine::Log::Warning("PaintingProvider: stored \"" + std::string(key) + "\" " + problem +
                         "; it starts afresh and the stored value is kept under \"" + backupKey + "\"");
}

std::string PaintingProvider::ShuffleStateToJson(const Engine::RandomState& state) {
    // Built by hand: the member order s0..s3 is part of the stored form.
    return R"({"s0":)" + std::to_string(state.s0) + R"(,"s1":)" + std::to_string(state.s1) + R"(,"s2":)" +
           std::to_string(state.s2) + R"(,"s3":)" + std::to_string(state.s3) + "}";
}

std::optional<Engine::RandomState> PaintingProvider::ParseShuffleState(std::string_view text) {
    const auto json = ParseJson(text);
    if (!json || !json->is_object()) {
        return std::nullopt;
    }
    int32_t words[4] = {};
    const char* names[4] = {"s0", "s1", "s2", "s3"};
    // Members are found by name, so their order in the text does not matter and extra ones are
    // ignored.
    for (int i = 0; i < 4; ++i) {
        const auto member = json->find(names[i]);
        if (member == json->end()) {
            return std::nullopt;
        }
        const auto word = AsInt32(*member);
        if (!word) {
            return std::nullopt;
        }
        words[i] = *word;
    }
    return Engine::RandomState{words[0], words[1], words[2], words[3]};
}

std::string PaintingProvider::CompletedToJson(const Tools::SerializableList<int32_t>& completed) {
    std::string text;
    WriteCompleted(text, completed);
    return text;
}

void PaintingProvider::WriteCompleted(std::string& out, const Tools::SerializableList<int32_t>& completed) {
    // As the JSON library writes it: {"list":[1,2,3]}.
    out.assign(R"({"list":[)");
    char digits[16];
    for (size_t i = 0; i < completed.list.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        const auto end = std::to_chars(digits, digits + sizeof digits, completed.list[i]).ptr;
        out.append(digits, end);
    }
    out += "]}";
}

std::optional<Tools::SerializableList<int32_t>> PaintingProvider::ParseCompleted(std::string_view text) {
    const auto json = ParseJson(text);
    if (!json || !json->is_object()) {
        return std::nullopt;
    }
    const auto list = json->find("list");
    if (list == json->end() || !list->is_array()) {
        return std::nullopt;
    }
    Tools::SerializableList<int32_t> completed;
    for (const auto& item : *list) {
        const auto hashCode = AsInt32(item);
        if (!hashCode) {
            // One bad item rejects the whole list, so a partly read history is not mistaken for
            // the full one. An empty array is valid and means nothing won.
            return std::nullopt;
        }
        completed.list.push_back(*hashCode);
    }
    return completed;
}

}  // namespace CoreMechanic
