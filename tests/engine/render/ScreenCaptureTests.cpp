/*
 * Writes PNG files through ScreenCapture and reads them back with stb_image to check their size,
 * row order and exact bytes. Captures go from a render target to a file in TempDir() and through
 * ReadPng() into a Png, while the round-trip test hands WritePng() pixels of its own. GL rows run
 * bottom first and file rows top first, so GL row y of a picture h high is file row h - 1 - y.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

#include <stb/stb_image.h>

#include "RenderFixture.h"
#include "engine/render/GraphicsError.h"
#include "engine/render/Material.h"
#include "engine/render/ScreenCapture.h"

using namespace Engine;

namespace {

struct Png {
    int width = 0;
    int height = 0;
    std::vector<Color32> pixels;  // top row first, as in the file
    Color32 At(int x, int y) const { return pixels.at(static_cast<size_t>(y * width + x)); }
};

// Asks stb_image for four channels whatever the file holds, so each pixel is four bytes and the
// copy fits Color32. A file that cannot be read records a test failure and gives an empty 0 x 0
// Png, which the callers' size checks then catch.
Png ReadPng(const std::filesystem::path& file) {
    Png png;
    int channels = 0;
    stbi_uc* data = stbi_load(file.string().c_str(), &png.width, &png.height, &channels, 4);
    if (data == nullptr) {
        ADD_FAILURE() << "cannot read " << file;
        return png;
    }
    png.pixels.resize(static_cast<size_t>(png.width * png.height));
    std::memcpy(png.pixels.data(), data, png.pixels.size() * 4);
    stbi_image_free(data);
    return png;
}

class ScreenCaptureTest : public RenderTest {};

TEST_F(ScreenCaptureTest, OffscreenCaptureHasItsOwnSizeAndIsUpright) {
    // Not the screen's size: a capture of any size renders into a texture of that size.
    RenderTexture shot(300, 200);
    Fill(&shot, Color(0, 0, 1, 1));
    Material fill(Shader::Find("Hidden/Color"));
    fill.SetColor(Color(1, 0, 0, 1));
    // The red covers x 0 to 149 and GL rows 0 to 99, which are rows 199 up to 100 in the file.
    Graphics::Blit(nullptr, &shot, &fill, 0, Rect(0, 0, 150, 100));  // the bottom-left quarter
    // TempDir() makes only its own folder, so the capture has to create "shots" itself.
    std::filesystem::path file = TempDir() / "shots" / "capture.png";
    ScreenCapture::CaptureToPng(&shot, file);

    Png png = ReadPng(file);
    ASSERT_EQ(png.width, 300);
    ASSERT_EQ(png.height, 200);
    const Color32 red(255, 0, 0, 255);
    const Color32 blue(0, 0, 255, 255);
    EXPECT_EQ(png.At(0, 199), red);    // bottom-left of the picture
    EXPECT_EQ(png.At(149, 100), red);  // the quarter's top-right pixel
    EXPECT_EQ(png.At(150, 100), blue);
    EXPECT_EQ(png.At(149, 99), blue);
    EXPECT_EQ(png.At(0, 0), blue);      // top-left
    EXPECT_EQ(png.At(299, 199), blue);  // bottom-right
    size_t reds = 0;
    for (const Color32& p : png.pixels) {
        reds += p == red ? 1 : 0;
    }
    // The count rules out stray red where the single probes did not look: 15000 of the 60000
    // pixels.
    EXPECT_EQ(reds, 150u * 100u);
}

TEST_F(ScreenCaptureTest, DefaultFramebufferCaptureHasTheScreenSize) {
    Fill(nullptr, Color(0, 1, 0, 1));
    std::filesystem::path file = TempDir() / "screen.png";
    ScreenCapture::CaptureToPng(nullptr, file);
    Png png = ReadPng(file);
    EXPECT_EQ(png.width, RenderEnvironment::ScreenWidth);
    EXPECT_EQ(png.height, RenderEnvironment::ScreenHeight);
    ASSERT_FALSE(png.pixels.empty());
    EXPECT_EQ(png.At(5, 5), Color32(0, 255, 0, 255));
}

TEST_F(ScreenCaptureTest, WrittenPngHoldsEveryPixelBottomRowLast) {
    // Pixels come bottom row first (as GL reads them); the file holds them top row first, each exactly.
    // Odd sizes and distinct rows and columns, so a row off by one or a stride wrong shows.
    for (const auto& [width, height] : {std::pair{7, 5}, std::pair{1, 3}, std::pair{33, 1}}) {
        std::vector<Color32> pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The largest red is 32 * 7 = 224 and the largest green 4 * 40 = 160, so no value
                // wraps and no two pixels are equal.
                pixels.emplace_back(static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 40),
                                    static_cast<uint8_t>(x + y), static_cast<uint8_t>(255 - y));
            }
        }
        std::filesystem::path file = TempDir() / "round-trip.png";
        ScreenCapture::WritePng(file, pixels, width, height);
        Png png = ReadPng(file);
        ASSERT_EQ(png.width, width);
        ASSERT_EQ(png.height, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(png.At(x, y), pixels.at(static_cast<size_t>((height - 1 - y) * width + x)))
                    << width << "x" << height << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(ScreenCaptureTest, WrongPixelCountOrUnwritablePathIsAnError) {
    std::vector<Color32> pixels(5);
    EXPECT_THROW(ScreenCapture::WritePng(TempDir() / "bad.png", pixels, 2, 2), GraphicsError);
    std::vector<Color32> four(4);
    // A plain file stands where a folder is needed, so the path below it cannot be created.
    std::filesystem::path blocked = TempDir() / "file";
    std::ofstream(blocked) << "x";
    EXPECT_THROW(ScreenCapture::WritePng(blocked / "under-a-file.png", four, 2, 2), GraphicsError);
}

}  // namespace
