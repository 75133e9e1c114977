#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include "PainterFixture.h"
#include "engine/render/Graphics.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Material.h"
#include "game/paintings/PaintingLoader.h"

// Bounded paint passes against full-canvas ones: the rectangles hold every pixel the shaders paint and no
// region of a neighbouring mask colour, and the canvases come out the same at every step.
namespace PaintingsTesting {
namespace {

namespace fs = std::filesystem;
using Engine::Graphics;

// Steps an animation on the bounded canvas and its twin on the full one in lockstep, at 30 frames a second
// (every other step of a 60 Hz game, to keep the run short), and marks in `diff` (red channel, min blending)
// the first (animation, step) code at which each pixel of the two canvases differed.
class LockstepRun {
public:
    static constexpr float NoDifference = 1e9f;
    static constexpr int StepsPerCode = 10000;
    static constexpr int Block = 4;  // as Test/CanvasDiff compares

    LockstepRun(PaintingCanvas& bounded, PaintingCanvas& full)
        : _bounded(bounded),
          _full(full),
          _diff((bounded.ColorTexture().width() + Block - 1) / Block,
                (bounded.ColorTexture().height() + Block - 1) / Block, 0, Engine::TextureFormat::RGBA32F),
          _material(Engine::Shader::Find("Test/CanvasDiff")) {
        _material.SetTexture("_Bounded", &bounded.ColorTexture());
        _material.SetTexture("_Full", &full.ColorTexture());
        Graphics::SetRenderTarget(&_diff);
        Graphics::Clear(Color(NoDifference, NoDifference, NoDifference, NoDifference));
    }

    // `start` makes the same animation on a canvas; `what` names it in failures. Returns the steps taken.
    int Play(const std::string& what, const std::function<CanvasAnimation&(PaintingCanvas&)>& start) {
        const int index = static_cast<int>(_names.size());
        _names.push_back(what);
        CanvasAnimation& bounded = start(_bounded);
        CanvasAnimation& full = start(_full);
        int step = 0;
        for (bool running = true; running && step < StepsPerCode - 1;) {
            ++step;
            Brushes::AnimatedBrush::SetBoundedPasses(true);
            running = bounded.MoveNext();
            Brushes::AnimatedBrush::SetBoundedPasses(false);
            EXPECT_EQ(full.MoveNext(), running) << what << ", step " << step;
            Brushes::AnimatedBrush::SetBoundedPasses(true);
            _material.SetFloat("_Code", static_cast<float>(index * StepsPerCode + step));
            Graphics::Blit(nullptr, &_diff, &_material);
            Engine::Time::BeginFrame(1.0 / 30.0);
        }
        EXPECT_TRUE(bounded.IsFinished()) << what << " did not end";
        return step;
    }

    // Empty when no pixel ever differed; else how many blocks did, and where and when the first did.
    std::string Differences() const {
        const std::vector<Color> codes = _diff.ReadPixels();
        const int width = _diff.width();
        size_t count = 0;
        size_t first = 0;
        for (size_t i = 0; i < codes.size(); ++i) {
            if (codes[i].r < NoDifference) {
                first = count == 0 || codes[i].r < codes[first].r ? i : first;
                ++count;
            }
        }
        if (count == 0) {
            return {};
        }
        const int code = static_cast<int>(codes[first].r);
        return std::to_string(count) + " blocks of 4 x 4 pixels differed; the first at (" +
               std::to_string(static_cast<int>(first) % width * Block) + ", " +
               std::to_string(static_cast<int>(first) / width * Block) + "), step " +
               std::to_string(code % StepsPerCode) + " of " +
               _names[static_cast<size_t>(code / StepsPerCode)];
    }

private:
    PaintingCanvas& _bounded;
    PaintingCanvas& _full;
    Engine::RenderTexture _diff;
    Engine::Material _material;
    std::vector<std::string> _names;
};

// A 64 x 64 mask of three flat regions: two whose colours are one importer step (3/255) apart, side by
// side, and a third of a distant colour.
const Color Near0(153.0f / 255.0f, 102.0f / 255.0f, 51.0f / 255.0f, 1.0f);
const Color Near1(156.0f / 255.0f, 102.0f / 255.0f, 51.0f / 255.0f, 1.0f);
constexpr Box Near0Box{4, 8, 30, 40};
constexpr Box Near1Box{30, 12, 60, 56};
constexpr Box FarBox{6, 44, 26, 62};

std::unique_ptr<Painting> NeighbourPainting() {
    std::unique_ptr<Painting> painting = MakePainting();
    std::vector<Color> pixels(64 * 64, Color::Clear());
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            Color& p = pixels[static_cast<size_t>(y) * 64 + x];
            p = Near0Box.Contains(x, y)   ? Near0
                : Near1Box.Contains(x, y) ? Near1
                : FarBox.Contains(x, y)   ? Blue
                                          : p;
        }
    }
    painting->MaskTexture().SetPixels(pixels);
    return painting;
}

std::string Describe(const Engine::Rect& r) {
    if (r.width <= 0.0f || r.height <= 0.0f) {
        return "empty";
    }
    std::ostringstream os;
    os << "x " << r.xMin() << ".." << r.xMax() << ", y " << r.yMin() << ".." << r.yMax();
    return os.str();
}

struct NeighbourCase {
    const char* what;
    Color blobColor;
    std::vector<Box> painted;  // the regions the shader paints for that colour
};

void PrintTo(const NeighbourCase& c, std::ostream* os) {
    *os << c.what;
}

class NeighbourBoundsTest : public PainterTest, public ::testing::WithParamInterface<NeighbourCase> {};

TEST_P(NeighbourBoundsTest, TheRectangleIsThatOfTheRegionsTheShaderPaints) {
    const NeighbourCase& c = GetParam();
    const std::unique_ptr<Painting> mask = NeighbourPainting();
    auto full = painter->CreateCanvas(CreateCanvasParameters(*mask));
    canvas->SetPainting(*mask);

    const std::optional<Engine::Rect> bounds = canvas->RegionBounds(mask->MaskTexture(), c.blobColor);
    ASSERT_TRUE(bounds.has_value());
    std::string expected = "empty";
    if (!c.painted.empty()) {
        Box box = c.painted.front();
        for (const Box& b : c.painted) {
            box = {std::min(box.x0, b.x0), std::min(box.y0, b.y0), std::max(box.x1, b.x1),
                   std::max(box.y1, b.y1)};
        }
        expected = Describe(Engine::Rect::MinMax(box.x0, box.y0, box.x1, box.y1));
    }
    EXPECT_EQ(Describe(*bounds), expected);

    LockstepRun run(*canvas, *full);
    run.Play(c.what, [&](PaintingCanvas& target) -> CanvasAnimation& {
        return painter->PaintBlob(target, c.blobColor, Purple, {0.4f, 0.4f}, 0.25f);
    });
    EXPECT_EQ(run.Differences(), "");
    const int wrong = Count(*full, [&](int x, int y, const Color& p) {
        const bool inside = std::ranges::any_of(c.painted, [&](const Box& b) { return b.Contains(x, y); });
        return !Near(p, inside ? Purple : Color::Clear());
    });
    EXPECT_EQ(wrong, 0) << "the full-canvas pass paints just those regions";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NeighbourBoundsTest,
    ::testing::Values(NeighbourCase{"a region next to one a step away", Near0, {Near0Box}},
                      NeighbourCase{"the other of the two", Near1, {Near1Box}},
                      NeighbourCase{"a tapped blend of the two matches both",
                                    Color(154.5f / 255.0f, 0.4f, 0.2f, 1.0f),
                                    {Near0Box, Near1Box}},
                      NeighbourCase{"just inside the tolerance",
                                    Color(Near0.r, Near0.g - 0.0098f, Near0.b, 1.0f),
                                    {Near0Box}},
                      NeighbourCase{"just outside it", Color(Near0.r - 0.0102f, Near0.g, Near0.b, 1.0f), {}},
                      NeighbourCase{"a distant colour", Blue, {FarBox}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Masks for the covers: a ring round a hole of whole cover tiles, too large to be worth drawing over, and a
// staircase of blocks too far apart to be worth merging, more of them than MaxCoverRects.
constexpr int RingSize = 512;
constexpr Box RingOuter{32, 32, 480, 480};
constexpr Box RingHole{128, 128, 384, 384};
constexpr int StairsSize = 1024;
constexpr int Stair = 64;
constexpr float Everywhere = std::numeric_limits<float>::infinity();

// The ring layout on a size x size mask (scaled from RingSize), or the staircase.
std::unique_ptr<Painting> CoverPainting(bool stairs, int size) {
    std::unique_ptr<Painting> painting = MakePainting(size, size);
    std::vector<Color> pixels(static_cast<size_t>(size) * size, Color::Clear());
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Color& p = pixels[static_cast<size_t>(y) * size + x];
            if (stairs) {
                p = x / Stair == y / Stair ? Blue : p;
                continue;
            }
            const int u = x * RingSize / size;
            const int v = y * RingSize / size;
            p = RingHole.Contains(u, v) ? Green : RingOuter.Contains(u, v) ? Red : p;
        }
    }
    painting->MaskTexture().SetPixels(pixels);
    return painting;
}

int64_t HoleArea() {
    return int64_t{RingHole.x1 - RingHole.x0} * (RingHole.y1 - RingHole.y0);
}

int64_t Area(const Engine::Rect& r) {
    return static_cast<int64_t>(r.width) * static_cast<int64_t>(r.height);
}

struct CoverCase {
    const char* what;
    bool stairs;
    int maskSize;                // the canvas is made for a mask of the full size
    std::optional<Color> color;  // none: the wash, which ignores the mask
    glm::vec2 center;            // canvas pixels
    float radius;
};

void PrintTo(const CoverCase& c, std::ostream* os) {
    *os << c.what;
}

class PassCoverTest : public PainterTest, public ::testing::WithParamInterface<CoverCase> {};

// Every pixel the pass can draw (its texel picked, its centre within the disc) lies in a rectangle of the
// cover; the rectangles are whole pixels on the canvas, and no more than a step may draw.
TEST_P(PassCoverTest, HoldsEveryPixelThePassCanDraw) {
    const CoverCase& c = GetParam();
    const int size = c.stairs ? StairsSize : RingSize;
    const std::unique_ptr<Painting> own = CoverPainting(c.stairs, size);
    const std::unique_ptr<Painting> asked = CoverPainting(c.stairs, c.maskSize);
    auto target = painter->CreateCanvas(CreateCanvasParameters(*own));
    target->SetPainting(*asked);
    const Engine::Texture2D& mask = asked->MaskTexture();

    std::array<Engine::Rect, PaintingCanvas::MaxCoverRects> rects;
    const size_t count = target->PassCover(c.color ? &mask : nullptr, c.color.value_or(Color::Clear()),
                                           c.center, c.radius, rects);
    ASSERT_LE(count, rects.size());
    for (size_t i = 0; i < count; ++i) {
        const Engine::Rect& r = rects[i];
        EXPECT_TRUE(r.width > 0.0f && r.height > 0.0f && r.x >= 0.0f && r.y >= 0.0f && r.xMax() <= size &&
                    r.yMax() <= size && r.x == std::floor(r.x) && r.y == std::floor(r.y) &&
                    r.width == std::floor(r.width) && r.height == std::floor(r.height))
            << "rectangle " << i << ": " << Describe(r);
    }
    int missed = 0;
    int drawable = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const glm::vec2 centre(x + 0.5f, y + 0.5f);
            if (glm::length(centre - c.center) > c.radius) {
                continue;
            }
            if (c.color) {
                const int u = static_cast<int>((x + 0.5) * c.maskSize / size);
                const int v = static_cast<int>((y + 0.5) * c.maskSize / size);
                const Color t = mask.GetPixel(u, v);
                const float d = glm::length(glm::vec4(t.r, t.g, t.b, t.a) -
                                            glm::vec4(c.color->r, c.color->g, c.color->b, c.color->a));
                if (d >= 0.01f) {
                    continue;
                }
            }
            ++drawable;
            const bool covered =
                std::any_of(rects.begin(), rects.begin() + static_cast<std::ptrdiff_t>(count),
                            [&](const Engine::Rect& r) { return r.Contains(centre); });
            missed += covered ? 0 : 1;
        }
    }
    EXPECT_EQ(missed, 0) << "of " << drawable << " pixels the pass can draw";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PassCoverTest,
    ::testing::Values(
        CoverCase{"the ring, whole", false, RingSize, Red, {256.0f, 256.0f}, Everywhere},
        CoverCase{"the ring from off centre", false, RingSize, Red, {80.0f, 400.0f}, 280.0f},
        CoverCase{"the ring, a disc within its hole", false, RingSize, Red, {256.0f, 256.0f}, 80.0f},
        CoverCase{"the ring's hole", false, RingSize, Green, {200.0f, 160.0f}, 133.3f},
        CoverCase{"a ring mask half the canvas's size", false, RingSize / 2, Red, {280.0f, 240.0f}, 240.0f},
        CoverCase{
            "a ring mask larger than the canvas", false, RingSize * 2, Red, {256.0f, 256.0f}, Everywhere},
        CoverCase{"the staircase, whole", true, StairsSize, Blue, {512.0f, 512.0f}, Everywhere},
        CoverCase{"the staircase from a corner", true, StairsSize, Blue, {0.0f, 0.0f}, 800.0f},
        CoverCase{"a disc off the canvas", true, StairsSize, Blue, {-120.0f, 1200.0f}, 480.0f},
        CoverCase{
            "the wash, a disc inside the canvas", true, StairsSize, std::nullopt, {400.0f, 560.0f}, 242.5f},
        CoverCase{
            "the wash past the canvas's edges", false, RingSize, std::nullopt, {40.0f, 256.0f}, 360.0f}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The cover leaves out what the region cannot show: the ring's hole, and for the wash the corners of its
// disc's square.
TEST_F(PainterTest, PassCoverLeavesOutWhereNothingCanBeDrawn) {
    const std::unique_ptr<Painting> ring = CoverPainting(false, RingSize);
    auto target = painter->CreateCanvas(CreateCanvasParameters(*ring));
    std::array<Engine::Rect, PaintingCanvas::MaxCoverRects> rects;
    auto total = [&](size_t count) {
        int64_t area = 0;
        for (size_t i = 0; i < count; ++i) {
            area += Area(rects[i]);
        }
        return area;
    };
    size_t count = target->PassCover(&ring->MaskTexture(), Red, {256.0f, 256.0f}, Everywhere, rects);
    const int64_t ringArea = int64_t{RingOuter.x1 - RingOuter.x0} * (RingOuter.y1 - RingOuter.y0) -
                             int64_t{RingHole.x1 - RingHole.x0} * (RingHole.y1 - RingHole.y0);
    EXPECT_LE(total(count), ringArea + HoleArea() / 4) << "most of the hole is left out";
    const glm::vec2 middle(RingSize / 2 + 0.5f, RingSize / 2 + 0.5f);
    EXPECT_TRUE(std::none_of(rects.begin(), rects.begin() + static_cast<std::ptrdiff_t>(count),
                             [&](const Engine::Rect& rect) { return rect.Contains(middle); }));
    EXPECT_EQ(target->PassCover(&ring->MaskTexture(), Red, {256.0f, 256.0f}, 80.0f, rects), 0u)
        << "a disc within the hole";

    const float r = 160.0f;
    count = target->PassCover(nullptr, Color::Clear(), {256.0f, 256.0f}, r, rects);
    EXPECT_LT(total(count), static_cast<int64_t>(0.95f * (2.0f * r) * (2.0f * r))) << "the wash's disc";
}

// A step's cover is drawn with as many blits as it has rectangles, never more than MaxCoverRects; the ring
// painted to its end leaves most of its hole out at the last step; and the canvases match those of
// full-canvas passes at every step.
TEST_F(PainterTest, PaintStepsDrawTheirCoverInFewBlits) {
    const std::unique_ptr<Painting> stairs = CoverPainting(true, StairsSize);
    auto bounded = painter->CreateCanvas(CreateCanvasParameters(*stairs));
    CanvasAnimation& paint = painter->PaintBlob(*bounded, Blue, Purple, {0.1f, 0.1f}, 0.5f);
    int most = 0;
    for (bool running = true; running;) {
        const int before = Graphics::stats().blits;
        running = paint.MoveNext();
        most = std::max(most, Graphics::stats().blits - before);
        NextFrame();
    }
    EXPECT_GT(most, 1) << "the staircase needs more than one rectangle";
    EXPECT_LE(most, static_cast<int>(PaintingCanvas::MaxCoverRects));

    const std::unique_ptr<Painting> ring = CoverPainting(false, RingSize);
    auto ringCanvas = painter->CreateCanvas(CreateCanvasParameters(*ring));
    CanvasAnimation& ringPaint = painter->PaintBlob(*ringCanvas, Red, Purple, {0.5f, 0.5f}, 0.5f);
    ringPaint.MoveNext();
    Brushes::AnimatedBrush::ResetShadedPixels();
    painter->FinishAnimation(ringPaint);
    const int64_t ringArea = int64_t{RingOuter.x1 - RingOuter.x0} * (RingOuter.y1 - RingOuter.y0) -
                             int64_t{RingHole.x1 - RingHole.x0} * (RingHole.y1 - RingHole.y0);
    EXPECT_LE(static_cast<int64_t>(Brushes::AnimatedBrush::ShadedPixels()), ringArea + HoleArea() / 4);

    for (const bool isStairs : {true, false}) {
        const std::unique_ptr<Painting> p = CoverPainting(isStairs, isStairs ? StairsSize : RingSize);
        auto b = painter->CreateCanvas(CreateCanvasParameters(*p));
        auto f = painter->CreateCanvas(CreateCanvasParameters(*p));
        LockstepRun run(*b, *f);
        run.Play(isStairs ? "the staircase" : "the ring", [&](PaintingCanvas& c) -> CanvasAnimation& {
            return painter->PaintBlob(c, isStairs ? Blue : Red, Purple, {0.3f, 0.6f}, 0.5f);
        });
        run.Play("the wash", [&](PaintingCanvas& c) -> CanvasAnimation& {
            return painter->ClearAllBlobs(c, {0.7f, 0.2f}, 0.5f);
        });
        EXPECT_EQ(run.Differences(), "");
    }
}

// Every shipped painting, every step of the paints a level makes: each blob in a palette colour, a bomb
// washing one white again, and the white wash of a completed and of a restarted level.
std::vector<std::string> ShippedPaintings() {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(PD_ASSETS_DIR) / "paintings")) {
        if (entry.is_directory()) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::ranges::sort(names);
    return names;
}

class ShippedPaintingBoundsTest : public PainterTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ShippedPaintingBoundsTest, BoundedPassesGiveTheFullPassesPixelsAtEveryStep) {
    ASSERT_TRUE(Engine::GraphicsDevice::SupportsFormat(
        Engine::TextureFormat::RGBA32F,
        Engine::FormatUsage::Render | Engine::FormatUsage::Blend | Engine::FormatUsage::ReadBack));
    const fs::path assets(PD_ASSETS_DIR);
    const float paintTime =
        Configs::PaintingsConfig::Load(assets / "configs" / Configs::PaintingsConfig::FileName).PaintTime();
    const std::unique_ptr<Painting> shipped = PaintingLoader(assets / "paintings").Load(GetParam());
    auto bounded = painter->CreateCanvas(CreateCanvasParameters(*shipped));
    auto full = painter->CreateCanvas(CreateCanvasParameters(*shipped));
    LockstepRun run(*bounded, *full);

    const std::vector<Blob>& blobs = shipped->Blobs();
    const std::vector<Color>& palette = shipped->ActivePalette();
    int steps = 0;
    auto paint = [&](const std::string& what, size_t blob, const Color& target) {
        steps += run.Play(what, [&](PaintingCanvas& c) -> CanvasAnimation& {
            return painter->PaintBlob(c, blobs[blob].MaskColor(), target, blobs[blob].CenterPosition(),
                                      paintTime);
        });
    };
    for (size_t i = 0; i < blobs.size(); ++i) {
        paint("blob " + std::to_string(i), i, palette.empty() ? Purple : palette[i % palette.size()]);
    }
    // A bomb washes a painted blob white: the same bounds as its paint, whatever the colour.
    paint("the bomb on blob 0", 0, Color::White());
    EXPECT_EQ(Pixels(*bounded), Pixels(*full)) << "after the paints";
    for (const float time : {2.0f * paintTime, paintTime}) {
        steps += run.Play("the wash over " + std::to_string(time) + " s",
                          [&](PaintingCanvas& c) -> CanvasAnimation& {
                              return painter->ClearAllBlobs(c, {0.5f, 0.5f}, time);
                          });
    }
    EXPECT_EQ(run.Differences(), "") << "over " << steps << " steps";
    EXPECT_EQ(CountColor(*full, Color::White()),
              full->ColorTexture().width() * full->ColorTexture().height());
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedPaintingBoundsTest, ::testing::ValuesIn(ShippedPaintings()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace PaintingsTesting
