/*
 * Turns a TrueType or OpenType file into a single glyph atlas with metrics and kerning. Load does
 * all the work: it validates the file, collects the codepoints to include, packs them with
 * stb_truetype into a bitmap that grows until they fit, and converts the result to bottom-up rows
 * and y-up rectangles. Its lists codepoints, glyphIndices and packed run in parallel, so one index
 * means the same glyph in each. The lookup methods only read the finished maps, and '?' is packed
 * whatever the range, so GetGlyph has an answer for every codepoint.
 */
#include "engine/render/Font.h"

#include <algorithm>

#include <stb_truetype.h>

#include "engine/core/JsonFile.h"

namespace Engine {

namespace {

constexpr uint32_t Fallback = '?';
constexpr int Oversampling = 2;
constexpr int Padding = 2;  // texels between glyphs, so bilinear sampling never bleeds into a neighbour
constexpr int MaxAtlasSide = 4096;

// Font files store their numbers big-endian, whatever the machine. Neither reader checks bounds;
// the caller must know that the bytes exist.
uint32_t ReadU16(const std::vector<unsigned char>& d, size_t at) {
    return (d[at] << 8) | d[at + 1];
}
uint32_t ReadU32(const std::vector<unsigned char>& d, size_t at) {
    // The bytes are widened before shifting: a plain unsigned char promotes to int, where a top
    // byte of 0x80 or more would not fit after a shift by 24.
    return (uint32_t{d[at]} << 24) | (uint32_t{d[at + 1]} << 16) | (uint32_t{d[at + 2]} << 8) | d[at + 3];
}

// stb_truetype trusts the file's table directory; check that every table lies inside the file before
// handing it over, so a truncated or foreign file is an error instead of a wild read.
bool TablesInsideFile(const std::vector<unsigned char>& data, size_t offset) {
    if (data.size() < offset + 12) {
        return false;
    }
    const size_t tables = ReadU16(data, offset + 4);
    // The directory is a 12-byte header followed by 16 bytes per table, so 10 tables at offset 0
    // need at least 172 bytes. This must hold before the loop reads the records.
    if (tables == 0 || data.size() < offset + 12 + 16 * tables) {
        return false;
    }
    for (size_t t = 0; t < tables; ++t) {
        const size_t record = offset + 12 + 16 * t;
        const uint64_t start = ReadU32(data, record + 8);
        const uint64_t length = ReadU32(data, record + 12);
        // Table positions count from the start of the file, not from `offset`. The sum is made in
        // 64 bits because in 32 bits a start of 0xFFFFFFF0 plus a length of 0x20 would wrap to
        // 0x10 and pass.
        if (start + length > data.size()) {
            return false;
        }
    }
    return true;
}

// Packs an ordered pair into one map key, left in the high half: 'A' (0x41) before 'V' (0x56) is
// 0x0000004100000056, and the reverse order is a different key.
uint64_t PairKey(uint32_t left, uint32_t right) {
    return (uint64_t{left} << 32) | right;
}

}  // namespace

std::unique_ptr<Font> Font::Load(const std::filesystem::path& file, float pixelHeight, uint32_t firstChar,
                                 uint32_t lastChar) {
    const std::string name = file.string();
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(pixelHeight >= 1.0f && pixelHeight <= 1024.0f)) {
        throw std::invalid_argument("Font '" + name + "': pixel height must be 1..1024");
    }
    // The upper limit is the last Unicode codepoint; it also keeps the `cp <= lastChar` loop below
    // from wrapping round and running forever.
    if (firstChar > lastChar || lastChar > 0x10FFFF) {
        throw std::invalid_argument("Font '" + name + "': bad character range");
    }

    std::vector<unsigned char> data;
    try {
        const std::string bytes = JsonFile::ReadBytes(file);
        data.assign(bytes.begin(), bytes.end());
    } catch (const JsonFileError& e) {
        throw FontError("Font '" + name + "': " + e.reason());
    }
    const int offset = data.size() >= 12 ? stbtt_GetFontOffsetForIndex(data.data(), 0) : -1;
    // stb keeps a pointer into `data` rather than a copy, so the bytes must stay alive and unmoved
    // until the last call that uses `info`.
    stbtt_fontinfo info;
    if (offset < 0 || !TablesInsideFile(data, static_cast<size_t>(offset)) ||
        !stbtt_InitFont(&info, data.data(), offset)) {
        throw FontError("Font '" + name + "': not a TrueType or OpenType font");
    }

    auto font = std::unique_ptr<Font>(new Font());
    font->_path = name;
    font->_pixelHeight = pixelHeight;
    font->_firstChar = firstChar;
    font->_lastChar = lastChar;
    // The scale makes ascent minus descent equal pixelHeight. With 1900 and -500 font units at 24
    // px it is 0.01, giving an ascent of 19 and a descent of -5, below the baseline.
    const float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    font->_ascent = ascent * scale;
    font->_descent = descent * scale;
    font->_lineGap = lineGap * scale;

    // Only codepoints the font really has take atlas space; everything else falls back to '?'.
    std::vector<int> codepoints;
    std::vector<int> glyphIndices;
    auto want = [&](uint32_t cp) {
        const int glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
        // Glyph 0 is the font's "missing" glyph. It is accepted for '?' alone, so a font without a
        // question mark still gets a fallback entry.
        if (glyph != 0 || cp == Fallback) {
            codepoints.push_back(static_cast<int>(cp));
            glyphIndices.push_back(glyph);
        }
    };
    for (uint32_t cp = firstChar; cp <= lastChar; ++cp) {
        want(cp);
    }
    // Inside the range the loop has already added '?'; a second call would pack it twice.
    if (Fallback < firstChar || Fallback > lastChar) {
        want(Fallback);
    }

    // Grow the atlas until everything fits, wider first (256x256, 512x256, 512x512, ...).
    std::vector<stbtt_packedchar> packed(codepoints.size());
    std::vector<unsigned char> bitmap;
    int width = 256, height = 256;
    for (;;) {
        // Each attempt starts from an empty bitmap of the new size, since a failed one may have
        // drawn some of the glyphs.
        bitmap.assign(static_cast<size_t>(width) * height, 0);
        stbtt_pack_context context;
        if (!stbtt_PackBegin(&context, bitmap.data(), width, height, 0, Padding, nullptr)) {
            throw FontError("Font '" + name + "': cannot start packing glyphs");
        }
        stbtt_PackSetOversampling(&context, Oversampling, Oversampling);
        stbtt_pack_range range{};
        range.font_size = pixelHeight;
        range.array_of_unicode_codepoints = codepoints.data();
        range.num_chars = static_cast<int>(codepoints.size());
        range.chardata_for_range = packed.data();
        const int fitted = stbtt_PackFontRanges(&context, data.data(), 0, &range, 1);
        // Ends the packing before the result is looked at, so its working memory is released on
        // success, on retry and on the throw below.
        stbtt_PackEnd(&context);
        if (fitted) {
            break;
        }
        if (width == MaxAtlasSide && height == MaxAtlasSide) {
            throw FontError("Font '" + name + "': glyphs do not fit a " + std::to_string(MaxAtlasSide) +
                            " pixel atlas at " + std::to_string(static_cast<int>(pixelHeight)) + " px");
        }
        (width <= height ? width : height) *= 2;
    }

    // stb writes the top row first; the engine's textures start at the bottom.
    font->_atlas.width = width;
    font->_atlas.height = height;
    font->_atlas.pixels.resize(bitmap.size());
    for (int row = 0; row < height; ++row) {
        std::copy_n(bitmap.begin() + static_cast<ptrdiff_t>(row) * width, width,
                    font->_atlas.pixels.begin() + static_cast<ptrdiff_t>(height - 1 - row) * width);
    }

    for (size_t i = 0; i < codepoints.size(); ++i) {
        const stbtt_packedchar& pc = packed[i];
        Glyph glyph;
        glyph.codepoint = static_cast<uint32_t>(codepoints[i]);
        glyph.advance = pc.xadvance;
        // Glyphs without an outline, such as the space, keep their default rectangles and
        // contribute their advance.
        if (!stbtt_IsGlyphEmpty(&info, glyphIndices[i]) && pc.x1 > pc.x0 && pc.y1 > pc.y0) {
            // stb's offsets are y down from the baseline; ours are y up.
            glyph.pixelRect = Rect::MinMax(pc.xoff, -pc.yoff2, pc.xoff2, -pc.yoff);
            // Flipped like the rows: in a 256-high atlas, packed rows 10 to 30 become v 226/256 to
            // 246/256. These boxes count oversampled texels, while pixelRect is in output pixels,
            // so the two differ in size.
            glyph.uvRect =
                Rect::MinMax(static_cast<float>(pc.x0) / width, static_cast<float>(height - pc.y1) / height,
                             static_cast<float>(pc.x1) / width, static_cast<float>(height - pc.y0) / height);
        }
        glyph.bearing = {glyph.pixelRect.x, glyph.pixelRect.yMax()};
        font->_glyphs.emplace(glyph.codepoint, glyph);
    }
    // Cannot throw, because '?' is wanted either by the range loop or by the call after it.
    font->_fallback = font->_glyphs.at(Fallback);

    if (info.kern || info.gpos) {
        // Tries every ordered pair, so the time grows with the square of the glyph count: 95
        // glyphs mean 9025 lookups. Storing just the nonzero values keeps the map small, and
        // Kerning reads a missing pair as 0.
        for (size_t a = 0; a < codepoints.size(); ++a) {
            for (size_t b = 0; b < codepoints.size(); ++b) {
                const int units = stbtt_GetGlyphKernAdvance(&info, glyphIndices[a], glyphIndices[b]);
                if (units != 0) {
                    font->_kerning.emplace(
                        PairKey(static_cast<uint32_t>(codepoints[a]), static_cast<uint32_t>(codepoints[b])),
                        units * scale);
                }
            }
        }
    }
    return font;
}

const Font::Glyph* Font::Find(uint32_t codepoint) const {
    const auto it = _glyphs.find(codepoint);
    return it == _glyphs.end() ? nullptr : &it->second;
}

bool Font::HasGlyph(uint32_t codepoint) const {
    // The range test matters for a '?' added from outside the requested range: it is in the map
    // but does not count as a glyph of its own.
    return codepoint >= _firstChar && codepoint <= _lastChar && Find(codepoint) != nullptr;
}

const Font::Glyph& Font::GetGlyph(uint32_t codepoint) const {
    // The fallback still carries '?' as its codepoint, so a caller can tell from the result that a
    // substitution took place.
    return HasGlyph(codepoint) ? *Find(codepoint) : _fallback;
}

float Font::Kerning(uint32_t left, uint32_t right) const {
    const auto it = _kerning.find(PairKey(left, right));
    return it == _kerning.end() ? 0.0f : it->second;
}

}  // namespace Engine
