/*
 * Keeps a line-up of enabled texts and turns each one's string into glyph quads for a sprite
 * batch. Setters that affect layout only mark it dirty; the work is done when the glyphs are next
 * asked for. The font atlas texture is built on demand and kept until the font changes, while a
 * colour change touches neither.
 */
#include "engine/render/ScreenText.h"

#include <algorithm>

#include "engine/render/Font.h"
#include "engine/render/SpriteBatch.h"

namespace Engine {

namespace {
// Non-owning pointers, added on enable and removed on disable.
std::vector<ScreenText*> g_texts;
}  // namespace

ScreenText::ScreenText() = default;
ScreenText::~ScreenText() = default;

const std::vector<ScreenText*>& ScreenText::enabledTexts() {
    return g_texts;
}

void ScreenText::OnEnable() {
    g_texts.push_back(this);
}

void ScreenText::OnDisable() {
    std::erase(g_texts, this);
}

void ScreenText::SetText(std::string text) {
    if (text != _text) {
        _text = std::move(text);
        _layoutDirty = true;
    }
}

void ScreenText::SetFont(Font* font) {
    if (font != _font) {
        _font = font;
        // The texture belongs to the old font; Prepare builds one for the new font when next
        // called.
        _atlas.reset();
        _layoutDirty = true;
    }
}

void ScreenText::SetFontSize(float pixels) {
    // Clamped before the comparison, so setting -5 on a size of 0 changes nothing.
    pixels = std::max(pixels, 0.0f);
    if (pixels != _fontSize) {
        _fontSize = pixels;
        _layoutDirty = true;
    }
}

void ScreenText::SetRect(const Rect& rect) {
    if (!(rect == _rect)) {
        _rect = rect;
        _layoutDirty = true;
    }
}

void ScreenText::SetAlignment(const TextAlignment& alignment) {
    _alignment = alignment;
    _layoutDirty = true;
}

void ScreenText::SetWrap(bool wrap) {
    if (wrap != _wrap) {
        _wrap = wrap;
        _layoutDirty = true;
    }
}

const std::vector<GlyphQuad>& ScreenText::glyphs() {
    if (_layoutDirty) {
        if (_font != nullptr && _fontSize > 0.0f) {
            _glyphs = TextLayout::Layout(*_font, _text, _fontSize, _rect, _alignment, _wrap);
        } else {
            // Without a font or a positive size the old quads are dropped, so stale text is not
            // drawn.
            _glyphs.clear();
        }
        _layoutDirty = false;
    }
    return _glyphs;
}

void ScreenText::Prepare() {
    if (_font != nullptr && !_atlas) {
        const Font::Atlas& atlas = _font->atlas();
        _atlas = std::make_unique<CoverageTexture>(atlas.width, atlas.height, atlas.pixels);
        _atlas->SetName("atlas of " + _font->path());
    }
    if (_atlas) {
        // Called for its effect of creating the GPU texture; the handle itself is not needed.
        _atlas->NativeHandle();
    }
}

void ScreenText::Draw(SpriteBatch& batch) {
    // Calling glyphs() here also refreshes the layout, which the loop below relies on as it reads
    // _glyphs directly.
    if (_font == nullptr || _color.a <= 0.0f || glyphs().empty()) {
        return;
    }
    Prepare();
    for (const GlyphQuad& g : _glyphs) {
        // Quads without area are skipped, as they would cover no pixels.
        if (g.rect.width > 0.0f && g.rect.height > 0.0f) {
            batch.DrawCoverage(_atlas.get(), g.rect, g.uv, _color);
        }
    }
}

}  // namespace Engine
