#pragma once

#include "engine/math/Rect.h"
#include "engine/ui/Graphic.h"

namespace Engine {

class Texture;

// Shows a part (uvRect, in texture space: 0,0 bottom-left) of any texture, a render texture included,
// stretched over its rectangle and tinted by its colour. The texture is not owned; null draws white.
class RawImage : public Graphic {
public:
    Texture* texture() const { return _texture; }
    void SetTexture(Texture* texture) { _texture = texture; }
    const Rect& uvRect() const { return _uvRect; }
    void SetUVRect(const Rect& uv);

    Texture* mainTexture() const override { return _texture; }
    void PopulateQuads(const Rect& rect, std::vector<UIQuad>& quads) const override;

private:
    Texture* _texture = nullptr;
    Rect _uvRect{0.0f, 0.0f, 1.0f, 1.0f};
};

}  // namespace Engine
