#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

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
