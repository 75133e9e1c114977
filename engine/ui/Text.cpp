#include "engine/ui/Text.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>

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

namespace {

// One atlas texture a font, for as long as some text draws with it: a texture of its own for every label
// would hold the atlas again for each (1 MiB apiece for the default font). The path and size guard
// against a font made later at the address of one that is gone.
std::shared_ptr<CoverageTexture> SharedAtlas(const Font& font) {
    struct Entry {
        std::weak_ptr<CoverageTexture> texture;
        std::string path;
        float pixelHeight = 0.0f;
    };
    static std::unordered_map<const Font*, Entry> atlases;
    std::erase_if(atlases, [](const auto& entry) { return entry.second.texture.expired(); });
    Entry& entry = atlases[&font];
    std::shared_ptr<CoverageTexture> texture = entry.texture.lock();
    const Font::Atlas& atlas = font.atlas();
    if (!texture || entry.path != font.path() || entry.pixelHeight != font.pixelHeight() ||
        texture->width() != atlas.width || texture->height() != atlas.height) {
        texture = std::make_shared<CoverageTexture>(atlas.width, atlas.height, atlas.pixels);
        texture->SetName("atlas of " + font.path());
        entry = {texture, font.path(), font.pixelHeight()};
    }
    return texture;
}

}  // namespace

Texture* Text::mainTexture() const {
    const Font& font = usedFont();
    if (_atlasFont != &font || !_atlas) {
        _atlas = SharedAtlas(font);
        _atlasFont = &font;
    }
    return _atlas.get();
}

void Text::PopulateQuads(const Rect& rect, std::vector<UIQuad>& quads) const {
    if (_text.empty() || !(_fontSize > 0.0f)) {
        return;
    }
    // One list for every text's layout (the main thread draws them one at a time), kept at its size.
    thread_local std::vector<GlyphQuad> glyphs;
    TextLayout::LayoutInto(glyphs, usedFont(), _text, _fontSize, rect, _alignment, _wrap, _lineSpacing);
    for (const GlyphQuad& g : glyphs) {
        if (g.rect.width > 0.0f && g.rect.height > 0.0f) {
            quads.push_back({g.rect, g.uv, color()});
        }
    }
}

}  // namespace Engine
