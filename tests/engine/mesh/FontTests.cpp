#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/render/Font.h"

using namespace Engine;

namespace {

// The macro has to expand to a string literal, since the two parts are joined at compile time.
const char* const QuicksandBold = PD_ASSETS_DIR "/fonts/Quicksand-Bold.ttf";

class FontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { font = Font::Load(QuicksandBold, 48); }
    // Frees the font when the suite ends instead of during static destruction.
    static void TearDownTestSuite() { font.reset(); }

    // Total coverage of the atlas texels under a part of a glyph's uv rect (fractions of it, y up).
    static long Coverage(const Font::Glyph& g, float fromY, float toY) {
        const Font::Atlas& atlas = font->atlas();
        // A uv edge times the atlas size, truncated, gives a texel index: 0.25 in an atlas 512
        // wide is column 128. The end index is exclusive.
        const int x0 = static_cast<int>(g.uvRect.xMin() * atlas.width);
        const int x1 = static_cast<int>(g.uvRect.xMax() * atlas.width);
        // With uv y 0.5 and height 0.1 in an atlas 512 high, fromY 0.75 and toY 1 give 294 and
        // 307, so rows 294 to 306 are summed.
        const int y0 = static_cast<int>((g.uvRect.y + fromY * g.uvRect.height) * atlas.height);
        const int y1 = static_cast<int>((g.uvRect.y + toY * g.uvRect.height) * atlas.height);
        long sum = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                // The row is widened before the multiplication so the index is not limited to the
                // range of int.
                sum += atlas.pixels[static_cast<size_t>(y) * atlas.width + x];
            }
        }
        return sum;
    }

    static std::filesystem::path WriteFile(const std::string& name, const std::vector<char>& bytes) {
        const auto path = std::filesystem::temp_directory_path() / name;
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before a caller loads it. An empty vector still creates the file, with zero length.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static inline std::unique_ptr<Font> font;
};

}  // namespace

TEST_F(FontTest, BakesEveryPrintableAsciiGlyphIntoTheAtlas) {
    ASSERT_NE(font, nullptr);
    const Font::Atlas& atlas = font->atlas();
    EXPECT_EQ(atlas.pixels.size(), static_cast<size_t>(atlas.width) * atlas.height);
    // A power of two shares no bit with the number below it: 512 & 511 is 0, while 384 & 383 is
    // 256.
    EXPECT_EQ(atlas.width & (atlas.width - 1), 0) << "power of two";
    EXPECT_EQ(atlas.height & (atlas.height - 1), 0) << "power of two";
    // Starts after the space (32), which has no ink and is checked on its own below.
    for (uint32_t c = 33; c <= 126; ++c) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c)));
        ASSERT_TRUE(font->HasGlyph(c));
        const Font::Glyph& g = font->GetGlyph(c);
        EXPECT_EQ(g.codepoint, c);
        EXPECT_GT(g.advance, 0.0f);
        EXPECT_GT(g.pixelRect.width, 0.0f);
        EXPECT_GT(g.pixelRect.height, 0.0f);
        // The bearing is the rect's top left corner; y runs up, so the top is yMax.
        EXPECT_EQ(g.bearing, glm::vec2(g.pixelRect.x, g.pixelRect.yMax()));
        EXPECT_GE(g.uvRect.xMin(), 0.0f);
        EXPECT_GE(g.uvRect.yMin(), 0.0f);
        EXPECT_LE(g.uvRect.xMax(), 1.0f);
        EXPECT_LE(g.uvRect.yMax(), 1.0f);
        // Oversampled 2x: two texels per pixel each way.
        EXPECT_NEAR(g.uvRect.width * atlas.width, 2 * g.pixelRect.width, 1.0f);
        EXPECT_NEAR(g.uvRect.height * atlas.height, 2 * g.pixelRect.height, 1.0f);
        // A rect of the right size over blank texels would pass the checks above, so some ink is
        // required too.
        EXPECT_GT(Coverage(g, 0, 1), 0);
    }
    const Font::Glyph& space = font->GetGlyph(' ');
    EXPECT_GT(space.advance, 0.0f);
    EXPECT_EQ(space.pixelRect.width, 0.0f);
}

TEST_F(FontTest, AtlasRowsRunBottomUp) {
    // 'T' is inked right across at its top and only in the stem at its bottom; with row 0 at the bottom
    // the top quarter of its uv rect holds more ink than the bottom quarter; 'L' is the reverse.
    EXPECT_GT(Coverage(font->GetGlyph('T'), 0.75f, 1.0f), 2 * Coverage(font->GetGlyph('T'), 0.0f, 0.25f));
    EXPECT_GT(Coverage(font->GetGlyph('L'), 0.0f, 0.25f), 2 * Coverage(font->GetGlyph('L'), 0.75f, 1.0f));
    // Pixel rects sit on the baseline, y up: 'x' rests on it, 'g' hangs below, an apostrophe floats high.
    EXPECT_NEAR(font->GetGlyph('x').pixelRect.yMin(), 0.0f, 1.0f);
    // These bounds are pixels at the 48-pixel bake and depend on that size.
    EXPECT_LT(font->GetGlyph('g').pixelRect.yMin(), -5.0f);
    EXPECT_GT(font->GetGlyph('\'').pixelRect.yMin(), 10.0f);
}

TEST_F(FontTest, MetricsFitThePixelHeight) {
    EXPECT_EQ(font->pixelHeight(), 48.0f);
    EXPECT_GT(font->ascent(), 0.0f);
    EXPECT_LT(font->descent(), 0.0f);
    // Descent is negative, so subtracting it adds the two parts: 38 and -10 would give 48.
    EXPECT_NEAR(font->ascent() - font->descent(), 48.0f, 0.01f);
    EXPECT_GE(font->lineHeight(), 48.0f);
    EXPECT_GT(font->GetGlyph('W').advance, 2 * font->GetGlyph('i').advance);
    EXPECT_GT(font->GetGlyph('W').pixelRect.width, 2 * font->GetGlyph('i').pixelRect.width);
    EXPECT_LE(font->GetGlyph('H').pixelRect.yMax(), font->ascent());
}

TEST_F(FontTest, KerningPullsFamiliarPairsTogether) {
    ASSERT_GT(font->kerningPairCount(), 0u);
    EXPECT_LT(font->Kerning('A', 'V'), 0.0f);
    EXPECT_LT(font->Kerning('T', 'o'), 0.0f);
    // A pair without kerning yields exactly zero, not a small remainder.
    EXPECT_EQ(font->Kerning('o', 'o'), 0.0f);
    // Kerning scales with the baked size.
    const auto small = Font::Load(QuicksandBold, 24);
    // Half the size halves the offset: -3 at 48 pixels would be -1.5 at 24.
    EXPECT_NEAR(small->Kerning('A', 'V'), font->Kerning('A', 'V') / 2, 0.01f);
    EXPECT_NEAR(small->GetGlyph('W').advance, font->GetGlyph('W').advance / 2, 0.01f);
}

TEST_F(FontTest, LatinOneIsBakedAndAnythingElseBecomesAQuestionMark) {
    for (uint32_t c : {0xE9u, 0xFCu, 0xC7u, 0xDFu}) {  // é ü Ç ß
        EXPECT_TRUE(font->HasGlyph(c)) << c;
        EXPECT_EQ(font->GetGlyph(c).codepoint, c);
    }
    for (uint32_t c : {0x4E2Du, 0x100u, 0x7u, 0x9Fu}) {  // CJK, past the range, a control, C1 control
        EXPECT_FALSE(font->HasGlyph(c)) << c;
        EXPECT_EQ(font->GetGlyph(c).codepoint, static_cast<uint32_t>('?')) << c;
    }
}

TEST_F(FontTest, ARangeWithoutTheQuestionMarkStillFallsBackToIt) {
    const auto digits = Font::Load(QuicksandBold, 20, '0', '9');
    EXPECT_TRUE(digits->HasGlyph('5'));
    EXPECT_FALSE(digits->HasGlyph('A'));
    EXPECT_FALSE(digits->HasGlyph('?'));
    const Font::Glyph& standIn = digits->GetGlyph('A');
    EXPECT_EQ(standIn.codepoint, static_cast<uint32_t>('?'));
    EXPECT_GT(standIn.pixelRect.width, 0.0f);
    // Fewer, smaller glyphs take a smaller atlas.
    EXPECT_LT(digits->atlas().pixels.size(), font->atlas().pixels.size());
}

TEST_F(FontTest, UnusableFilesThrowFontErrorNamingTheFile) {
    std::ifstream in(QuicksandBold, std::ios::binary);
    const std::vector<char> real{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The truncated case copies the first 4096 bytes, so the real file must be longer, both for
    // the iterators to be valid and for the copy to be cut short.
    ASSERT_GT(real.size(), 4096u);
    const std::vector<std::filesystem::path> files = {
        std::filesystem::temp_directory_path() / "pd-no-such-font.ttf",
        WriteFile("pd-not-a-font.ttf",
                  {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!'}),
        WriteFile("pd-truncated-font.ttf", std::vector<char>(real.begin(), real.begin() + 4096)),
        WriteFile("pd-empty-font.ttf", {}),
        std::filesystem::temp_directory_path() / "pd-folder-font.ttf",
    };
    // Does not throw if the folder is left over from an interrupted run.
    std::filesystem::create_directory(files.back());
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        // Caught by hand because the message is checked as well; an exception of another type
        // escapes and fails the test.
        try {
            Font::Load(file, 32);
            ADD_FAILURE() << "loaded";
        } catch (const FontError& e) {
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        }
        // Removing a missing file is no error and an empty folder is deleted like a file, so one
        // call serves every case.
        std::filesystem::remove(file);
    }
}

TEST_F(FontTest, BadSizesAndRangesAreRejected) {
    EXPECT_THROW(Font::Load(QuicksandBold, 0), std::invalid_argument);
    EXPECT_THROW(Font::Load(QuicksandBold, 32, 'z', 'a'), std::invalid_argument);
    // 0x110000 is one past the last Unicode code point, 0x10FFFF.
    EXPECT_THROW(Font::Load(QuicksandBold, 32, 32, 0x110000), std::invalid_argument);
}
