#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/TextLayout.h"
#include "engine/ui/Graphic.h"

namespace Engine {

class CoverageTexture;
class Font;

// A UI text element: UTF-8 text laid out (TextLayout) inside its RectTransform's rect, in its colour
// (white by default, like every graphic), drawn from the font's glyph atlas by the canvas that holds it.
//
// Sizes are canvas units (pixels on an unscaled screen-space canvas): the font, baked at its own pixel
// height, is scaled to fontSize. Alignment places the block of lines in the rect (Left/Center/Right,
// Top/Middle/Bottom); with wrap on, lines break at spaces to fit the rect's width, otherwise they may
// overflow it. Without a font of its own it uses DefaultFont().
class Text : public Graphic {
public:
    Text();
    ~Text() override;

    const std::string& text() const { return _text; }
    void SetText(std::string text);
    // The font (not owned; null: DefaultFont()).
    Font* font() const { return _font; }
    void SetFont(Font* font);
    float fontSize() const { return _fontSize; }
    void SetFontSize(float size);  // negative sizes count as 0, which draws nothing
    const TextAlignment& alignment() const { return _alignment; }
    void SetAlignment(const TextAlignment& alignment);
    bool wrap() const { return _wrap; }
    void SetWrap(bool wrap);
    float lineSpacing() const { return _lineSpacing; }
    void SetLineSpacing(float spacing);

    // The font drawn with: font(), else DefaultFont().
    Font& usedFont() const;
    // The size the text takes at fontSize, wrapped at the rect's width when wrap is on.
    glm::vec2 preferredSize() const;

    // The game's rounded font (fonts/Quicksand-Bold.ttf under Application::assetsPath()), baked once on
    // first use. Throws FontError naming the file when it cannot be read.
    static Font& DefaultFont();

    Texture* mainTexture() const override;
    bool mainTextureIsCoverage() const override { return true; }
    // One quad per visible glyph, in the text's colour.
    void PopulateQuads(const Rect& rect, std::vector<UIQuad>& quads) const override;

private:
    std::string _text;
    Font* _font = nullptr;
    float _fontSize = 32.0f;
    TextAlignment _alignment;
    bool _wrap = true;
    float _lineSpacing = 1.0f;
    mutable const Font* _atlasFont = nullptr;
    mutable std::shared_ptr<CoverageTexture> _atlas;  // of _atlasFont, shared by every text drawn with it
};

}  // namespace Engine
