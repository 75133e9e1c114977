#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/render/TextureFormat.h"
#include "foundation/Pool.h"
#include "game/paintings/CanvasAnimation.h"

namespace Engine {
class RenderTexture;
class Texture2D;
}  // namespace Engine

namespace CoreMechanic::Paintings {

class Painting;

// The drawing surface of a level: a colour render target as large as the first painting's mask, holding
// what has been painted so far, and a pool of reusable paint animations. Only the painter makes canvases.
class PaintingCanvas {
public:
    ~PaintingCanvas();
    PaintingCanvas(const PaintingCanvas&) = delete;
    PaintingCanvas& operator=(const PaintingCanvas&) = delete;

    // The colour format of every canvas, chosen once per process on first use: the first of
    // CandidateFormats that the device can render to, read back, sample and blend into (None when no
    // format can). Needs a current graphics context on that first call.
    static Engine::TextureFormat TextureFormat();
    // The formats tried, in order of preference.
    static std::span<const Engine::TextureFormat> CandidateFormats();

    // The painted colours; made at construction, never resized.
    Engine::RenderTexture& ColorTexture() const { return *_colorTexture; }

    // The painting whose mask the brushes read. The level loop re-points it at the next painting and keeps
    // the canvas (and its size). Setting it looks the mask's regions up at once when the mask is readable
    // (see RegionBounds), so that a level's first tap does not pay for it.
    Paintings::Painting& Painting() const { return *_painting; }
    void SetPainting(Paintings::Painting& painting);

    // An animation from the pool (new, or one that has ended before); it goes back to the pool by itself
    // when it ends.
    CanvasAnimation& Animation();
    // Animations made so far, and how many of them wait in the pool.
    size_t AnimationCount() const { return _animationPool.CreatedCount(); }
    size_t IdleAnimationCount() const { return _animationPool.IdleCount(); }

    // The canvas pixels where a pass that picks `maskColor` from `mask` (nearest texel per canvas pixel,
    // RGBA distance below the game's colour tolerance) can draw: the bounding rectangle of the texels that
    // match, empty when none does, nothing when it cannot tell (the mask keeps no CPU copy, or one in a
    // format that differs from what shaders sample). Each mask is scanned once, when it becomes the
    // canvas's painting's or on the first question about it, and remembered by address until the canvas
    // takes up another mask, so a mask asked about must live until then.
    std::optional<Engine::Rect> RegionBounds(const Engine::Texture2D& mask, const Engine::Color& maskColor);

    // Most rectangles PassCover gives: each is a draw call.
    static constexpr size_t MaxCoverRects = 8;
    // Side of the square tiles, in canvas pixels, of which each region of a boundable mask keeps one bit
    // (whether the region can show there), made with its RegionBounds.
    static constexpr int CoverTile = 16;

    // Whole canvas-pixel rectangles, at most MaxCoverRects and written to the front of `out`, that together
    // hold every pixel a pass picking `maskColor` from `mask` can draw whose centre lies within `radius`
    // pixels of `center` (canvas pixels; an infinite radius for no such limit). A null `mask`, or one
    // RegionBounds cannot tell about, limits nothing but the disc. Returns how many it wrote (0: the pass
    // can draw nothing). Bands of CoverTile rows, each spanning the tiles of the region its chord of the
    // disc crosses, neighbours merged where that adds the fewest pixels (and wherever a merge adds fewer
    // pixels than a draw call is worth).
    size_t PassCover(const Engine::Texture2D* mask, const Engine::Color& maskColor, glm::vec2 center,
                     float radius, std::span<Engine::Rect, MaxCoverRects> out);

private:
    friend class Painter;

    // One exact colour of a mask and the texels it covers, inclusive.
    struct MaskRegion {
        Engine::Color color;
        int xMin, yMin, xMax, yMax;
        // Of the canvas tiles from (tileX, tileY), tilesWide a row, those the region can show in (AddTiles).
        int tileX = 0, tileY = 0, tilesWide = 0, tilesHigh = 0;
        std::vector<uint64_t> tiles;

        bool HasTile(int tx, int ty) const {
            const int i = (ty - tileY) * tilesWide + (tx - tileX);
            return (tiles[static_cast<size_t>(i) / 64] >> (static_cast<unsigned>(i) % 64)) & 1u;
        }
    };

    PaintingCanvas(Paintings::Painting& painting, int width, int height);

    // The most regions of a mask the canvas has room for from the start (more make it grow).
    static constexpr size_t MaxScannedRegions = 256;

    // The regions of one mask picture, kept with the picture they were scanned from.
    struct ScannedMask {
        const Engine::Texture2D* mask = nullptr;
        uint64_t pictureId = 0;
        std::vector<MaskRegion> regions;
    };

    // The regions of `mask` in `out`, reusing its storage (and the tile lists of regions it held before).
    void ScanMask(const Engine::Texture2D& mask, std::vector<MaskRegion>& out);
    const std::vector<MaskRegion>& Regions(const Engine::Texture2D& mask);
    // Fills in the tiles of `regions`, scanned from `mask`, for this canvas's size.
    void AddTiles(const Engine::Texture2D& mask, std::vector<MaskRegion>& regions) const;

    std::unique_ptr<Engine::RenderTexture> _colorTexture;
    Paintings::Painting* _painting;
    Tools::Pool<CanvasAnimation> _animationPool;
    // The current painting's mask and the last other one asked about, their storage reused from mask to
    // mask: a level's new mask is scanned without allocating once the lists have grown to a mask's colours.
    std::array<ScannedMask, 2> _scanned;
    std::vector<int32_t> _scanSlots;                  // ScanMask's open-addressed index
    std::vector<std::vector<uint64_t>> _spareTiles;  // tile lists of regions a scan no longer has
};

}  // namespace CoreMechanic::Paintings
