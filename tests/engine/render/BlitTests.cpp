/*
 * Draws into small targets and compares the pixels that come back, to pin down how a blit picks
 * its target, rectangle, passes and textures. The tests share a pattern: put a known colour in the
 * target where it matters, blit, then read back on the CPU. The fixture's fill material supplies a
 * plain colour, while the log capture and the graphics counters show what was refused or drawn.
 * Global shader properties and counters are shared state, so the loops over cases reset the one
 * they depend on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RenderFixture.h"
#include "engine/core/Log.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"

using namespace Engine;

namespace {

constexpr Color32 Blue32{0, 0, 255, 255};
constexpr Color32 Red32{255, 0, 0, 255};

// Pixels of a w x h readback (bottom row first) that differ from what `expected(x, y)` says, at most a few.
template <typename Expected>
std::vector<std::string> Mismatches(const std::vector<Color32>& px, int w, int h, Expected expected) {
    std::vector<std::string> out;
    // Both loop conditions test the count, so the scan stops at five entries and a wholly wrong
    // image stays readable in the failure message.
    for (int y = 0; y < h && out.size() < 5; ++y) {
        for (int x = 0; x < w && out.size() < 5; ++x) {
            Color32 want = expected(x, y);
            // Rows follow each other from the bottom: in a 32-wide readback pixel (5,7) is at 7 *
            // 32 + 5 = 229.
            Color32 got = px[static_cast<size_t>(y * w + x)];
            if (!(got == want)) {
                out.push_back("(" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                              std::to_string(got.r) + "," + std::to_string(got.g) + "," +
                              std::to_string(got.b) + "," + std::to_string(got.a));
            }
        }
    }
    return out;
}

class BlitTest : public RenderTest {
protected:
    Material fill{Shader::Find("Hidden/Color")};
};

TEST_F(BlitTest, MaterialColourLandsExactlyOnRgba8) {
    RenderTexture target(8, 8);
    // Each channel is a whole multiple of 1/255, so an 8-bit target holds it without rounding and
    // the comparison can be exact.
    fill.SetColor(Color(51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 204 / 255.0f));
    Graphics::Blit(nullptr, &target, &fill);
    std::vector<Color32> px = target.ReadPixels32();
    ASSERT_EQ(px.size(), 64u);
    EXPECT_TRUE(Mismatches(px, 8, 8, [](int, int) { return Color32(51, 102, 153, 204); }).empty());
    // Expecting exactly one needs the counters to be zero when the test starts; reading back must
    // not add to them.
    EXPECT_EQ(Graphics::stats().blits, 1);
    EXPECT_EQ(Graphics::stats().drawCalls, 1);
}

TEST_F(BlitTest, MaterialColourLandsWithinFloatPrecisionOnFloatTarget) {
    TextureFormat format =
        GraphicsDevice::FirstSupported({TextureFormat::RGBA32F}, FormatUsage::Render | FormatUsage::ReadBack);
    if (format == TextureFormat::None) {
        GTEST_SKIP() << "RGBA32F cannot be rendered and read back here";
    }
    RenderTexture target(4, 4, 0, format);
    const Color c(0.1234567f, -0.5f, 3.75f, 0.3333333f);  // out of 0..1 on purpose: no clamping on float
    fill.SetColor(c);
    Graphics::Blit(nullptr, &target, &fill);
    for (const Color& p : target.ReadPixels()) {
        // 32-bit floats near 3.75 lie about 2.4e-7 apart, so 1e-6 leaves room for a few steps but
        // not for a 16-bit intermediate.
        EXPECT_NEAR(p.r, c.r, 1e-6);
        EXPECT_NEAR(p.g, c.g, 1e-6);
        EXPECT_NEAR(p.b, c.b, 1e-6);
        EXPECT_NEAR(p.a, c.a, 1e-6);
    }
}

TEST_F(BlitTest, NullTargetDrawsIntoTheDefaultFramebuffer) {
    fill.SetColor(Color(0, 1, 0, 1));
    Graphics::Blit(nullptr, nullptr, &fill);
    EXPECT_EQ(Graphics::activeRenderTarget(), nullptr);
    const int w = RenderEnvironment::ScreenWidth;
    const int h = RenderEnvironment::ScreenHeight;
    std::vector<Color32> px = Graphics::ReadPixels32(nullptr, Rect(0, 0, w, h));
    ASSERT_EQ(px.size(), static_cast<size_t>(w * h));
    EXPECT_TRUE(Mismatches(px, w, h, [](int, int) { return Color32(0, 255, 0, 255); }).empty());
}

// A rectangle in target pixels and the half-open box it should paint. An empty box, such as 0, 0,
// 0, 0, means that no pixel changes.
struct RectCase {
    const char* what;
    Rect rect;
    int x0, y0, x1, y1;  // pixels expected painted: [x0, x1) x [y0, y1)
};

// GoogleTest finds this by argument-dependent lookup and prints the description instead of the
// struct's bytes.
void PrintTo(const RectCase& c, std::ostream* os) {
    *os << c.what;
}

class RectBlitTest : public BlitTest, public ::testing::WithParamInterface<RectCase> {};

TEST_P(RectBlitTest, PaintsInsideAndLeavesEveryPixelOutsideUntouched) {
    const RectCase& c = GetParam();
    RenderTexture target(32, 24);
    Fill(&target, Color(0, 0, 1, 1));
    fill.SetColor(Color(1, 0, 0, 1));
    Graphics::Blit(nullptr, &target, &fill, 0, c.rect);
    std::vector<Color32> px = target.ReadPixels32();
    auto expected = [&](int x, int y) {
        return x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1 ? Red32 : Blue32;
    };
    std::vector<std::string> bad = Mismatches(px, 32, 24, expected);
    // The message is evaluated only when the check fails, so front() is not reached on an empty
    // list.
    EXPECT_TRUE(bad.empty()) << c.what << ": first wrong pixel " << bad.front();
}

INSTANTIATE_TEST_SUITE_P(
    Rects, RectBlitTest,
    ::testing::Values(RectCase{"whole pixels", Rect(5, 7, 10, 6), 5, 7, 15, 13},
                      RectCase{"fractional edges round outwards", Rect(2.5f, 3.2f, 4.1f, 2.0f), 2, 3, 7, 6},
                      RectCase{"one pixel at the corner", Rect(31, 23, 1, 1), 31, 23, 32, 24},
                      RectCase{"clipped to the target", Rect(-4, 20, 10, 10), 0, 20, 6, 24},
                      RectCase{"entirely outside draws nothing", Rect(40, 0, 5, 5), 0, 0, 0, 0},
                      RectCase{"the whole target", Rect(0, 0, 32, 24), 0, 0, 32, 24}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(BlitTest, RectBlitMatchesTheFullBlitInsideTheRect) {
    // Every source pixel distinct, so a rectangle drawn with shifted uv would show.
    Texture2D source(32, 24);
    source.SetFilterMode(FilterMode::Point);
    std::vector<Color32> pixels;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 32; ++x) {
            // The largest values are 31 * 8 = 248 and 23 * 10 = 230, so neither cast wraps and the
            // pixels stay distinct.
            pixels.emplace_back(static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 10), 77, 255);
        }
    }
    source.SetPixels32(pixels);
    source.Apply();
    RenderTexture full(32, 24);
    RenderTexture bounded(32, 24);
    Graphics::Blit(&source, &full);
    Fill(&bounded, Color::Black());
    const Rect rect(9, 4, 13, 11);
    Graphics::Blit(&source, &bounded, nullptr, -1, rect);
    std::vector<Color32> a = full.ReadPixels32(rect);
    std::vector<Color32> b = bounded.ReadPixels32(rect);
    ASSERT_EQ(a.size(), 13u * 11u);
    EXPECT_EQ(a, b);
    // The readback starts at the rectangle's lower left pixel (9,4), so 72 and 40 are expected.
    // This catches two images that agree but are both wrong.
    EXPECT_EQ(a.front(), Color32(9 * 8, 4 * 10, 77, 255));
}

TEST_F(BlitTest, PassMinusOneDrawsEveryPassInOrder) {
    Material twoPass(Shader::Find("Test/RedThenGreen"));
    ASSERT_EQ(twoPass.passCount(), 2);
    struct Case {
        int pass;
        Color32 expected;
        int draws;
    };
    // Yellow needs both passes: the second adds green to the red of the first. A green result
    // would mean that the red was lost.
    for (Case c : {Case{-1, Color32(255, 255, 0, 255), 2}, Case{0, Color32(255, 0, 0, 255), 1},
                   Case{1, Color32(0, 255, 0, 255), 1}}) {
        RenderTexture target(4, 4);
        Fill(&target, Color::Black());
        // Fill and the earlier cases must not count towards the passes of this blit.
        Graphics::ResetStats();
        Graphics::Blit(nullptr, &target, &twoPass, c.pass);
        EXPECT_EQ(target.ReadPixels32(Rect(2, 1, 1, 1)).at(0), c.expected) << "pass " << c.pass;
        EXPECT_EQ(Graphics::stats().passes, c.draws) << "pass " << c.pass;
    }
}

TEST_F(BlitTest, PassOutOfRangeIsAnErrorAndDrawsNothing) {
    RenderTexture target(4, 4);
    Fill(&target, Color(0, 0, 1, 1));
    LogCapture log;
    Graphics::Blit(nullptr, &target, &fill, 3);
    EXPECT_EQ(log.Count(LogLevel::Error, "has no pass 3"), 1u);
    EXPECT_EQ(target.ReadPixels32(Rect(0, 0, 1, 1)).at(0), Blue32);
}

// Which texture a draw samples: the material's own value over the global one; white when neither is set.
TEST_F(BlitTest, MaterialTextureOverridesTheGlobalOne) {
    const int texId = Shader::PropertyToID("_SampleTex");
    Texture2D red(1, 1);
    red.SetPixel(0, 0, Color(1, 0, 0, 1));
    Texture2D green(1, 1);
    green.SetPixel(0, 0, Color(0, 1, 0, 1));
    struct Case {
        const char* what;
        Texture* global;
        Texture* own;
        Color32 expected;
    };
    const Case cases[] = {
        {"global only", &red, nullptr, Color32(255, 0, 0, 255)},
        {"both: the material's wins", &red, &green, Color32(0, 255, 0, 255)},
        {"material only", nullptr, &green, Color32(0, 255, 0, 255)},
        {"neither: the white texture", nullptr, nullptr, Color32(255, 255, 255, 255)},
    };
    for (const Case& c : cases) {
        // Without this the red global of the second case would still be set in the two cases that
        // expect none.
        Shader::ClearGlobalProperties();
        Shader::SetGlobalColor("_Tint", Color::White());
        if (c.global != nullptr) {
            Shader::SetGlobalTexture(texId, c.global);
        }
        Material m(Shader::Find("Test/SampleAt"));
        m.SetVector("_SampleUV", glm::vec4(0.5f, 0.5f, 0, 0));
        if (c.own != nullptr) {
            m.SetTexture(texId, c.own);
        }
        RenderTexture target(2, 2);
        Graphics::Blit(nullptr, &target, &m);
        EXPECT_EQ(target.ReadPixels32(Rect(0, 0, 1, 1)).at(0), c.expected) << c.what;
    }
}

// Two materials of one shader, of which one sets its own tint; the other has to take the blue
// global, both before and after.
TEST_F(BlitTest, MaterialValuesOverrideGlobalValues) {
    Texture2D white(1, 1);
    white.SetPixel(0, 0, Color::White());
    Shader::SetGlobalTexture("_SampleTex", &white);
    Shader::SetGlobalColor("_Tint", Color(0, 0, 1, 1));
    Material plain(Shader::Find("Test/SampleAt"));
    Material tinted(Shader::Find("Test/SampleAt"));
    tinted.SetColor("_Tint", Color(1, 0, 0, 1));
    RenderTexture target(2, 2);
    Graphics::Blit(nullptr, &target, &plain);
    EXPECT_EQ(target.ReadPixels32(Rect(0, 0, 1, 1)).at(0), Blue32);
    Graphics::Blit(nullptr, &target, &tinted);
    EXPECT_EQ(target.ReadPixels32(Rect(0, 0, 1, 1)).at(0), Red32);
    // The tinted draw must not leave its value behind for the next material of the same shader.
    Graphics::Blit(nullptr, &target, &plain);
    EXPECT_EQ(target.ReadPixels32(Rect(0, 0, 1, 1)).at(0), Blue32);
}

TEST_F(BlitTest, BlitSourceIsMainTexOverTheMaterialsOwn) {
    Texture2D red(1, 1);
    red.SetPixel(0, 0, Color(1, 0, 0, 1));
    Texture2D green(1, 1);
    green.SetPixel(0, 0, Color(0, 1, 0, 1));
    Material copy(Shader::Find("Hidden/Blit"));
    copy.SetMainTexture(&green);
    RenderTexture target(2, 2);
    Graphics::Blit(&red, &target, &copy);
    EXPECT_EQ(target.ReadPixels32(Rect(0, 0, 1, 1)).at(0), Red32);
    // With no source the material's own texture is used again, which also shows that the red
    // source was bound for one draw and not stored in the material.
    Graphics::Blit(nullptr, &target, &copy);
    EXPECT_EQ(target.ReadPixels32(Rect(0, 0, 1, 1)).at(0), Color32(0, 255, 0, 255));
}

// OpenGL leaves reading from a texture that is also the render target undefined, so the draw is
// skipped with an error rather than giving results that depend on the driver.
TEST_F(BlitTest, SamplingTheCurrentTargetIsRefused) {
    RenderTexture target(4, 4);
    Fill(&target, Color(0, 0, 1, 1));
    LogCapture log;
    Graphics::Blit(&target, &target);
    EXPECT_EQ(log.Count(LogLevel::Error, "while rendering into it"), 1u);
    EXPECT_EQ(Graphics::stats().skippedDraws, 1);
    EXPECT_EQ(Graphics::stats().drawCalls, 0);
    EXPECT_EQ(target.ReadPixels32(Rect(1, 1, 1, 1)).at(0), Blue32);
}

}  // namespace
