/*
 * Carries a half-painted level over to the next run by mirroring its region colours into the
 * preferences. Begin ties the object to a painting and sizes `_colors` to its blobs, then lets
 * Parse judge the stored text before anything is drawn, so a bad entry never leaves half a
 * picture. From then on Painted and Washed change one slot of `_colors`, and Store rewrites the
 * whole text from that array. Taps that come before the first Begin match no blob and are ignored.
 * Begin keeps a pointer to the painting, which must therefore stay alive while taps are reported.
 */
#include "game/flow/PaintingInProgress.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/storage/PlayerPrefs.h"
#include "foundation/ConfigLoader.h"
#include "foundation/Utils.h"
#include "game/flow/LevelManager.h"
#include "game/paintings/CanvasAnimation.h"
#include "game/paintings/IPainter.h"
#include "game/paintings/Painting.h"

namespace CoreMechanic {

namespace {

// Unsigned is tested first because the JSON library also reports unsigned numbers as integers, and
// reading one above the int64 maximum as signed would wrap to a negative. Fractions, strings and
// the like give nothing, so 3.0 is no index.
std::optional<int64_t> AsInteger(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<int64_t>(number);
    }
    if (value.is_number_integer()) {
        return value.get<int64_t>();
    }
    return std::nullopt;
}

void AppendHex(std::string& out, const Engine::Color& color) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    out += '#';
    for (const float channel : {color.r, color.g, color.b, color.a}) {
        // Clamping keeps the byte within 0..255, so both digit lookups stay inside the table. A
        // channel of 0.5 gives 127.5, rounds to 128 and is written as "80".
        const auto byte = static_cast<int>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
        out += Digits[byte >> 4];
        out += Digits[byte & 15];
    }
}

// Appends without clearing `out`, so a caller that reuses its buffer must empty it first. Hash
// code 7 with region 2 in opaque red gives
// {"hashCode":7,"regions":[{"index":2,"color":"#FF0000FF"}]}.
void AppendJson(std::string& out, int32_t hashCode, const std::vector<PaintingInProgress::Region>& regions) {
    out += R"({"hashCode":)";
    out += std::to_string(hashCode);
    out += R"(,"regions":[)";
    for (size_t i = 0; i < regions.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        out += R"({"index":)";
        out += std::to_string(regions[i].index);
        out += R"(,"color":")";
        AppendHex(out, regions[i].color);
        out += "\"}";
    }
    out += "]}";
}

// The palette colour that `color` matches, if any.
const Engine::Color* PaletteColor(const Paintings::Painting& painting, const Engine::Color& color) {
    // The first match in palette order wins. Handing back the entry instead of `color` undoes the
    // rounding of the hex form, so later exact comparisons between stored colours hold.
    for (const Engine::Color& entry : painting.ActivePalette()) {
        if (Tools::Utils::Compare(entry, color)) {
            return &entry;
        }
    }
    return nullptr;
}

// Whether `text` is a stored form of a painting other than `painting` (by its hash code). That is no
// damage: the player has moved to another painting (a painting played out of the configured order, one
// skipped because it cannot be loaded) since it was written.
bool OfAnotherPainting(std::string_view text, const Paintings::Painting& painting) {
    if (text.size() > PaintingInProgress::MaxStoredLength) {
        return false;
    }
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_object()) {
        return false;
    }
    // Only the hash code is looked at: another painting's text is dropped even if its regions are
    // unusable. Without a readable hash code the answer is false, and the caller treats the text
    // as damage.
    const auto hashCode = json.find("hashCode");
    const std::optional<int64_t> hash = hashCode != json.end() ? AsInteger(*hashCode) : std::nullopt;
    return hash && *hash != painting.HashCode();
}

}  // namespace

PaintingInProgress::PaintingInProgress(Engine::PlayerPrefs& prefs) : _prefs(prefs) {}

int PaintingInProgress::Begin(const Paintings::Painting& painting, Paintings::IPainter& painter,
                              Paintings::PaintingCanvas& canvas, LevelManager& levelManager) {
    _painting = &painting;
    // Drops whatever the previous painting left and gives each blob a slot, so an index found in
    // the blobs is also valid here.
    _colors.assign(painting.Blobs().size(), Engine::Color::Clear());
    _regions.reserve(painting.Blobs().size());
    if (!_prefs.HasKey(Key)) {
        return 0;
    }
    std::string problem;
    const std::string text = _prefs.GetString(Key);
    const std::optional<std::vector<Region>> regions = Parse(text, painting, problem);
    // Parse refuses another painting's text too, so this second look separates a harmless
    // leftover, which is deleted, from damage, which is kept aside.
    if (!regions && OfAnotherPainting(text, painting)) {
        _prefs.DeleteKey(Key);
        Engine::Log::Info("PaintingInProgress: the stored painting in progress is not painting " +
                          std::to_string(painting.HashCode()) + "; it starts blank");
        return 0;
    }
    if (!regions) {
        _prefs.KeepAside(Key, BackupKey);
        Engine::Log::Warning("PaintingInProgress: stored \"" + std::string(Key) + "\" " + problem +
                             "; the painting starts blank and the stored value is kept under \"" +
                             std::string(BackupKey) + "\"");
        return 0;
    }
    if (regions->empty()) {
        return 0;
    }
    // At once, as the pre-painted blobs are: one draw each at full size.
    for (const Region& region : *regions) {
        const Engine::Color& blobColor = painting.Blobs()[static_cast<size_t>(region.index)].MaskColor();
        painter.PaintBlob(canvas, blobColor, region.color, glm::vec2(0.0f), 0.0f).MoveNext();
        // Set directly and not through Painted, as the store already holds this region. Without it
        // the next tap's Store would write a list lacking the resumed regions.
        _colors[static_cast<size_t>(region.index)] = region.color;
    }
    painter.FinishAllAnimations();
    // After the paint: the last visit may complete the level, and its handlers see a finished canvas.
    for (const Region& region : *regions) {
        // The loop runs over the local list, so a handler that calls Clear does not disturb it.
        levelManager.SetWaypointVisited(painting.Blobs()[static_cast<size_t>(region.index)].MaskColor(),
                                        region.color);
    }
    Engine::Log::Info("PaintingInProgress: painting " + std::to_string(painting.HashCode()) + " resumed with " +
                      std::to_string(regions->size()) + " of its " + std::to_string(painting.Blobs().size()) +
                      " regions painted");
    return static_cast<int>(regions->size());
}

void PaintingInProgress::Reserve(std::size_t blobs) {
    _colors.reserve(blobs);
    _regions.reserve(blobs);
    const std::size_t length = StoredLength(blobs);
    _text.reserve(length);
    _prefs.Reserve(Key, length);
}

std::size_t PaintingInProgress::StoredLength(std::size_t blobs) {
    std::size_t indexDigits = 1;
    // Counts the digits of the highest index: 12 blobs end at 11, so two digits. The zero test
    // keeps 0 - 1 from wrapping to a huge number.
    for (std::size_t last = blobs > 0 ? blobs - 1 : 0; last >= 10; last /= 10) {
        ++indexDigits;
    }
    // {"hashCode":-2147483648,"regions":[ ... ]}, each region {"index":N,"color":"#RRGGBBAA"}, commas between.
    constexpr std::size_t Frame = std::string_view(R"({"hashCode":,"regions":[]})").size() + 11;
    const std::size_t region = std::string_view(R"({"index":,"color":"#RRGGBBAA"})").size() + indexDigits;
    // An upper bound, since each index is counted at the widest size. For 12 blobs: a frame of 26
    // + 11 = 37, regions of 30 + 2 = 32 each, and 11 commas make 37 + 384 + 11 = 432.
    return Frame + blobs * region + (blobs > 0 ? blobs - 1 : 0);
}

void PaintingInProgress::Painted(const Engine::Color& blobColor, const Engine::Color& color) {
    const int index = BlobIndex(blobColor);
    if (index < 0) {
        return;
    }
    // Dudes wear palette colours; any other could not be stored in a form that reads back.
    const Engine::Color* paletteColor = PaletteColor(*_painting, color);
    if (paletteColor == nullptr) {
        return;
    }
    Engine::Color& stored = _colors[static_cast<size_t>(index)];
    // Painting a region again in the colour it has changes nothing, so the write is skipped; a
    // different palette colour replaces the old one.
    if (stored == *paletteColor) {
        return;
    }
    stored = *paletteColor;
    Store();
}

void PaintingInProgress::Washed(const Engine::Color& blobColor) {
    const int index = BlobIndex(blobColor);
    if (index < 0 || _colors[static_cast<size_t>(index)] == Engine::Color::Clear()) {
        return;
    }
    // Clear is the mark for unpainted, so Store leaves this region out, and deletes the key if it
    // was the last one painted.
    _colors[static_cast<size_t>(index)] = Engine::Color::Clear();
    Store();
}

void PaintingInProgress::Clear() {
    // The painting and the number of slots stay, so taps after a restart are recorded without
    // another Begin.
    std::fill(_colors.begin(), _colors.end(), Engine::Color::Clear());
    if (_prefs.HasKey(Key)) {
        _prefs.DeleteKey(Key);
    }
}

int PaintingInProgress::BlobIndex(const Engine::Color& blobColor) const {
    if (_painting == nullptr) {
        return -1;
    }
    const std::vector<Paintings::Blob>& blobs = _painting->Blobs();
    // Bounded by both lists, so callers may use the result on `_colors` unchecked.
    for (size_t i = 0; i < blobs.size() && i < _colors.size(); ++i) {
        if (Tools::Utils::Compare(blobs[i].MaskColor(), blobColor)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Needs a painting set; Painted and Washed ensure it, as BlobIndex gives -1 without one. Walking
// the slots upwards yields the regions in blob order.
void PaintingInProgress::Store() {
    _regions.clear();
    for (size_t i = 0; i < _colors.size(); ++i) {
        if (!(_colors[i] == Engine::Color::Clear())) {
            _regions.push_back(Region{static_cast<int>(i), _colors[i]});
        }
    }
    if (_regions.empty()) {
        _prefs.DeleteKey(Key);
        return;
    }
    _text.clear();
    AppendJson(_text, _painting->HashCode(), _regions);
    _prefs.SetString(Key, _text);
}

std::string PaintingInProgress::ToJson(int32_t hashCode, const std::vector<Region>& regions) {
    std::string text;
    AppendJson(text, hashCode, regions);
    return text;
}

// All or nothing: one bad region refuses the whole text. `problem` is worded to follow the key's
// name in Begin's warning and is left untouched on success.
std::optional<std::vector<PaintingInProgress::Region>> PaintingInProgress::Parse(std::string_view text,
                                                                                 const Paintings::Painting& painting,
                                                                                 std::string& problem) {
    if (text.size() > MaxStoredLength) {
        problem = "is " + std::to_string(text.size()) + " characters long";
        return std::nullopt;
    }
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_object()) {
        problem = "does not parse";
        return std::nullopt;
    }
    const auto hashCode = json.find("hashCode");
    const std::optional<int64_t> hash = hashCode != json.end() ? AsInteger(*hashCode) : std::nullopt;
    if (!hash) {
        problem = "has no hash code";
        return std::nullopt;
    }
    // Compared at 64 bits, so a number too large for a hash code fails to match instead of being
    // cut down to one that might.
    if (*hash != painting.HashCode()) {
        problem = "is of painting " + std::to_string(*hash) + ", not of the painting played (" +
                  std::to_string(painting.HashCode()) + ")";
        return std::nullopt;
    }
    const auto list = json.find("regions");
    if (list == json.end() || !list->is_array()) {
        problem = "has no list of regions";
        return std::nullopt;
    }
    const size_t blobCount = painting.Blobs().size();
    std::vector<Region> regions;
    std::vector<bool> seen(blobCount, false);
    for (const nlohmann::json& item : *list) {
        const auto indexMember = item.is_object() ? item.find("index") : item.end();
        const auto colorMember = item.is_object() ? item.find("color") : item.end();
        if (!item.is_object() || indexMember == item.end() || colorMember == item.end()) {
            problem = "has a region without an index and a colour";
            return std::nullopt;
        }
        const std::optional<int64_t> index = AsInteger(*indexMember);
        // Checked before the index is narrowed or used on `seen`: with 3 blobs, 0 to 2 pass and 3
        // is refused.
        if (!index || *index < 0 || *index >= static_cast<int64_t>(blobCount)) {
            problem = "has region " + Engine::JsonFile::Preview(*indexMember) + ", and the painting has " +
                      std::to_string(blobCount);
            return std::nullopt;
        }
        if (seen[static_cast<size_t>(*index)]) {
            problem = "has region " + std::to_string(*index) + " twice";
            return std::nullopt;
        }
        seen[static_cast<size_t>(*index)] = true;
        Engine::Color color;
        const Engine::Color* paletteColor = nullptr;
        // The string test must come first, because get_ref throws on a value of another type.
        if (colorMember->is_string() &&
            Configs::ConfigLoader::ParseHexColor(colorMember->get_ref<const std::string&>(), color)) {
            paletteColor = PaletteColor(painting, color);
        }
        if (paletteColor == nullptr) {
            problem = "paints region " + std::to_string(*index) + " in " + Engine::JsonFile::Preview(*colorMember) +
                      ", which is not a colour of the painting's palette";
            return std::nullopt;
        }
        regions.push_back(Region{static_cast<int>(*index), *paletteColor});
    }
    // Input in any order is accepted. Indices are distinct by now, so the sort has a single
    // possible result.
    std::sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) { return a.index < b.index; });
    return regions;
}

}  // namespace CoreMechanic
