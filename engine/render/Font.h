#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/math/Rect.h"

namespace Engine {

// A font file that cannot be used (missing, unreadable, not a TrueType/OpenType font, or its glyphs do
// not fit the largest atlas). The message names the file.
class FontError : public std::runtime_error {
public:
    explicit FontError(const std::string& message) : std::runtime_error(message) {}
};

// A TrueType font baked at one pixel height into a single-channel glyph atlas on the CPU, with the
// metrics TextLayout needs. Nothing here touches the GPU: the GL side uploads atlas() as a one-channel
// (R8) texture with bilinear filtering and samples its red channel as coverage (alpha).
//
// Baking: stb_truetype's packer with 2x2 oversampling and 2 texels of padding, so the bitmaps stay
// smooth when drawn scaled or between pixels. The atlas holds plain coverage (0 = empty, 255 = inside),
// not a distance field.
//
// Coordinates: atlas row 0 is the BOTTOM row and uv (0, 0) its bottom-left corner, like Texture2D, so
// the bytes upload as they are. Glyph metrics are in pixels at the baked height, y up, relative to the
// pen position on the baseline.
class Font {
public:
    struct Atlas {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> pixels;  // width * height coverage bytes, row 0 at the bottom
    };

    struct Glyph {
        uint32_t codepoint = 0;
        float advance = 0.0f;  // pen movement after the glyph
        // The bitmap's top-left corner relative to the pen on the baseline: x to the right, y up
        // (pixelRect.x, pixelRect.yMax()).
        glm::vec2 bearing{0.0f};
        Rect pixelRect;  // where the bitmap goes, relative to the pen on the baseline (empty for a space)
        Rect uvRect;     // the bitmap in the atlas, 0..1, origin bottom-left
    };

    // Bakes the codepoints firstChar..lastChar (and '?', the stand-in for anything missing). Throws
    // FontError naming the file; std::invalid_argument for a bad height or range.
    static std::unique_ptr<Font> Load(const std::filesystem::path& file, float pixelHeight,
                                      uint32_t firstChar = 32, uint32_t lastChar = 255);

    const std::string& path() const { return _path; }
    float pixelHeight() const { return _pixelHeight; }
    uint32_t firstChar() const { return _firstChar; }
    uint32_t lastChar() const { return _lastChar; }

    // Above the baseline (positive), below it (negative), and the extra gap between lines, in pixels.
    float ascent() const { return _ascent; }
    float descent() const { return _descent; }
    float lineGap() const { return _lineGap; }
    float lineHeight() const { return _ascent - _descent + _lineGap; }  // baseline to baseline

    const Atlas& atlas() const { return _atlas; }

    // True when the font has a glyph for the codepoint and it was baked.
    bool HasGlyph(uint32_t codepoint) const;
    // The codepoint's glyph, or '?' for one the atlas lacks.
    const Glyph& GetGlyph(uint32_t codepoint) const;
    // Extra pen movement between two codepoints (usually negative or zero), in pixels.
    float Kerning(uint32_t left, uint32_t right) const;
    size_t kerningPairCount() const { return _kerning.size(); }

private:
    Font() = default;
    const Glyph* Find(uint32_t codepoint) const;

    std::string _path;
    float _pixelHeight = 0.0f;
    uint32_t _firstChar = 0;
    uint32_t _lastChar = 0;
    float _ascent = 0.0f;
    float _descent = 0.0f;
    float _lineGap = 0.0f;
    Atlas _atlas;
    std::unordered_map<uint32_t, Glyph> _glyphs;   // what the font has in the range, and '?'
    Glyph _fallback;                               // '?'
    std::unordered_map<uint64_t, float> _kerning;  // (left << 32 | right) -> pixels, non-zero pairs only
};

}  // namespace Engine
