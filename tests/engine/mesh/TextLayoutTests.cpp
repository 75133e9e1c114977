/*
 * Checks text layout and measuring with a real font: alignment, kerning, wrapping, newlines, line
 * spacing, UTF-8 decoding and empty input. The fixture loads one font for the whole suite and
 * turns its baked metrics into expected positions by scaling them to the test size. Layout returns
 * one quad per drawn character, tagged with its line, and the tests rebuild lines and words from
 * those quads. Many expectations tie Layout and Measure together, so a change to one that the
 * other does not follow shows up here. The y axis points up, so later lines have smaller y values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/Font.h"
#include "engine/render/TextLayout.h"

using namespace Engine;

namespace {

constexpr float Tolerance = 1e-3f;
constexpr float Size = 24.0f;  // half the baked height, so scaling is exercised everywhere

class TextLayoutTest : public ::testing::Test {
protected:
    // The font is loaded once for the suite, since the tests only read it. PD_ASSETS_DIR has to
    // expand to a string literal, because it is joined to the path by literal concatenation.
    static void SetUpTestSuite() { font = Font::Load(PD_ASSETS_DIR "/fonts/Quicksand-Bold.ttf", 48); }
    // Frees the font when the suite ends instead of leaving it to static destruction at program
    // exit.
    static void TearDownTestSuite() { font.reset(); }

    // Factor from baked font pixels to the size under test: 24 / 48 = 0.5 when the font reports
    // the height it was loaded with.
    static float Scale() { return Size / font->pixelHeight(); }
    static float LineAdvance() { return font->lineHeight() * Scale(); }
    // Height of a block with a single line. The descent counts as negative below the baseline, so
    // subtracting it adds to the height. Further lines add LineAdvance each and not this value.
    static float FirstLineHeight() { return (font->ascent() - font->descent()) * Scale(); }

    // Lays text out at the fixed test size. The defaults are default alignment, wrapping on and
    // normal line spacing, so a test spells out only what it varies.
    static std::vector<GlyphQuad> Lay(const std::string& text, const Rect& box, TextAlignment alignment = {},
                                      bool wrap = true, float lineSpacing = 1.0f) {
        return TextLayout::Layout(*font, text, Size, box, alignment, wrap, lineSpacing);
    }

    // Groups quads by line index and keeps their order within a line. The map iterates from the
    // top line down, and a line without glyphs has no entry, so its size can be smaller than the
    // number of lines laid out.
    static std::map<int, std::vector<GlyphQuad>> ByLine(const std::vector<GlyphQuad>& quads) {
        std::map<int, std::vector<GlyphQuad>> lines;
        for (const GlyphQuad& q : quads) {
            lines[q.line].push_back(q);
        }
        return lines;
    }

    static std::u32string Codepoints(const std::vector<GlyphQuad>& quads) {
        std::u32string out;
        for (const GlyphQuad& q : quads) {
            out.push_back(static_cast<char32_t>(q.codepoint));
        }
        return out;
    }

    static inline std::unique_ptr<Font> font;
};

}  // namespace

TEST_F(TextLayoutTest, AlignmentPlacesTheTextInItsBox) {
    const Rect box(100, 200, 400, 120);
    const std::string text = "Hi!";
    const glm::vec2 size = TextLayout::Measure(*font, text, Size);
    const Font::Glyph& h = font->GetGlyph('H');
    struct Case {
        HorizontalAlignment horizontal;
        VerticalAlignment vertical;
        float left;  // expected left edge of the line
        float top;   // expected top of the text block
    };
    using H = HorizontalAlignment;
    using V = VerticalAlignment;
    // The room left over in the box on each axis. Centring puts half of it before the text: a text
    // 40 wide in this box of 400 leaves 360 and starts at 100 + 180 = 280.
    const float slackX = box.width - size.x, slackY = box.height - size.y;
    // The box spans x 100 to 500 and y 200 to 320. Top alignment puts the top of the block at 320,
    // while bottom alignment puts it one text height above 200.
    const std::vector<Case> cases = {
        {H::Left, V::Top, 100, 320},
        {H::Center, V::Top, 100 + slackX / 2, 320},
        {H::Right, V::Top, 500 - size.x, 320},
        {H::Left, V::Middle, 100, 320 - slackY / 2},
        {H::Center, V::Middle, 100 + slackX / 2, 320 - slackY / 2},
        {H::Right, V::Middle, 500 - size.x, 320 - slackY / 2},
        {H::Left, V::Bottom, 100, 200 + size.y},
        {H::Center, V::Bottom, 100 + slackX / 2, 200 + size.y},
        {H::Right, V::Bottom, 500 - size.x, 200 + size.y},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "horizontal " << static_cast<int>(c.horizontal) << ", vertical "
                                        << static_cast<int>(c.vertical));
        const std::vector<GlyphQuad> quads = Lay(text, box, {c.horizontal, c.vertical});
        ASSERT_EQ(quads.size(), 3u);
        // The pen runs along the baseline, which lies one scaled ascent below the top of the
        // block.
        const float baseline = c.top - font->ascent() * Scale();
        // A quad covers the glyph's ink and not its advance, so the glyph's own offset from the
        // pen is added to the expected position.
        EXPECT_NEAR(quads[0].rect.x, c.left + h.pixelRect.x * Scale(), Tolerance);
        EXPECT_NEAR(quads[0].rect.y, baseline + h.pixelRect.y * Scale(), Tolerance);
        EXPECT_NEAR(quads[0].rect.height, h.pixelRect.height * Scale(), Tolerance);
        EXPECT_EQ(quads[0].uv, h.uvRect);
        for (const GlyphQuad& q : quads) {
            EXPECT_EQ(q.line, 0);
            // One unit of room on each side, because ink may reach slightly past the pen's extent
            // that was used for aligning.
            EXPECT_GE(q.rect.xMin(), box.xMin() - 1);
            EXPECT_LE(q.rect.xMax(), box.xMax() + 1);
            EXPECT_GE(q.rect.yMin(), box.yMin() - 1);
            EXPECT_LE(q.rect.yMax(), box.yMax() + 1);
        }
    }
}

TEST_F(TextLayoutTest, MeasureAddsAdvancesAndKerningScaledToTheFontSize) {
    const auto advance = [](char32_t c) { return font->GetGlyph(c).advance; };
    // The expected width in baked pixels: three advances plus the kerning of both neighbouring
    // pairs, in reading order.
    const float kerned =
        advance('A') + font->Kerning('A', 'V') + advance('V') + font->Kerning('V', 'A') + advance('A');
    const glm::vec2 ava = TextLayout::Measure(*font, "AVA", Size);
    EXPECT_NEAR(ava.x, kerned * Scale(), Tolerance);
    // Holds only if the font really pulls A and V together. Without this check, a font with no
    // kerning for the pair would let the test pass without testing it.
    EXPECT_LT(ava.x, (2 * advance('A') + advance('V')) * Scale());
    EXPECT_NEAR(ava.y, FirstLineHeight(), Tolerance);
    // Trailing spaces do not widen a line; leading ones do.
    EXPECT_NEAR(TextLayout::Measure(*font, "AVA   ", Size).x, ava.x, Tolerance);
    EXPECT_NEAR(TextLayout::Measure(*font, " AVA", Size).x, ava.x + advance(' ') * Scale(), Tolerance);
    EXPECT_NEAR(TextLayout::Measure(*font, "AVA", 2 * Size).x, 2 * ava.x, Tolerance);
    // Kerned quads: 'V' starts where the pen stands after 'A' and the pair's kerning.
    const std::vector<GlyphQuad> quads = Lay("AV", Rect(0, 0, 1000, 100));
    ASSERT_EQ(quads.size(), 2u);
    // The box starts at x = 0, so the quad's x is the pen offset plus the glyph's own ink offset.
    EXPECT_NEAR(quads[1].rect.x,
                (advance('A') + font->Kerning('A', 'V') + font->GetGlyph('V').pixelRect.x) * Scale(),
                Tolerance);
}

TEST_F(TextLayoutTest, WrapsAtSpacesToKeepEveryLineInsideTheBox) {
    const std::string sentence =
        "The quick brown fox jumps over the lazy dog and paints the whole town purple";
    // Narrow enough to force several lines, and tall enough that the height plays no part.
    const Rect box(0, 0, 220, 1000);
    const std::vector<GlyphQuad> quads = Lay(sentence, box);

    std::vector<std::string> words;
    std::istringstream split(sentence);
    for (std::string w; split >> w;) {
        words.push_back(w);
    }
    // Spaces produce no quads, so the expected sequence is the sentence without them. The plain
    // cast from char works because the sentence is ASCII.
    std::u32string letters;
    for (char c : sentence) {
        if (c != ' ') {
            letters.push_back(static_cast<char32_t>(c));
        }
    }
    ASSERT_EQ(Codepoints(quads), letters) << "no glyph lost or added";

    // Each word sits on one line; gather the words of each line.
    std::map<int, std::vector<std::string>> lineWords;
    // Index of the current word's first quad. Stepping by word length stays in range because the
    // assertion above proved that there is one quad per letter.
    size_t next = 0;
    for (const std::string& w : words) {
        const int line = quads[next].line;
        for (size_t k = 0; k < w.size(); ++k) {
            ASSERT_EQ(quads[next + k].line, line) << "'" << w << "' is split";
        }
        lineWords[line].push_back(w);
        next += w.size();
    }
    // Guards the checks below: with just one or two lines they would say little about wrapping.
    ASSERT_GE(lineWords.size(), 4u);
    const auto join = [](const std::vector<std::string>& ws) {
        std::string s;
        for (const std::string& w : ws) {
            s += (s.empty() ? "" : " ") + w;
        }
        return s;
    };
    for (const auto& [line, ws] : lineWords) {
        SCOPED_TRACE(join(ws));
        EXPECT_LE(TextLayout::Measure(*font, join(ws), Size).x, box.width + Tolerance);
        // Greedy: the next line's first word would not have fitted.
        if (lineWords.count(line + 1)) {
            // Together with the width limit above, this pins the break to one place: the line
            // fits, but the line plus a space and the next word does not.
            EXPECT_GT(TextLayout::Measure(*font, join(ws) + " " + lineWords[line + 1].front(), Size).x,
                      box.width);
        }
    }
    // Lines go down from the top by one line advance each.
    const auto lines = ByLine(quads);
    for (const auto& [line, lineQuads] : lines) {
        const GlyphQuad& q = lineQuads.front();
        const float baseline = box.yMax() - font->ascent() * Scale() - line * LineAdvance();
        EXPECT_NEAR(q.rect.y, baseline + font->GetGlyph(q.codepoint).pixelRect.y * Scale(), Tolerance);
        EXPECT_NEAR(q.rect.x, font->GetGlyph(q.codepoint).pixelRect.x * Scale(), Tolerance) << "flush left";
    }
    // Measure with the same wrap width agrees with the layout.
    const glm::vec2 size = TextLayout::Measure(*font, sentence, Size, box.width);
    // The first line counts with its full height and each later one with an advance, so five lines
    // measure the first height plus four advances.
    EXPECT_NEAR(size.y, FirstLineHeight() + (lineWords.size() - 1) * LineAdvance(), Tolerance);
    EXPECT_LE(size.x, box.width + Tolerance);
}

TEST_F(TextLayoutTest, AWordWiderThanTheBoxBreaksBetweenLetters) {
    const std::string word = "Supercalifragilistic";
    const Rect box(0, 0, 60, 1000);
    const std::vector<GlyphQuad> quads = Lay(word, box);
    // Breaking inside a word must neither drop letters nor add a hyphen.
    ASSERT_EQ(quads.size(), word.size());
    const auto lines = ByLine(quads);
    EXPECT_GE(lines.size(), 3u);
    for (const auto& [line, lineQuads] : lines) {
        // Checks the last glyph of each line, as it reaches furthest right. The one unit of room
        // is for ink that extends past the pen.
        EXPECT_LE(lineQuads.back().rect.xMax(), box.width + 1) << "line " << line;
    }
    // Without wrapping it runs past the box on one line.
    const std::vector<GlyphQuad> unwrapped = Lay(word, box, {}, false);
    EXPECT_EQ(ByLine(unwrapped).size(), 1u);
    EXPECT_GT(unwrapped.back().rect.xMax(), box.width);
}

TEST_F(TextLayoutTest, NewlinesAlwaysBreak) {
    struct Case {
        const char* text;
        // The expected line index of each drawn glyph, in order. The line count is kept apart from
        // it, because empty lines have no glyph to show for them.
        std::vector<int> linesOfGlyphs;
        int lineCount;
    };
    const std::vector<Case> cases = {
        {"ab\ncd", {0, 0, 1, 1}, 2},
        {"a\n\nb", {0, 2}, 3},  // an empty line between
        {"a\r\nb", {0, 1}, 2},  // Windows line ends
        {"ab\n", {0, 0}, 2},    // a last, empty line
        {"\n", {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        const std::vector<GlyphQuad> quads = Lay(c.text, Rect(0, 0, 500, 500));
        std::vector<int> lines;
        for (const GlyphQuad& q : quads) {
            lines.push_back(q.line);
        }
        EXPECT_EQ(lines, c.linesOfGlyphs);
        EXPECT_NEAR(TextLayout::Measure(*font, c.text, Size).y,
                    FirstLineHeight() + (c.lineCount - 1) * LineAdvance(), Tolerance);
    }
}

TEST_F(TextLayoutTest, LineSpacingStretchesTheDistanceBetweenLines) {
    const Rect box(0, 0, 500, 500);
    for (float spacing : {1.0f, 1.5f, 0.8f}) {
        SCOPED_TRACE(spacing);
        const std::vector<GlyphQuad> quads = Lay("x\nx", box, {}, true, spacing);
        ASSERT_EQ(quads.size(), 2u);
        // Both lines hold the same letter, so its ink offset cancels out and the difference is the
        // distance between the baselines.
        EXPECT_NEAR(quads[0].rect.y - quads[1].rect.y, LineAdvance() * spacing, Tolerance);
        // Spacing scales the advance between lines but not the first line: at 1.5 the height is
        // the first line plus one and a half advances.
        EXPECT_NEAR(TextLayout::Measure(*font, "x\nx", Size, 500, spacing).y,
                    FirstLineHeight() + LineAdvance() * spacing, Tolerance);
    }
}

TEST_F(TextLayoutTest, DecodesUtf8AndReplacesEveryBadByte) {
    struct Case {
        const char* bytes;
        std::u32string decoded;
    };
    // Each byte that cannot be decoded gives one '?', and decoding resumes at the next byte. In
    // "\xE2\x82x" the lead byte lacks its third byte, so E2 and then 82 are replaced and the x
    // survives. When adding cases, note that a hex escape in C++ swallows all hex digits that
    // follow it, so a letter from a to f cannot come right after one.
    const std::vector<Case> cases = {
        {"plain", U"plain"},
        {"caf\xC3\xA9", U"caf\u00E9"},
        {"\xE2\x82\xAC 5", U"\u20AC 5"},
        {"\xF0\x9F\x8E\xA8!", U"\U0001F3A8!"},
        {"a\xFF-", U"a?-"},
        {"\x80", U"?"},                 // a stray continuation byte
        {"\xC3", U"?"},                 // cut short at the end
        {"\xE2\x82x", U"??x"},          // cut short before another character
        {"\xC0\xAF", U"??"},            // overlong '/'
        {"\xED\xA0\x80", U"???"},       // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", U"????"},  // past U+10FFFF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(TextLayout::DecodeUtf8(c.bytes), c.decoded);
    }
    // In a layout: 'é' is drawn with its own glyph; a broken byte and a character the font lacks as '?'.
    const std::vector<GlyphQuad> quads = Lay("caf\xC3\xA9 \xFF\xE4\xB8\xAD", Rect(0, 0, 500, 100));
    // The space draws nothing, FF is one bad byte, and the last three bytes form one valid
    // character that the font lacks. That makes four letters and two '?', hence six quads.
    EXPECT_EQ(Codepoints(quads), U"caf\u00E9??");
    ASSERT_EQ(quads.size(), 6u);
    EXPECT_EQ(quads[3].uv, font->GetGlyph(0xE9).uvRect);
    EXPECT_EQ(quads[4].uv, font->GetGlyph('?').uvRect);
}

TEST_F(TextLayoutTest, MeasureMatchesTheExtentOfTheQuads) {
    // Placed away from the origin so that a layout that ignored the box position would fail.
    const Rect box(-50, 30, 1000, 1000);
    for (const std::string& text : {std::string("Hello"), std::string("Paint the\nWorld, dude!"),
                                    std::string("Level 7\n\u00C7a va?\nJump")}) {
        SCOPED_TRACE(text);
        const glm::vec2 size = TextLayout::Measure(*font, text, Size);
        const std::vector<GlyphQuad> quads = Lay(text, box);
        // Start values far outside the box, so the first quad replaces all four.
        float left = 1e9f, right = -1e9f, top = -1e9f, bottom = 1e9f;
        for (const GlyphQuad& q : quads) {
            left = std::min(left, q.rect.xMin());
            right = std::max(right, q.rect.xMax());
            top = std::max(top, q.rect.yMax());
            bottom = std::min(bottom, q.rect.yMin());
        }
        // Ink may stand a little inside or outside the pen's box (side bearings, descenders).
        const float slack = 0.1f * Size;
        EXPECT_NEAR(left, box.xMin(), slack);
        EXPECT_NEAR(right, box.xMin() + size.x, slack);
        EXPECT_LE(top, box.yMax() + Tolerance);
        EXPECT_GE(bottom, box.yMax() - size.y - Tolerance);
        // Looser than the other sides, because the last line may have no letter that reaches down
        // to the descent: half of size 24 allows 12 units.
        EXPECT_NEAR(bottom, box.yMax() - size.y, 0.5f * Size);
        // The highest line index plus one. This gives the full count only because each of these
        // texts ends in a line with visible letters.
        const int lineCount = ByLine(quads).rbegin()->first + 1;
        EXPECT_NEAR(size.y, FirstLineHeight() + (lineCount - 1) * LineAdvance(), Tolerance);
    }
}

TEST_F(TextLayoutTest, NothingToDrawGivesNothing) {
    EXPECT_TRUE(Lay("", Rect(0, 0, 100, 100)).empty());
    // Spaces alone move the pen but leave no quads.
    EXPECT_TRUE(Lay("   ", Rect(0, 0, 100, 100)).empty());
    EXPECT_EQ(TextLayout::Measure(*font, "", Size), glm::vec2(0, 0));
    // A size of zero or less gives an empty result even for text that would otherwise be drawn,
    // and does not throw.
    EXPECT_TRUE(TextLayout::Layout(*font, "Hi", 0, Rect(0, 0, 100, 100)).empty());
    EXPECT_EQ(TextLayout::Measure(*font, "Hi", -3), glm::vec2(0, 0));
}
