#include "engine/render/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// Stands in for a byte that does not decode; characters the font lacks are replaced separately, in
// Prepare.
constexpr char32_t Replacement = U'?';

// A half-open range of codepoints, [begin, end), in the prepared text.
struct Line {
    size_t begin = 0;
    size_t end = 0;
    float width = 0.0f;  // baked pixels, up to the last visible glyph
};

void DecodeInto(std::string_view utf8, std::u32string& out);

// What a layout works in, kept from one to the next (a text laid out again allocates nothing once these
// have grown to its size). One per thread.
struct Scratch {
    std::u32string decoded;
    std::u32string text;
    std::vector<Line> lines;
};
// The reference is to shared storage, so results must be copied out before another layout runs on
// the same thread.
Scratch& ScratchSpace() {
    thread_local Scratch scratch;
    return scratch;
}

// The codepoints to draw into `out`: decoded, '\r' dropped, anything the font lacks replaced by its
// stand-in.
void Prepare(const Font& font, std::string_view utf8, std::u32string& decoded, std::u32string& out) {
    DecodeInto(utf8, decoded);
    out.clear();
    out.reserve(decoded.size());
    for (char32_t c : decoded) {
        if (c == U'\r') {
            continue;
        }
        out.push_back(c == U'\n' ? c : static_cast<char32_t>(font.GetGlyph(c).codepoint));
    }
}

// Greedy line breaking in baked pixels. `limit` is the widest a line may be (infinity: no wrapping).
void BreakLines(const Font& font, const std::u32string& text, float limit, std::vector<Line>& lines) {
    lines.clear();
    if (text.empty()) {
        return;
    }
    const float tolerance = 1e-3f;  // a line exactly as wide as the box still fits
    size_t i = 0;
    for (;;) {
        Line line{i, i, 0.0f};
        float pen = 0.0f;
        char32_t previous = 0;
        bool seenWord = false;  // a visible glyph on this line: only then may it break
        size_t breakAt = 0;     // the first space after the latest word
        float widthAtBreak = 0.0f;
        bool canBreak = false;
        bool wrapped = false;
        while (i < text.size() && text[i] != U'\n') {
            const char32_t c = text[i];
            // previous is 0 at the start of a line, so no kerning carries over from the line
            // before.
            const float kerning = previous ? font.Kerning(previous, c) : 0.0f;
            const float right = pen + kerning + font.GetGlyph(c).advance;
            if (c == U' ') {
                // Only the first space of a gap is recorded: in "ab  cd" breakAt is 2, and the
                // width is that of "ab".
                if (seenWord && previous != U' ') {
                    breakAt = i;
                    widthAtBreak = line.width;
                    canBreak = true;
                }
            } else {
                // Without seenWord, a glyph wider than the limit would wrap before being placed,
                // and the loop would never advance. So a line takes at least one visible glyph,
                // even in a box of zero width.
                if (seenWord && right > limit + tolerance) {
                    if (canBreak) {
                        // With advances of 10, no kerning and a limit of 50, "abc def" overflows
                        // at 'e' (60). The line becomes [0, 3) with width 30, and i goes back to
                        // 3, then past the space to 4, where the next line starts.
                        line.end = breakAt;
                        line.width = widthAtBreak;
                        i = breakAt;
                        while (i < text.size() && text[i] == U' ') {
                            ++i;
                        }
                    } else {
                        // i stays on the letter that did not fit, so it opens the next line.
                        line.end = i;  // a word wider than the box: break between its letters
                    }
                    wrapped = true;
                    break;
                }
                line.width = right;
                seenWord = true;
            }
            pen = right;
            previous = c;
            ++i;
        }
        if (!wrapped) {
            line.end = i;
        }
        lines.push_back(line);
        // A wrapped line has already placed i at the next line's start; the step past '\n' below
        // would swallow a character.
        if (wrapped) {
            continue;
        }
        if (i >= text.size()) {
            break;
        }
        ++i;  // past the '\n'; a text ending in '\n' ends with an empty line
    }
}

float LineAdvance(const Font& font, float scale, float lineSpacing) {
    return font.lineHeight() * scale * lineSpacing;
}

// From the first line's ascent to the last line's descent. With ascent 24, descent -6, line height
// 36, scale 0.5 and spacing 1, three lines take 15 + 2 * 18 = 51.
float BlockHeight(const Font& font, size_t lines, float scale, float lineSpacing) {
    if (lines == 0) {
        return 0.0f;
    }
    return (font.ascent() - font.descent()) * scale +
           static_cast<float>(lines - 1) * LineAdvance(font, scale, lineSpacing);
}

void DecodeInto(std::string_view utf8, std::u32string& out) {
    out.clear();
    // A codepoint takes at least one byte, so the byte count is enough room.
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        size_t length = 0;
        char32_t cp = 0;
        char32_t smallest = 0;  // anything below is an overlong encoding
        // Bytes that cannot start a sequence, such as 0x80 to 0xC1 and 0xF5 upwards, match no
        // branch and leave length at 0, which marks them invalid.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, cp = lead & 0x1F, smallest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, cp = lead & 0x0F, smallest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, cp = lead & 0x07, smallest = 0x10000;
        }
        bool valid = length != 0 && i + length <= utf8.size();
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        for (size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        valid = valid && cp >= smallest && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (valid) {
            out.push_back(cp);
            i += length;
        } else {
            out.push_back(Replacement);
            // Only the lead byte is skipped, so the bytes after it get their own try: E2 82 41
            // gives '?', '?', 'A'.
            ++i;
        }
    }
}

}  // namespace

// Decoding alone: '\r' stays in, and no font substitution takes place.
std::u32string TextLayout::DecodeUtf8(std::string_view utf8) {
    std::u32string out;
    DecodeInto(utf8, out);
    return out;
}

std::vector<GlyphQuad> TextLayout::Layout(const Font& font, std::string_view utf8, float fontSize,
                                          const Rect& box, TextAlignment alignment, bool wrap,
                                          float lineSpacing) {
    std::vector<GlyphQuad> quads;
    LayoutInto(quads, font, utf8, fontSize, box, alignment, wrap, lineSpacing);
    return quads;
}

void TextLayout::LayoutInto(std::vector<GlyphQuad>& quads, const Font& font, std::string_view utf8,
                            float fontSize, const Rect& box, TextAlignment alignment, bool wrap,
                            float lineSpacing) {
    quads.clear();
    // Written as a negation so that NaN is refused too. The list is already cleared, so the caller
    // gets no stale quads.
    if (!(fontSize > 0.0f)) {
        return;
    }
    const float scale = fontSize / font.pixelHeight();
    Scratch& scratch = ScratchSpace();
    Prepare(font, utf8, scratch.decoded, scratch.text);
    const std::u32string& text = scratch.text;
    // The box is converted to baked pixels: at scale 0.5, a box 100 wide allows 200.
    const float limit = wrap ? std::max(box.width, 0.0f) / scale : std::numeric_limits<float>::infinity();
    BreakLines(font, text, limit, scratch.lines);
    const std::vector<Line>& lines = scratch.lines;

    const float blockHeight = BlockHeight(font, lines.size(), scale, lineSpacing);
    // top is the upper edge of the text block. For a box from 0 to 100 and a block 40 high, Middle
    // gives 50 + 20 = 70. A block taller than the box sticks out rather than being cut.
    float top = box.yMax();
    if (alignment.vertical == VerticalAlignment::Middle) {
        top = box.center().y + blockHeight * 0.5f;
    } else if (alignment.vertical == VerticalAlignment::Bottom) {
        top = box.yMin() + blockHeight;
    }
    const float advance = LineAdvance(font, scale, lineSpacing);

    for (size_t l = 0; l < lines.size(); ++l) {
        const Line& line = lines[l];
        const float width = line.width * scale;
        float x = box.xMin();
        if (alignment.horizontal == HorizontalAlignment::Center) {
            x = box.center().x - width * 0.5f;
        } else if (alignment.horizontal == HorizontalAlignment::Right) {
            x = box.xMax() - width;
        }
        // y points up, so lines go down by subtraction: top 70, scaled ascent 12 and advance 18
        // put the baselines at 58, 40, 22.
        const float baseline = top - font.ascent() * scale - static_cast<float>(l) * advance;
        float pen = 0.0f;
        char32_t previous = 0;
        for (size_t i = line.begin; i < line.end; ++i) {
            const char32_t c = text[i];
            // The pen must move as it does in BreakLines, kerning first and then the advance, or
            // the glyphs would not fill the width the alignment used.
            if (previous) {
                pen += font.Kerning(previous, c);
            }
            const Font::Glyph& glyph = font.GetGlyph(c);
            const Rect& p = glyph.pixelRect;
            // Glyphs without an area, such as a space, give no quad but still move the pen, so the
            // list can be shorter than the text.
            if (p.width > 0.0f && p.height > 0.0f) {
                quads.push_back(
                    {Rect(x + (pen + p.x) * scale, baseline + p.y * scale, p.width * scale, p.height * scale),
                     glyph.uvRect, static_cast<uint32_t>(c), static_cast<int>(l)});
            }
            pen += glyph.advance;
            previous = c;
        }
    }
}

glm::vec2 TextLayout::Measure(const Font& font, std::string_view utf8, float fontSize, float wrapWidth,
                              float lineSpacing) {
    if (!(fontSize > 0.0f)) {
        return {0.0f, 0.0f};
    }
    const float scale = fontSize / font.pixelHeight();
    Scratch& scratch = ScratchSpace();
    Prepare(font, utf8, scratch.decoded, scratch.text);
    // An infinite wrapWidth stays infinite after the division, which turns wrapping off; a
    // negative one counts as zero.
    BreakLines(font, scratch.text, std::max(wrapWidth, 0.0f) / scale, scratch.lines);
    const std::vector<Line>& lines = scratch.lines;
    float widest = 0.0f;
    for (const Line& line : lines) {
        // The result can exceed wrapWidth when a single glyph is wider than it.
        widest = std::max(widest, line.width);
    }
    return {widest * scale, BlockHeight(font, lines.size(), scale, lineSpacing)};
}

}  // namespace Engine
