/*
 * Compares what the device claims about texture formats with what a draw or clear really does in
 * them. The first test picks the best canvas format and then renders, blends and samples with it,
 * the sampling step using the canvas that the blending left. Another pins claims that must hold on
 * a GLES 3 context, and the parameterised one writes and reads back a value in each listed format,
 * skipping those the device does not support.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "RenderFixture.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Material.h"

using namespace Engine;

namespace Engine {
// Test names and failure messages show the format's name.
void PrintTo(TextureFormat f, std::ostream* os) {
    *os << ToString(f);
}
}  // namespace Engine

namespace {

// A canvas must offer all four at once; a format that lacks one is passed over.
constexpr FormatUsage CanvasUsages =
    FormatUsage::Render | FormatUsage::ReadBack | FormatUsage::Sample | FormatUsage::Blend;

// The list the game walks for its canvas, best first.
constexpr TextureFormat CanvasFormats[] = {
    TextureFormat::RGBA32F,      TextureFormat::RGBA32UI, TextureFormat::RGBA32I, TextureFormat::RGBA16_SNorm,
    TextureFormat::RGBA16_UNorm, TextureFormat::RGBA16F,  TextureFormat::RGBA8,   TextureFormat::RGBA8_SRGB,
    TextureFormat::RGBA8UI,      TextureFormat::RGBA8I,
};

// The allowed error follows the storage step. One 16-bit step is at most 1/32767, about 3e-5, so
// 1e-4 covers it; half floats near 0.6 are about 5e-4 apart. The default, 0.6 of an 8-bit step,
// accepts rounding to nearest and rejects being a full step off. Integer formats land there too,
// where it amounts to an exact match.
float Tolerance(TextureFormat f) {
    switch (f) {
        case TextureFormat::RGBA32F:
            return 1e-6f;
        case TextureFormat::RGBA16F:
            return 1e-3f;
        case TextureFormat::RGBA16_UNorm:
        case TextureFormat::RGBA16_SNorm:
            return 1e-4f;
        default:
            return 0.6f / 255.0f;
    }
}

void ExpectNear(const Color& got, const Color& want, float tol, const char* what) {
    EXPECT_NEAR(got.r, want.r, tol) << what;
    EXPECT_NEAR(got.g, want.g, tol) << what;
    EXPECT_NEAR(got.b, want.b, tol) << what;
    EXPECT_NEAR(got.a, want.a, tol) << what;
}

class GraphicsDeviceTest : public RenderTest {};

TEST_F(GraphicsDeviceTest, CanvasFormatRendersReadsBackSamplesAndBlends) {
    TextureFormat picked = GraphicsDevice::FirstSupported(CanvasFormats, CanvasUsages);
    ASSERT_NE(picked, TextureFormat::None) << "no canvas format on " << GraphicsDevice::Describe();
    std::printf("canvas format on this context: %s\n", std::string(ToString(picked)).c_str());
    RecordProperty("canvas_format", std::string(ToString(picked)));
    // Formats ahead of the pick must each lack some usage, otherwise the search skipped a better
    // one.
    for (TextureFormat f : CanvasFormats) {
        if (f == picked) {
            break;
        }
        EXPECT_FALSE(GraphicsDevice::SupportsFormat(f, CanvasUsages)) << ToString(f) << " comes first";
    }

    // sRGB stores encoded values, so keep to colours that survive the round trip exactly.
    const Color c =
        IsSrgbFormat(picked) ? Color(0.0f, 1.0f, 0.0f, 0.5f) : Color(0.25f, 0.125f, 0.375f, 0.25f);
    RenderTexture canvas(16, 16, 0, picked);
    Material fill(Shader::Find("Hidden/Color"));
    fill.SetColor(c);
    Graphics::Blit(nullptr, &canvas, &fill);
    ExpectNear(canvas.ReadPixels(Rect(3, 5, 1, 1)).at(0), c, Tolerance(picked), "render + read back");

    // Blend: twice additive onto a cleared canvas gives the sum.
    Material add(Shader::Find("Hidden/ColorAdd"));
    add.SetColor(c);
    // The canvas still holds c from the blit above, and without the clear the sum would be three
    // times c.
    Fill(&canvas, Color::Clear());
    Graphics::Blit(nullptr, &canvas, &add);
    Graphics::Blit(nullptr, &canvas, &add);
    Color sum(std::min(c.r * 2, 1.0f), std::min(c.g * 2, 1.0f), std::min(c.b * 2, 1.0f),
              std::min(c.a * 2, 1.0f));
    // Two roundings can add up: 0.25 is stored in 8 bits as 64/255, and twice that is 0.5/255 away
    // from 0.5.
    ExpectNear(canvas.ReadPixels(Rect(8, 8, 1, 1)).at(0), sum, Tolerance(picked) * 2, "additive blend");

    // Sample: a bilinear copy of the canvas into an 8-bit target shows the same colour.
    RenderTexture view(16, 16);
    Graphics::Blit(&canvas, &view);
    ExpectNear(view.ReadPixels(Rect(8, 8, 1, 1)).at(0), sum, 0.6f / 255.0f, "sampled");
}

TEST_F(GraphicsDeviceTest, IntegerFormatsNeverBlendAndDepthIsNotReadBack) {
    for (TextureFormat f :
         {TextureFormat::RGBA32UI, TextureFormat::RGBA32I, TextureFormat::RGBA8UI, TextureFormat::RGBA8I}) {
        EXPECT_FALSE(GraphicsDevice::SupportsFormat(f, FormatUsage::Blend)) << ToString(f);
    }
    EXPECT_FALSE(GraphicsDevice::SupportsFormat(TextureFormat::Depth24, FormatUsage::ReadBack));
    EXPECT_FALSE(GraphicsDevice::SupportsFormat(TextureFormat::None, FormatUsage::Render));
    // When nothing in the list qualifies the answer is None, which callers have to check before
    // creating a target.
    EXPECT_EQ(
        GraphicsDevice::FirstSupported({TextureFormat::RGBA8UI, TextureFormat::RGBA32I}, FormatUsage::Blend),
        TextureFormat::None);
    // GLES 3 guarantees these.
    EXPECT_TRUE(GraphicsDevice::SupportsFormat(TextureFormat::RGBA8, CanvasUsages));
    EXPECT_TRUE(GraphicsDevice::SupportsFormat(TextureFormat::Depth24, FormatUsage::Render));
}

// Whatever the device says renders and reads back does: a clear comes back as written, through the same
// Graphics and RenderTexture paths the game uses.
class FormatTest : public RenderTest, public ::testing::WithParamInterface<TextureFormat> {};

TEST_P(FormatTest, ClaimedRenderAndReadBackHolds) {
    TextureFormat f = GetParam();
    bool usable = GraphicsDevice::SupportsFormat(f, FormatUsage::Render | FormatUsage::ReadBack);
    // The support table is printed before the skip, so unusable formats show up in the output too.
    std::printf("%-13s render %d  read back %d  sample %d  blend %d\n", std::string(ToString(f)).c_str(),
                GraphicsDevice::SupportsFormat(f, FormatUsage::Render),
                GraphicsDevice::SupportsFormat(f, FormatUsage::ReadBack),
                GraphicsDevice::SupportsFormat(f, FormatUsage::Sample),
                GraphicsDevice::SupportsFormat(f, FormatUsage::Blend));
    if (!usable) {
        GTEST_SKIP() << ToString(f) << " is not renderable and readable here";
    }
    Color value;
    Color expected;
    // Integer targets take whole numbers in the Color instead of 0 to 1. The values fit the 8-bit
    // formats, up to 255 unsigned and 127 signed, and -7 shows that the sign survives.
    switch (KindOf(f)) {
        case FormatKind::UInt:
            value = expected = Color(7, 0, 200, 255);
            break;
        case FormatKind::SInt:
            value = expected = Color(-7, 0, 100, 127);
            break;
        default:
            value = Color(0.4f, 0.2f, 0.6f, 1.0f);
            // R8 stores red alone; the channels it lacks read back as 0, 0 and 1.
            expected = f == TextureFormat::R8 ? Color(0.4f, 0.0f, 0.0f, 1.0f) : value;
            break;
    }
    if (IsSrgbFormat(f)) {
        value = expected = Color(0.0f, 1.0f, 0.0f, 1.0f);  // 0 and 1 encode to themselves
    }
    RenderTexture target(4, 4, 0, f);
    Fill(&target, value);
    std::vector<Color> px = target.ReadPixels(Rect(1, 1, 2, 2));
    ASSERT_EQ(px.size(), 4u);
    // Last of the 2 x 2 block read from (1,1), so this is target pixel (2,2).
    ExpectNear(px[3], expected, Tolerance(f), std::string(ToString(f)).c_str());
}

// The format names serve as test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, FormatTest,
                         ::testing::Values(TextureFormat::RGBA32F, TextureFormat::RGBA32UI,
                                           TextureFormat::RGBA32I, TextureFormat::RGBA16_SNorm,
                                           TextureFormat::RGBA16_UNorm, TextureFormat::RGBA16F,
                                           TextureFormat::RGBA8, TextureFormat::RGBA8_SRGB,
                                           TextureFormat::RGBA8UI, TextureFormat::RGBA8I, TextureFormat::R8),
                         [](const auto& info) { return std::string(ToString(info.param)); });

}  // namespace
