/*
 * Bakes the sprite's texture rectangle into one quad; swapping only the texture keeps the built
 * quads, which don't hold it.
 */
#include "engine/ui/Image.h"

namespace Engine {

void Image::SetSprite(Texture* sprite, const Rect& spriteRect) {
    _sprite = sprite;
    if (!(spriteRect == _spriteRect)) {
        _spriteRect = spriteRect;
        SetVerticesDirty();
    }
}

void Image::PopulateQuads(const Rect& rect, std::vector<UIQuad>& quads) const {
    quads.push_back({rect, _spriteRect, color()});
}

}  // namespace Engine
