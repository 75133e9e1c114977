// Edges come out smoothed by the anti-aliasing pass: a slanted edge drawn by the pipeline has colours
// between its two sides, wherever the camera's picture goes (its texture, the pipeline's output target as
// for the store screenshots, the screen as for --screenshot), and nothing away from an edge changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "engine/render/Graphics.h"
#include "engine/render/PipelineFixture.h"
#include "engine/render/Shader.h"
#include "game/rendering/AntiAliasingFeature.h"

using namespace Engine;
using Outlines::AntiAliasingFeature;

namespace {

enum class Output { CameraTexture, OutputTarget, Screen };

class AntiAliasingTest : public PipelineTest {
protected:
    static constexpr Color Fill{1.0f, 1.0f, 1.0f, 1.0f};
    Mesh quad = MeshFactory::Quad(2.0f, 2.0f);
    Material flat{Shader::Find("Test/UnlitColor")};
    AntiAliasingFeature* smoothing = nullptr;

    void SetUp() override {
        PipelineTest::SetUp();
        flat.SetColor(Fill);
        auto feature = std::make_unique<AntiAliasingFeature>();
        feature->AdoptMaterial(std::make_unique<Material>(Shader::Find("AntiAliasing")));
        smoothing = &static_cast<AntiAliasingFeature&>(pipeline.AddFeature(std::move(feature)));
        // A square turned 20 degrees about the view axis, so every edge is slanted.
        AddRenderer("quad", quad, flat).transform().SetEulerAngles({0.0f, 0.0f, 20.0f});
    }
    void TearDown() override {
        pipeline.SetOutputTarget(nullptr);
        Camera::OverrideScreenSize(std::nullopt);
        PipelineTest::TearDown();
    }

    struct Picture {
        std::vector<Color32> px;
        int width = 0;
        int height = 0;
    };

    Picture Draw(Output output, bool smoothed) {
        smoothing->SetActive(smoothed);
        pipeline.Prepare(world.scene);
        if (output == Output::CameraTexture) {
            world.Step();
            return {target.ReadPixels32(), Size, Size};
        }
        camera->SetTargetTexture(nullptr, {0, 0});
        if (output == Output::OutputTarget) {
            Camera::OverrideScreenSize(glm::ivec2(Size, Size));
            RenderTexture picture(Size, Size);
            pipeline.SetOutputTarget(&picture);
            world.Step();
            pipeline.SetOutputTarget(nullptr);
            return {picture.ReadPixels32(), Size, Size};
        }
        // The camera draws at the size of the context's default framebuffer, as the game's does.
        const glm::ivec2 size = Graphics::TargetSize(nullptr);
        Camera::OverrideScreenSize(size);
        world.Step();
        return {Graphics::ReadPixels32(nullptr, Rect(0, 0, static_cast<float>(size.x), static_cast<float>(size.y))),
                size.x, size.y};
    }

    // Pixels that are neither side's colour and lie between the two in every channel.
    static int CountBlended(const std::vector<Color32>& px) {
        const Color32 bg = Background32();
        const Color32 fill = Color32::FromColor(Fill);
        auto between = [](uint8_t v, uint8_t a, uint8_t b) { return v >= std::min(a, b) && v <= std::max(a, b); };
        return static_cast<int>(std::count_if(px.begin(), px.end(), [&](const Color32& c) {
            return c != bg && c != fill && between(c.r, bg.r, fill.r) && between(c.g, bg.g, fill.g) &&
                   between(c.b, bg.b, fill.b);
        }));
    }
    static int CountDistinct(const std::vector<Color32>& px) {
        std::set<std::tuple<int, int, int, int>> colours;
        for (const Color32& c : px) {
            colours.insert({c.r, c.g, c.b, c.a});
        }
        return static_cast<int>(colours.size());
    }
};

TEST_F(AntiAliasingTest, ASlantedEdgeIsBlendedWithThePassAndTwoColouredWithout) {
    const struct {
        Output output;
        const char* what;
    } cases[] = {
        {Output::CameraTexture, "the camera's texture"},
        {Output::OutputTarget, "the pipeline's output target (store screenshots)"},
        {Output::Screen, "the headless screen (--screenshot)"},
    };
    for (const auto& c : cases) {
        const Picture plain = Draw(c.output, false);
        const Picture smooth = Draw(c.output, true);
        ASSERT_EQ(plain.px.size(), smooth.px.size()) << c.what;
        ASSERT_GT(CountNotBackground(plain.px), plain.width * plain.height / 8) << c.what << ": the quad is in view";
        EXPECT_EQ(CountBlended(plain.px), 0) << c.what;
        EXPECT_EQ(CountDistinct(plain.px), 2) << c.what;
        // Each of the four slanted sides crosses every row or column it spans: most of those pixels blend.
        EXPECT_GE(CountBlended(smooth.px), plain.height) << c.what << ": " << CountDistinct(smooth.px) << " colours";

        // Away from the edge (the pixel and its eight neighbours alike) the picture is exactly as drawn.
        int flat = 0;
        for (int y = 1; y + 1 < plain.height; ++y) {
            for (int x = 1; x + 1 < plain.width; ++x) {
                const Color32 here = At(plain.px, x, y, plain.width);
                bool uniform = true;
                for (int dy = -1; dy <= 1 && uniform; ++dy) {
                    for (int dx = -1; dx <= 1 && uniform; ++dx) {
                        uniform = At(plain.px, x + dx, y + dy, plain.width) == here;
                    }
                }
                if (uniform) {
                    ++flat;
                    ASSERT_EQ(At(smooth.px, x, y, plain.width), here)
                        << c.what << ": flat pixel " << x << "," << y << " changed";
                }
            }
        }
        EXPECT_GT(flat, plain.width * plain.height / 2) << c.what;
    }
}

TEST_F(AntiAliasingTest, AFeatureWithoutMaterialLeavesThePlainCopy) {
    smoothing->settings.material = nullptr;
    const Picture picture = Draw(Output::CameraTexture, true);
    EXPECT_EQ(CountBlended(picture.px), 0);
    EXPECT_EQ(CountDistinct(picture.px), 2);
}

}  // namespace
