#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/render/TextLayout.h"
#include "engine/scene/Component.h"

namespace Engine {

class CoverageTexture;
class Font;
class SpriteBatch;

// Text drawn over the picture in the screen-space UI stage of every camera that sees its object's layer:
// UTF-8 text laid out (TextLayout) in a rectangle given in pixels of the camera's target, origin
// bottom-left. The font is not owned; its atlas goes to the GPU once, on first draw.
class ScreenText : public Component {
public:
    ScreenText();
    ~ScreenText() override;

    const std::string& text() const { return _text; }
    void SetText(std::string text);
    Font* font() const { return _font; }
    void SetFont(Font* font);
    // Pixel height of the glyphs (the font is scaled from its baked height).
    float fontSize() const { return _fontSize; }
    void SetFontSize(float pixels);
    const Color& color() const { return _color; }
    void SetColor(const Color& color) { _color = color; }
    const Rect& rect() const { return _rect; }
    void SetRect(const Rect& rect);
    const TextAlignment& alignment() const { return _alignment; }
    void SetAlignment(const TextAlignment& alignment);
    bool wrap() const { return _wrap; }
    void SetWrap(bool wrap);

    // The laid-out glyphs, in pixels (recomputed after a change).
    const std::vector<GlyphQuad>& glyphs();

    // Adds its glyphs to a batch begun in screen space.
    void Draw(SpriteBatch& batch);
    // Sends the font's atlas to the GPU now (the pipeline's Prepare does this).
    void Prepare();

    // Texts enabled on active objects, in the order they were enabled.
    static const std::vector<ScreenText*>& enabledTexts();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::string _text;
    Font* _font = nullptr;
    float _fontSize = 32.0f;
    Color _color = Color::Black();
    Rect _rect;
    TextAlignment _alignment;
    bool _wrap = true;
    std::vector<GlyphQuad> _glyphs;
    bool _layoutDirty = true;
    std::unique_ptr<CoverageTexture> _atlas;  // of _font
};

}  // namespace Engine
