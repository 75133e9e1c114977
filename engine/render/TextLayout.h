#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/math/Rect.h"
#include "engine/render/Font.h"

namespace Engine {

enum class HorizontalAlignment { Left, Center, Right };
enum class VerticalAlignment { Top, Middle, Bottom };

struct TextAlignment {
    HorizontalAlignment horizontal = HorizontalAlignment::Left;
    VerticalAlignment vertical = VerticalAlignment::Top;
};

// One glyph to draw: where (in the layout box's coordinates) and which part of the font's atlas.
struct GlyphQuad {
    Rect rect;
    Rect uv;                 // Font::Glyph::uvRect: origin bottom-left of the atlas
    uint32_t codepoint = 0;  // after substitution ('?' for what the font lacks)
    int line = 0;            // 0 for the first line
};

// Lays out UTF-8 text in a box, y up: the first line sits at the top of the box and later lines go down.
//
// Sizes: glyphs are scaled from the font's baked pixel height to `fontSize`. A line advances by
// lineHeight * lineSpacing; a block of n lines is (ascent - descent) + (n - 1) * that advance tall, and a
// line is as wide as its pen advance up to its last visible glyph (trailing spaces do not count), which is
// what the alignment places.
// Breaking: '\n' always breaks ('\r' is ignored). With wrap on, a line breaks at the last space before
// the glyph that would cross the box's width; the spaces at a wrap point vanish; a word wider than the
// box is broken between letters. Without wrap, lines may overflow the box.
// Decoding: invalid UTF-8 (a stray, truncated, overlong or surrogate sequence) becomes one '?' per bad
// byte; characters the font lacks are drawn as '?'.
class TextLayout {
public:
    static std::vector<GlyphQuad> Layout(const Font& font, std::string_view utf8, float fontSize,
                                         const Rect& box, TextAlignment alignment = {}, bool wrap = true,
                                         float lineSpacing = 1.0f);
    // Layout into `quads` (replacing what it held): laid out again, a text allocates nothing once the
    // list and the layout's own scratch space have grown to its size.
    static void LayoutInto(std::vector<GlyphQuad>& quads, const Font& font, std::string_view utf8, float fontSize,
                           const Rect& box, TextAlignment alignment = {}, bool wrap = true,
                           float lineSpacing = 1.0f);

    // The size Layout's lines take when wrapped at `wrapWidth` (infinity: no wrapping). Zero for no text.
    static glm::vec2 Measure(const Font& font, std::string_view utf8, float fontSize,
                             float wrapWidth = std::numeric_limits<float>::infinity(),
                             float lineSpacing = 1.0f);

    static std::u32string DecodeUtf8(std::string_view utf8);
};

}  // namespace Engine
