#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/math/Color.h"
#include "engine/platform/Application.h"
#include "engine/render/RenderFixture.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "foundation/PaintingsConfig.h"
#include "game/paintings/AnimatedBrush.h"
#include "game/paintings/CanvasAnimation.h"
#include "game/paintings/CreateCanvasParameters.h"
#include "game/paintings/Painter.h"
#include "game/paintings/Painting.h"
#include "game/paintings/PaintingCanvas.h"
#include "game/paintings/PaintingError.h"

namespace PaintingsTesting {

using namespace CoreMechanic::Paintings;
using Engine::Color;

// The three regions of the test mask, and the lines (alpha 0) around them.
inline const Color Red(1.0f, 0.0f, 0.0f, 1.0f);
inline const Color Green(0.0f, 1.0f, 0.0f, 1.0f);
inline const Color Blue(0.0f, 0.0f, 1.0f, 1.0f);
inline const Color Yellow(1.0f, 0.9f, 0.1f, 1.0f);  // a dude's colour
inline const Color Purple(0.5f, 0.2f, 0.7f, 1.0f);

// Pixel boxes [x0, x1) x [y0, y1) of the regions, for a 64 x 64 mask.
struct Box {
    int x0, y0, x1, y1;
    // The upper edges are excluded, so RedBox holds columns 4 to 27 and its pixel count is simply
    // 24 * 56 = 1344.
    bool Contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};
// The boxes keep 4 pixels from the mask's edge and 8 from each other (28 to 36), so paint that
// spills over a region's border lands on transparent pixels and shows up in the counts.
inline constexpr Box RedBox{4, 4, 28, 60};
inline constexpr Box GreenBox{36, 36, 60, 60};
inline constexpr Box BlueBox{36, 4, 60, 28};

// A width x height mask with the three regions scaled from the 64 x 64 layout.
inline std::unique_ptr<Engine::Texture2D> MakeMask(int width, int height, bool readable = true) {
    auto mask = std::make_unique<Engine::Texture2D>(width, height, Engine::TextureFormat::RGBA8, readable);
    std::vector<Color> pixels(static_cast<size_t>(width) * height, Color::Clear());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Integer scaling back to the 64 x 64 layout. In a mask 40 wide, x = 2 gives 128 / 40
            // = 3, still outside RedBox, and x = 3 gives 192 / 40 = 4, its first column.
            const int u = x * 64 / width;
            const int v = y * 64 / height;
            Color& p = pixels[static_cast<size_t>(y) * width + x];
            // The boxes do not overlap, so the order of the tests does not matter; a pixel in none
            // of them keeps the transparent colour it was filled with.
            p = RedBox.Contains(u, v)     ? Red
                : GreenBox.Contains(u, v) ? Green
                : BlueBox.Contains(u, v)  ? Blue
                                          : p;
        }
    }
    mask->SetPixels(pixels);
    return mask;
}

inline std::unique_ptr<Painting> MakePainting(int width = 64, int height = 64, bool readable = true) {
    // Each blob's centre is the middle of its box in mask fractions: for red, (4 + 28) / 2 / 64 =
    // 0.25 and (4 + 60) / 2 / 64 = 0.5. The null is the effect picture, so this painting has none.
    return std::make_unique<Painting>(
        MakeMask(width, height, readable), std::make_unique<Engine::Texture2D>(1, 1), nullptr,
        std::vector<Color>{Red, Green, Blue},
        std::vector<Blob>{Blob(Red, {0.25f, 0.5f}, 0.3f, 10.0f), Blob(Green, {0.75f, 0.75f}, 0.1f, 10.0f),
                          Blob(Blue, {0.75f, 0.25f}, 0.1f, 10.0f)},
        BehaviourOverrides::Default, std::vector<Modifier>{}, 7);
}

// The three-region painting with its pictures on demand, brought in two steps (mask, then outline).
// `loads` counts the loads started; a non-empty `fault` fails every load with it, as a broken file would.
inline std::unique_ptr<Painting> OnDemandPainting(int32_t hash, std::shared_ptr<int> loads = std::make_shared<int>(),
                                                  std::string fault = {}) {
    PictureSource source = [loads, fault] {
        ++*loads;
        return PictureSteps([fault](PaintingPictures& pictures) {
            if (!fault.empty()) {
                throw PaintingError(fault);
            }
            if (!pictures.mask) {
                pictures.mask = MakeMask(64, 64);
                return false;
            }
            pictures.outline = std::make_unique<Engine::Texture2D>(1, 1);
            return true;
        });
    };
    return std::make_unique<Painting>(
        std::move(source), std::vector<Color>{Red, Green, Blue},
        std::vector<Blob>{Blob(Red, {0.25f, 0.5f}, 0.3f, 10.0f), Blob(Green, {0.75f, 0.75f}, 0.1f, 10.0f),
                          Blob(Blue, {0.75f, 0.25f}, 0.1f, 10.0f)},
        BehaviourOverrides::Default, std::vector<Modifier>{}, hash);
}

inline Configs::PaintingsConfig Config(const std::string& noiseTexture = "Textures/noise") {
    return Configs::PaintingsConfig::Parse(
        R"({"paintings": ["fixture"], "paintTime": 0.6, "canvas": "PaintingCanvas", "noiseTexture": ")" +
            noiseTexture + R"(", "creatives": []})",
        "PaintingsConfig.json");
}

// The tolerance is below one 8-bit colour step (1/255, about 0.004), so colours a single step
// apart count as different. Alpha is compared too.
inline bool Near(const Color& a, const Color& b) {
    constexpr float e = 1e-3f;
    return std::abs(a.r - b.r) < e && std::abs(a.g - b.g) < e && std::abs(a.b - b.b) < e &&
           std::abs(a.a - b.a) < e;
}

// A painter on the shipped shaders with the noise texture, a 64 x 64 painting and a canvas for it, and a
// clock that starts at 0. Frames are 1/16 s, exact in binary, so progress values are exact.
class PainterTest : public RenderTest {
protected:
    static constexpr double Frame = 0.0625;

    void SetUp() override {
        RenderTest::SetUp();
        Engine::Time::Reset();
        Engine::Application::SetAssetsPath(PD_ASSETS_DIR);
        // A test may switch bounded passes off, and the switch outlives the fixture object, hence
        // the reset both here and in TearDown.
        Brushes::AnimatedBrush::SetBoundedPasses(true);
        painter = std::make_unique<Painter>(Shaders());
        painter->Construct(Config());
        painting = MakePainting();
        canvas = painter->CreateCanvas(CreateCanvasParameters(*painting));
    }
    void TearDown() override {
        Brushes::AnimatedBrush::SetBoundedPasses(true);
        RenderTest::TearDown();
    }

    static PainterShaders Shaders() {
        using Engine::Shader;
        return {Shader::Find("Painting/Color"), Shader::Find("Painting/Clear"),
                Shader::Find("Painting/Animated"), Shader::Find("Painting/AnimatedAll"),
                Shader::Find("Painting/Highlight")};
    }

    // Moves only the clock; an animation notices the new time at its next MoveNext.
    static void NextFrame() { Engine::Time::BeginFrame(Frame); }

    static std::vector<Color> Pixels(const PaintingCanvas& c) { return c.ColorTexture().ReadPixels(); }

    // How many pixels of the canvas satisfy `test(x, y, colour)`.
    static int Count(const PaintingCanvas& c, const std::function<bool(int, int, const Color&)>& test) {
        // One readback serves the whole count. Pixels come row by row, so at width 64 index 130 is
        // x = 2, y = 2.
        const std::vector<Color> px = Pixels(c);
        const int w = c.ColorTexture().width();
        int n = 0;
        for (size_t i = 0; i < px.size(); ++i) {
            n += test(static_cast<int>(i) % w, static_cast<int>(i) / w, px[i]) ? 1 : 0;
        }
        return n;
    }
    static int CountColor(const PaintingCanvas& c, const Color& color) {
        return Count(c, [&](int, int, const Color& p) { return Near(p, color); });
    }
    // Pixels that break "inside `box`: `inside`; elsewhere: transparent".
    static int Wrong(const PaintingCanvas& c, const Box& box, const Color& inside) {
        // Counts missing paint inside the box and spilled paint outside it alike, so 0 means an
        // exact fill. The box is in canvas pixels, which fits the 64 x 64 canvas.
        return Count(c, [&](int x, int y, const Color& p) {
            return !Near(p, box.Contains(x, y) ? inside : Color::Clear());
        });
    }

    std::unique_ptr<Painter> painter;
    std::unique_ptr<Painting> painting;
    std::unique_ptr<PaintingCanvas> canvas;
};

}  // namespace PaintingsTesting
