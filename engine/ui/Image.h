#pragma once

#include "engine/math/Rect.h"
#include "engine/ui/Graphic.h"

namespace Engine {

class Texture;

// Shows a sprite: a texture (not owned) and the part of it that holds the picture (spriteRect, in texture
// space, 0,0 bottom-left; the whole texture by default), stretched over its rectangle and tinted by its
// colour. Without a sprite it is a plain quad in its colour, so a transparent colour hides it entirely.
class Image : public Graphic {
public:
    Texture* sprite() const { return _sprite; }
    // The sprite and the part of the texture it covers.
    void SetSprite(Texture* sprite, const Rect& spriteRect = Rect(0.0f, 0.0f, 1.0f, 1.0f));
    const Rect& spriteRect() const { return _spriteRect; }

    Texture* mainTexture() const override { return _sprite; }
    void PopulateQuads(const Rect& rect, std::vector<UIQuad>& quads) const override;

private:
    Texture* _sprite = nullptr;
    Rect _spriteRect{0.0f, 0.0f, 1.0f, 1.0f};
};

}  // namespace Engine
