#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"

namespace Engine {
class PlayerPrefs;
}

namespace CoreMechanic::Paintings {
class IPainter;
class Painting;
class PaintingCanvas;
}  // namespace CoreMechanic::Paintings

namespace CoreMechanic {

class LevelManager;

// The level being played, kept in the player store so that a painting half painted when the game is closed
// (or killed) comes back as it was: the painting's hash code and the colour of each painted region.
//
// Stored form under "PaintingInProgress", written whenever a region is painted or washed (committed with
// the frame), deleted when nothing is painted, at a restart and at a win:
//   {"hashCode":<int>,"regions":[{"index":<blob index>,"color":"#RRGGBBAA"},...]}
// in blob order, each colour one of the painting's palette. At a level start a stored form that names the
// painting is painted at once and its waypoints visited, as if those taps had been made in this run. One that
// names another painting is no damage (that painting was left for one played out of order, or it could not
// be loaded): it is dropped and the level starts blank. Text that cannot be used (it does not parse, a
// region or colour the painting does not have, a region twice, more than MaxStoredLength characters) is
// kept under "PaintingInProgress.corrupt", a warning is logged and the level starts blank.
//
// Main thread only; one per game scene (the painting provider holds it).
class PaintingInProgress {
public:
    static constexpr std::string_view Key = "PaintingInProgress";
    static constexpr std::string_view BackupKey = "PaintingInProgress.corrupt";
    // Far above what a painting's regions need; longer text is damage, not read.
    static constexpr std::size_t MaxStoredLength = 64 * 1024;

    struct Region {
        int index = 0;         // into the painting's blobs
        Engine::Color color;   // a colour of its palette
        bool operator==(const Region&) const = default;
    };

    explicit PaintingInProgress(Engine::PlayerPrefs& prefs);
    PaintingInProgress(const PaintingInProgress&) = delete;
    PaintingInProgress& operator=(const PaintingInProgress&) = delete;

    // A level on `painting` starts (its waypoints are set): the regions stored for it are painted at once on
    // `canvas` and their waypoints marked visited with their colours through `levelManager`. Returns how
    // many regions were resumed. From here on this painting's taps are recorded.
    int Begin(const Paintings::Painting& painting, Paintings::IPainter& painter, Paintings::PaintingCanvas& canvas,
              LevelManager& levelManager);
    // Room, here and in the store, for the progress of paintings of up to `blobs` regions, so that a
    // level's taps, restarts and wins store it without allocating. Called while setting up.
    void Reserve(std::size_t blobs);
    // The longest stored form of a painting of `blobs` regions.
    static std::size_t StoredLength(std::size_t blobs);
    // A dude painted the region of mask colour `blobColor` in `color`.
    void Painted(const Engine::Color& blobColor, const Engine::Color& color);
    // A bomb washed the region of mask colour `blobColor` white.
    void Washed(const Engine::Color& blobColor);
    // The level was restarted or won: nothing is in progress until the next paint.
    void Clear();

    // The stored form of `regions` (in the order given) on the painting of `hashCode`.
    static std::string ToJson(int32_t hashCode, const std::vector<Region>& regions);
    // The regions of `text` for `painting`, in blob order, each colour the palette's own; nothing, with
    // `problem` saying why, unless `text` is a stored form of exactly this painting.
    static std::optional<std::vector<Region>> Parse(std::string_view text, const Paintings::Painting& painting,
                                                    std::string& problem);

private:
    // Index of the first blob whose mask colour matches `blobColor`, or -1.
    int BlobIndex(const Engine::Color& blobColor) const;
    void Store();

    Engine::PlayerPrefs& _prefs;
    const Paintings::Painting* _painting = nullptr;
    // Per blob of _painting: the colour it is painted in, or clear while unpainted.
    std::vector<Engine::Color> _colors;
    // Reused for every write.
    std::vector<Region> _regions;
    std::string _text;
};

}  // namespace CoreMechanic
