/*
 * Lays out a string into tinted glyph quads and supplies the font atlas texture they sample.
 * Setters only store values and mark the vertices dirty; the layout itself runs in PopulateQuads.
 * Measuring, layout and the texture all take their font from usedFont(), so the quads' uv and the
 * atlas belong together.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "engine/platform/Application.h"
#include "engine/render/Font.h"
#include "engine/render/SpriteBatch.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

namespace {
// Baked large enough that the HUD's biggest text stays smooth when scaled down.
constexpr float DefaultFontPixelHeight = 64.0f;
std::unique_ptr<Font> g_defaultFont;
}  // namespace

Text::Text() = default;
Text::~Text() = default;

Font& Text::DefaultFont() {
    // Loaded on first use, then kept and shared by the texts that have no font of their own.
    if (!g_defaultFont) {
        const std::filesystem::path file =
            std::filesystem::path(Application::assetsPath()) / "fonts" / "Quicksand-Bold.ttf";
        g_defaultFont = Font::Load(file, DefaultFontPixelHeight);
    }
    return *g_defaultFont;
}

Font& Text::usedFont() const {
    return _font != nullptr ? *_font : DefaultFont();
}

void Text::SetText(std::string text) {
    if (text != _text) {
        _text = std::move(text);
        SetVerticesDirty();
    }
}

void Text::SetFont(Font* font) {
    if (font != _font) {
        _font = font;
        SetVerticesDirty();
    }
}

void Text::SetFontSize(float size) {
    size = std::max(size, 0.0f);
    if (size != _fontSize) {
        _fontSize = size;
        SetVerticesDirty();
    }
}

void Text::SetAlignment(const TextAlignment& alignment) {
    _alignment = alignment;
    SetVerticesDirty();
}

void Text::SetWrap(bool wrap) {
    if (wrap != _wrap) {
        _wrap = wrap;
        SetVerticesDirty();
    }
}

void Text::SetLineSpacing(float spacing) {
    if (spacing != _lineSpacing) {
        _lineSpacing = spacing;
        SetVerticesDirty();
    }
}

glm::vec2 Text::preferredSize() const {
    const RectTransform* rt = rectTransform();
    // An infinite width means no wrapping. With wrap on, the result depends on the current width
    // of the rectangle.
    const float wrapWidth =
        _wrap && rt != nullptr ? rt->rect().width : std::numeric_limits<float>::infinity();
    return TextLayout::Measure(usedFont(), _text, _fontSize, wrapWidth, _lineSpacing);
}

Texture* Text::mainTexture() const {
    const Font& font = usedFont();
    // The texture is built on first demand and again when the font in use is a different object,
    // so SetFont need not touch it. The comparison is by address only.
    if (_atlasFont != &font || !_atlas) {
        const Font::Atlas& atlas = font.atlas();
        _atlas = std::make_unique<CoverageTexture>(atlas.width, atlas.height, atlas.pixels);
        _atlas->SetName("atlas of " + font.path());
        _atlasFont = &font;
    }
    return _atlas.get();
}

void Text::PopulateQuads(const Rect& rect, std::vector<UIQuad>& quads) const {
    // The negated test also stops a NaN size, which std::max in SetFontSize lets through.
    if (_text.empty() || !(_fontSize > 0.0f)) {
        return;
    }
    for (const GlyphQuad& g : TextLayout::Layout(usedFont(), _text, _fontSize, rect, _alignment, _wrap, _lineSpacing)) {
        // Glyphs without area would add quads that draw nothing.
        if (g.rect.width > 0.0f && g.rect.height > 0.0f) {
            quads.push_back({g.rect, g.uv, color()});
        }
    }
}

}  // namespace Engine
