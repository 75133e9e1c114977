#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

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

private:
    friend class Painter;

    // One exact colour of a mask and the texels it covers, inclusive.
    struct MaskRegion {
        Engine::Color color;
        int xMin, yMin, xMax, yMax;
    };

    PaintingCanvas(Paintings::Painting& painting, int width, int height);

    // The regions of one mask picture, kept with the picture they were scanned from.
    struct ScannedMask {
        const Engine::Texture2D* mask = nullptr;
        uint64_t pictureId = 0;
        std::vector<MaskRegion> regions;
    };

    // The regions of `mask` in `out`, through the open-addressed index `slots` (both reused).
    static void ScanMask(const Engine::Texture2D& mask, std::vector<MaskRegion>& out, std::vector<int32_t>& slots);
    const std::vector<MaskRegion>& Regions(const Engine::Texture2D& mask);

    std::unique_ptr<Engine::RenderTexture> _colorTexture;
    Paintings::Painting* _painting;
    Tools::Pool<CanvasAnimation> _animationPool;
    // The current painting's mask and the last other one asked about, their storage reused from mask to
    // mask: a level's new mask is scanned without allocating once the lists have grown to a mask's colours.
    std::array<ScannedMask, 2> _scanned;
    std::vector<int32_t> _scanSlots;
};

}  // namespace CoreMechanic::Paintings
