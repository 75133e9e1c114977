#include "game/paintings/PaintingCanvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/core/BitCast.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "foundation/Utils.h"
#include "game/paintings/Painting.h"

namespace CoreMechanic::Paintings {

namespace {

using Engine::TextureFormat;

// Best precision first. The renderer has no BGRA or three-channel formats, so the walk ends with the
// 8-bit RGBA ones; every GLES 3 device renders RGBA8.
constexpr std::array<TextureFormat, 10> Candidates = {
    TextureFormat::RGBA32F,      TextureFormat::RGBA32UI, TextureFormat::RGBA32I, TextureFormat::RGBA16_SNorm,
    TextureFormat::RGBA16_UNorm, TextureFormat::RGBA16F,  TextureFormat::RGBA8,   TextureFormat::RGBA8_SRGB,
    TextureFormat::RGBA8UI,      TextureFormat::RGBA8I,
};

// The painting shaders pick a mask texel when its RGBA distance to "_MaskColor" is below the game's colour
// tolerance, in 32-bit floats. The bounds take the same test on the CPU copy with a slack far above any
// float rounding and far below the step between two mask colours, so they hold every texel a shader picks
// and no region of a neighbouring colour.
constexpr double MatchTolerance = Tools::Utils::ComparisonAccuracy;
constexpr double MatchSlack = 1e-4;

double Distance(const Engine::Color& a, const Engine::Color& b) {
    const double dr = double(a.r) - b.r;
    const double dg = double(a.g) - b.g;
    const double db = double(a.b) - b.b;
    const double da = double(a.a) - b.a;
    return std::sqrt(dr * dr + dg * dg + db * db + da * da);
}

// Formats whose CPU copy holds exactly what a shader samples (sRGB masks are decoded when sampled, half
// floats rounded when uploaded).
bool Boundable(const Engine::Texture2D& mask) {
    return mask.isReadable() &&
           (mask.format() == TextureFormat::RGBA8 || mask.format() == TextureFormat::RGBA32F);
}

std::array<uint32_t, 4> Key(const Engine::Color& c) {
    return {Engine::BitCast<uint32_t>(c.r), Engine::BitCast<uint32_t>(c.g), Engine::BitCast<uint32_t>(c.b),
            Engine::BitCast<uint32_t>(c.a)};
}

}  // namespace

PaintingCanvas::PaintingCanvas(Paintings::Painting& painting, int width, int height)
    : _colorTexture(std::make_unique<Engine::RenderTexture>(width, height, 0, TextureFormat())),
      _painting(&painting) {
    _colorTexture->SetName("PaintingCanvas");
    SetPainting(painting);
}

PaintingCanvas::~PaintingCanvas() = default;

Engine::TextureFormat PaintingCanvas::TextureFormat() {
    static const Engine::TextureFormat format = Engine::GraphicsDevice::FirstSupported(
        CandidateFormats(), Engine::FormatUsage::Render | Engine::FormatUsage::ReadBack |
                                Engine::FormatUsage::Sample | Engine::FormatUsage::Blend);
    return format;
}

std::span<const Engine::TextureFormat> PaintingCanvas::CandidateFormats() {
    return Candidates;
}

CanvasAnimation& PaintingCanvas::Animation() {
    CanvasAnimation* animation = _animationPool.Get();
    animation->Finished().Subscribe([this, animation] { _animationPool.Return(animation); });
    return *animation;
}

void PaintingCanvas::SetPainting(Paintings::Painting& painting) {
    _painting = &painting;
    // Only the current painting's mask is asked about. Paintings let go of their masks once the canvas
    // has moved on: what is remembered of another mask could belong to a new one at the same address.
    const Engine::Texture2D& mask = painting.MaskTexture();
    for (ScannedMask& scanned : _scanned) {
        if (scanned.mask != &mask) {
            scanned.mask = nullptr;
        }
    }
    if (Boundable(mask)) {
        Regions(mask);
    }
}

const std::vector<PaintingCanvas::MaskRegion>& PaintingCanvas::Regions(const Engine::Texture2D& mask) {
    for (ScannedMask& scanned : _scanned) {
        if (scanned.mask == &mask && scanned.pictureId == mask.PictureId()) {
            return scanned.regions;
        }
    }
    // A free slot, else the one that is not the current painting's mask.
    const Engine::Texture2D* current = _painting->HasMask() ? &_painting->MaskTexture() : nullptr;
    ScannedMask* slot = &_scanned[0];
    for (ScannedMask& scanned : _scanned) {
        if (scanned.mask == nullptr || scanned.mask == &mask) {
            slot = &scanned;
            break;
        }
        if (scanned.mask != current) {
            slot = &scanned;
        }
    }
    ScanMask(mask, slot->regions, _scanSlots);
    slot->mask = &mask;
    slot->pictureId = mask.PictureId();
    return slot->regions;
}

std::optional<Engine::Rect> PaintingCanvas::RegionBounds(const Engine::Texture2D& mask,
                                                         const Engine::Color& maskColor) {
    if (!Boundable(mask)) {
        return std::nullopt;
    }
    int xMin = mask.width();
    int yMin = mask.height();
    int xMax = -1;
    int yMax = -1;
    // A tapped colour may be a blend of two regions' colours: every region it matches counts.
    for (const MaskRegion& region : Regions(mask)) {
        if (Distance(region.color, maskColor) < MatchTolerance + MatchSlack) {
            xMin = std::min(xMin, region.xMin);
            yMin = std::min(yMin, region.yMin);
            xMax = std::max(xMax, region.xMax);
            yMax = std::max(yMax, region.yMax);
        }
    }
    if (xMax < 0) {
        return Engine::Rect();
    }
    const int width = _colorTexture->width();
    const int height = _colorTexture->height();
    if (width == mask.width() && height == mask.height()) {
        // Canvas pixel (x, y) reads texel (x, y).
        return Engine::Rect::MinMax(static_cast<float>(xMin), static_cast<float>(yMin),
                                    static_cast<float>(xMax + 1), static_cast<float>(yMax + 1));
    }
    // Canvas pixel x reads texel floor((x + 0.5) * maskWidth / canvasWidth): texels xMin..xMax are read by
    // pixels from xMin * s - 0.5 up to (xMax + 1) * s - 0.5, s = canvasWidth / maskWidth. One pixel more on
    // each side absorbs the shader's rounding.
    const double sx = static_cast<double>(width) / mask.width();
    const double sy = static_cast<double>(height) / mask.height();
    const double x0 = std::max(0.0, std::floor(xMin * sx) - 1.0);
    const double y0 = std::max(0.0, std::floor(yMin * sy) - 1.0);
    const double x1 = std::min<double>(width, std::ceil((xMax + 1) * sx) + 1.0);
    const double y1 = std::min<double>(height, std::ceil((yMax + 1) * sy) + 1.0);
    return Engine::Rect::MinMax(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                                static_cast<float>(y1));
}

void PaintingCanvas::ScanMask(const Engine::Texture2D& mask, std::vector<MaskRegion>& out,
                              std::vector<int32_t>& slots) {
    // By exact value: what the shader compares is the texel itself. An open-addressed index from a
    // colour's bits to its entry in `out`, kept at most half full.
    out.clear();
    if (slots.size() < 1024) {
        slots.resize(1024);
    }
    std::fill(slots.begin(), slots.end(), -1);
    const auto slotOf = [&slots](const std::array<uint32_t, 4>& key) {
        uint64_t hash = 1469598103934665603ull;
        for (uint32_t word : key) {
            hash = (hash ^ word) * 1099511628211ull;
        }
        return static_cast<size_t>(hash ^ (hash >> 29)) & (slots.size() - 1);
    };
    const auto find = [&](const std::array<uint32_t, 4>& key) -> int32_t& {
        size_t slot = slotOf(key);
        while (slots[slot] >= 0 && Key(out[static_cast<size_t>(slots[slot])].color) != key) {
            slot = (slot + 1) & (slots.size() - 1);
        }
        return slots[slot];
    };
    // Regions are flat runs of one colour along a row: only a change of colour needs a look-up.
    for (int y = 0; y < mask.height(); ++y) {
        int x = 0;
        while (x < mask.width()) {
            const Engine::Color first = mask.GetPixel(x, y);
            const int runStart = x;
            while (x + 1 < mask.width() && mask.GetPixel(x + 1, y) == first) {
                ++x;
            }
            const std::array<uint32_t, 4> key = Key(first);
            int32_t& entry = find(key);
            if (entry < 0) {
                entry = static_cast<int32_t>(out.size());
                out.push_back(MaskRegion{first, runStart, y, x, y});
                if (out.size() * 2 > slots.size()) {
                    // More colours than the index holds well: twice the room, every entry placed again.
                    slots.assign(slots.size() * 2, -1);
                    for (size_t i = 0; i < out.size(); ++i) {
                        find(Key(out[i].color)) = static_cast<int32_t>(i);
                    }
                }
            } else {
                MaskRegion& r = out[static_cast<size_t>(entry)];
                r.xMin = std::min(r.xMin, runStart);
                r.xMax = std::max(r.xMax, x);
                r.yMax = y;  // rows come bottom to top
            }
            ++x;
        }
    }
}

}  // namespace CoreMechanic::Paintings
