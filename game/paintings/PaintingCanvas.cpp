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

// Whole canvas pixels [x0, x1) x [y0, y1).
struct PixelBox {
    int x0, y0, x1, y1;
    int64_t Area() const { return int64_t(x1 - x0) * (y1 - y0); }
};

// The canvas pixels (w x h) that can read mask texels xMin..xMax, yMin..yMax (inclusive) of a maskW x maskH
// mask. Canvas pixel x reads texel floor((x + 0.5) * maskW / w): texels xMin..xMax are read by pixels from
// xMin * s - 0.5 up to (xMax + 1) * s - 0.5, s = w / maskW; one pixel more on each side absorbs the shader's
// rounding. Clipped to the canvas.
PixelBox CanvasPixels(int xMin, int yMin, int xMax, int yMax, int maskW, int maskH, int w, int h) {
    if (w == maskW && h == maskH) {
        return {xMin, yMin, xMax + 1, yMax + 1};  // pixel (x, y) reads texel (x, y)
    }
    const double sx = static_cast<double>(w) / maskW;
    const double sy = static_cast<double>(h) / maskH;
    return {std::max(0, static_cast<int>(std::floor(xMin * sx)) - 1),
            std::max(0, static_cast<int>(std::floor(yMin * sy)) - 1),
            std::min(w, static_cast<int>(std::ceil((xMax + 1) * sx)) + 1),
            std::min(h, static_cast<int>(std::ceil((yMax + 1) * sy)) + 1)};
}

// `v` as a whole number within lo..hi (an infinite one at an end).
int ClampTo(double v, int lo, int hi) {
    return static_cast<int>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
}

}  // namespace

PaintingCanvas::PaintingCanvas(Paintings::Painting& painting, int width, int height)
    : _colorTexture(std::make_unique<Engine::RenderTexture>(width, height, 0, TextureFormat())),
      _painting(&painting) {
    _colorTexture->SetName("PaintingCanvas");
    // Room for the regions of a mask of up to MaxScannedRegions colours (a mask keeps a compact copy up to
    // that many), with a tile list each for the whole canvas: the masks of later levels are scanned into it.
    const size_t tilesWide = static_cast<size_t>((width + CoverTile - 1) / CoverTile);
    const size_t tilesHigh = static_cast<size_t>((height + CoverTile - 1) / CoverTile);
    const size_t tileWords = (tilesWide * tilesHigh + 63) / 64;
    for (ScannedMask& scanned : _scanned) {
        scanned.regions.reserve(MaxScannedRegions);
    }
    _spareTiles.reserve(2 * MaxScannedRegions);
    _spareTiles.resize(MaxScannedRegions);
    for (std::vector<uint64_t>& tiles : _spareTiles) {
        tiles.reserve(tileWords);
    }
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
    ScanMask(mask, slot->regions);
    AddTiles(mask, slot->regions);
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
    const PixelBox box = CanvasPixels(xMin, yMin, xMax, yMax, mask.width(), mask.height(),
                                      _colorTexture->width(), _colorTexture->height());
    return Engine::Rect::MinMax(static_cast<float>(box.x0), static_cast<float>(box.y0),
                                static_cast<float>(box.x1), static_cast<float>(box.y1));
}

void PaintingCanvas::AddTiles(const Engine::Texture2D& mask, std::vector<MaskRegion>& regions) const {
    const int w = _colorTexture->width();
    const int h = _colorTexture->height();
    for (MaskRegion& r : regions) {
        const PixelBox box = CanvasPixels(r.xMin, r.yMin, r.xMax, r.yMax, mask.width(), mask.height(), w, h);
        r.tileX = box.x0 / CoverTile;
        r.tileY = box.y0 / CoverTile;
        r.tilesWide = box.x1 > box.x0 ? (box.x1 - 1) / CoverTile - r.tileX + 1 : 0;
        r.tilesHigh = box.y1 > box.y0 ? (box.y1 - 1) / CoverTile - r.tileY + 1 : 0;
        // Room for the whole canvas's tiles, so that a list handed on to a larger region needs no more.
        r.tiles.reserve((static_cast<size_t>((w + CoverTile - 1) / CoverTile) *
                             static_cast<size_t>((h + CoverTile - 1) / CoverTile) +
                         63) /
                        64);
        r.tiles.assign((static_cast<size_t>(r.tilesWide) * static_cast<size_t>(r.tilesHigh) + 63) / 64, 0);
    }
    // The same runs as ScanMask: each marks the tiles of the canvas pixels that read it.
    MaskRegion* region = nullptr;
    for (int y = 0; y < mask.height(); ++y) {
        int x = 0;
        while (x < mask.width()) {
            const Engine::Color first = mask.GetPixel(x, y);
            const int runStart = x;
            while (x + 1 < mask.width() && mask.GetPixel(x + 1, y) == first) {
                ++x;
            }
            if (region == nullptr || Key(region->color) != Key(first)) {
                auto found = std::find_if(regions.begin(), regions.end(),
                                          [&](const MaskRegion& r) { return Key(r.color) == Key(first); });
                region = found != regions.end() ? &*found : nullptr;
            }
            const PixelBox box = CanvasPixels(runStart, y, x, y, mask.width(), mask.height(), w, h);
            for (int ty = box.y0 / CoverTile; region != nullptr && ty <= (box.y1 - 1) / CoverTile; ++ty) {
                for (int tx = box.x0 / CoverTile; tx <= (box.x1 - 1) / CoverTile; ++tx) {
                    const int i = (ty - region->tileY) * region->tilesWide + (tx - region->tileX);
                    region->tiles[static_cast<size_t>(i) / 64] |= uint64_t{1}
                                                                  << (static_cast<unsigned>(i) % 64);
                }
            }
            ++x;
        }
    }
}

size_t PaintingCanvas::PassCover(const Engine::Texture2D* mask, const Engine::Color& maskColor,
                                 glm::vec2 center, float radius, std::span<Engine::Rect, MaxCoverRects> out) {
    const int w = _colorTexture->width();
    const int h = _colorTexture->height();
    // The regions the colour matches (a tapped blend may match two), and the pixels they can show in.
    std::array<const MaskRegion*, 8> matched{};
    size_t matches = 0;
    bool everyTile = true;  // no tile to consult: the mask is unknown, or more regions match than kept
    PixelBox bounds{0, 0, w, h};
    if (mask != nullptr && Boundable(*mask)) {
        everyTile = false;
        bounds = {w, h, 0, 0};
        for (const MaskRegion& r : Regions(*mask)) {
            if (Distance(r.color, maskColor) >= MatchTolerance + MatchSlack) {
                continue;
            }
            if (matches < matched.size()) {
                matched[matches] = &r;
            } else {
                everyTile = true;
            }
            ++matches;
            const PixelBox box =
                CanvasPixels(r.xMin, r.yMin, r.xMax, r.yMax, mask->width(), mask->height(), w, h);
            bounds = {std::min(bounds.x0, box.x0), std::min(bounds.y0, box.y0), std::max(bounds.x1, box.x1),
                      std::max(bounds.y1, box.y1)};
        }
        if (matches == 0) {
            return 0;
        }
    }
    const double cx = center.x;
    const double cy = center.y;
    const double r = radius;
    // A pixel can be drawn only if its centre is within the disc: rows whose centres are.
    const int y0 = std::max(bounds.y0, ClampTo(std::floor(cy - r), 0, h));
    const int y1 = std::min(bounds.y1, ClampTo(std::ceil(cy + r), 0, h));
    if (y0 >= y1) {
        return 0;
    }
    // Bands of whole tile rows; taller ones on a canvas too tall for the band list.
    constexpr int MaxBands = 256;
    // A rectangle more is a draw call more: it is worth it only when it spares more pixels than these.
    constexpr int64_t DrawPixels = 64 * 64;
    const int tileRows = (h + CoverTile - 1) / CoverTile;
    const int bandRows = (tileRows + MaxBands - 1) / MaxBands * CoverTile;
    // Whether a matched region shows in tile column tx of the tile rows that pixel rows ya..yb - 1 cross.
    auto shows = [&](int tx, int ya, int yb) {
        for (size_t m = 0; m < matches; ++m) {
            const MaskRegion& region = *matched[m];
            if (tx < region.tileX || tx >= region.tileX + region.tilesWide) {
                continue;
            }
            const int tyA = std::max(region.tileY, ya / CoverTile);
            const int tyB = std::min(region.tileY + region.tilesHigh - 1, (yb - 1) / CoverTile);
            for (int ty = tyA; ty <= tyB; ++ty) {
                if (region.HasTile(tx, ty)) {
                    return true;
                }
            }
        }
        return false;
    };
    std::array<PixelBox, MaxBands> bands;
    // The cover within pixel columns xLo..xHi - 1 in at most `budget` boxes, into `bands`: one box a band,
    // spanning the tiles of the region its chord of the disc crosses, then neighbours merged while there
    // are too many, or while a merge adds at most DrawPixels (a draw call saved for little), each time the
    // pair whose merged box adds the fewest pixels. Returns the count and the pixels they cover.
    auto cover = [&](int xLo, int xHi, int budget) {
        int count = 0;
        for (int b = y0 / bandRows; b <= (y1 - 1) / bandRows; ++b) {
            PixelBox band{0, std::max(y0, b * bandRows), 0, std::min(y1, (b + 1) * bandRows)};
            // The chord over the band's pixel centres, at the centre row nearest the disc's centre.
            const double dy = std::max({0.0, band.y0 + 0.5 - cy, cy - (band.y1 - 0.5)});
            if (dy > r) {
                continue;
            }
            const double half = std::sqrt(r * r - dy * dy);
            band.x0 = std::max(xLo, ClampTo(std::floor(cx - half), 0, w));
            band.x1 = std::min(xHi, ClampTo(std::ceil(cx + half), 0, w));
            if (band.x0 >= band.x1) {
                continue;
            }
            if (!everyTile) {
                int first = band.x0 / CoverTile;
                int last = (band.x1 - 1) / CoverTile;
                while (first <= last && !shows(first, band.y0, band.y1)) {
                    ++first;
                }
                while (last > first && !shows(last, band.y0, band.y1)) {
                    --last;
                }
                if (first > last) {
                    continue;
                }
                band.x0 = std::max(band.x0, first * CoverTile);
                band.x1 = std::min(band.x1, (last + 1) * CoverTile);
            }
            bands[static_cast<size_t>(count++)] = band;
        }
        auto merged = [&](int i) {
            const PixelBox& a = bands[static_cast<size_t>(i)];
            const PixelBox& b = bands[static_cast<size_t>(i) + 1];
            return PixelBox{std::min(a.x0, b.x0), a.y0, std::max(a.x1, b.x1), b.y1};
        };
        while (count > 1) {
            int best = 0;
            int64_t bestCost = 0;
            for (int i = 0; i + 1 < count; ++i) {
                const int64_t cost = merged(i).Area() - bands[static_cast<size_t>(i)].Area() -
                                     bands[static_cast<size_t>(i) + 1].Area();
                if (i == 0 || cost < bestCost) {
                    best = i;
                    bestCost = cost;
                }
            }
            if (count <= budget && bestCost > DrawPixels) {
                break;
            }
            bands[static_cast<size_t>(best)] = merged(best);
            std::copy(bands.begin() + best + 2, bands.begin() + count, bands.begin() + best + 1);
            --count;
        }
        int64_t area = 0;
        for (int i = 0; i < count; ++i) {
            area += bands[static_cast<size_t>(i)].Area();
        }
        return std::make_pair(count, area);
    };

    // The boxes of one cover over every column; then, where a region leaves a hole in the middle of its
    // rows (a background round a figure), a vertical cut through it with half the boxes on each side may
    // cover fewer pixels, draw calls counted as DrawPixels each: a few cuts are tried.
    std::array<PixelBox, MaxCoverRects> best;
    auto [bestCount, bestArea] = cover(bounds.x0, bounds.x1, static_cast<int>(MaxCoverRects));
    std::copy(bands.begin(), bands.begin() + bestCount, best.begin());
    constexpr int Cuts = 7;
    const int xLo = std::max(bounds.x0, ClampTo(std::floor(cx - r), 0, w));
    const int xHi = std::min(bounds.x1, ClampTo(std::ceil(cx + r), 0, w));
    for (int c = 1; c <= Cuts && !everyTile && xHi - xLo > 2 * CoverTile; ++c) {
        const int cut = (xLo + (xHi - xLo) * c / (Cuts + 1)) / CoverTile * CoverTile;
        if (cut <= xLo || cut >= xHi) {
            continue;
        }
        std::array<PixelBox, MaxCoverRects> split;
        const auto [leftCount, leftArea] = cover(xLo, cut, static_cast<int>(MaxCoverRects / 2));
        if (leftArea + DrawPixels * leftCount >= bestArea + DrawPixels * bestCount) {
            continue;
        }
        std::copy(bands.begin(), bands.begin() + leftCount, split.begin());
        const auto [rightCount, rightArea] = cover(cut, xHi, static_cast<int>(MaxCoverRects / 2));
        if (leftArea + rightArea + DrawPixels * (leftCount + rightCount) <
            bestArea + DrawPixels * bestCount) {
            std::copy(bands.begin(), bands.begin() + rightCount, split.begin() + leftCount);
            best = split;
            bestCount = leftCount + rightCount;
            bestArea = leftArea + rightArea;
        }
    }
    for (int i = 0; i < bestCount; ++i) {
        const PixelBox& b = best[static_cast<size_t>(i)];
        out[static_cast<size_t>(i)] =
            Engine::Rect::MinMax(static_cast<float>(b.x0), static_cast<float>(b.y0), static_cast<float>(b.x1),
                                 static_cast<float>(b.y1));
    }
    return static_cast<size_t>(bestCount);
}

void PaintingCanvas::ScanMask(const Engine::Texture2D& mask, std::vector<MaskRegion>& out) {
    // The tile lists of what `out` held go aside for the regions found now.
    for (MaskRegion& region : out) {
        _spareTiles.push_back(std::move(region.tiles));
    }
    out.clear();
    // By exact value: what the shader compares is the texel itself. An open-addressed index from a
    // colour's bits to its entry in `out`, kept at most half full.
    std::vector<int32_t>& slots = _scanSlots;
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
                std::vector<uint64_t> tiles;
                if (!_spareTiles.empty()) {
                    tiles = std::move(_spareTiles.back());
                    _spareTiles.pop_back();
                }
                out.push_back(MaskRegion{first, runStart, y, x, y, 0, 0, 0, 0, std::move(tiles)});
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
