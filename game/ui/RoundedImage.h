#pragma once

#include <memory>

#include "engine/ui/Graphic.h"

namespace Engine {
class Texture;
class Texture2D;
}  // namespace Engine

namespace GameUI {

// A soft rounded rectangle in its colour: the corners are quarter discs of `radius` canvas units (at most
// half the shorter side, so a square with half its side as radius is a circle), cut from a disc texture
// as nine non-overlapping quads, so a translucent colour shows evenly. Without a disc texture the corners
// are square.
class RoundedImage : public Engine::Graphic {
public:
    float radius() const { return _radius; }
    void SetRadius(float radius);
    // The disc the corners are cut from (not owned): MakeDiscTexture makes one.
    void SetDisc(Engine::Texture* disc);

    Engine::Texture* mainTexture() const override { return _disc; }
    void PopulateQuads(const Engine::Rect& rect, std::vector<Engine::UIQuad>& quads) const override;

    // A white disc with a smooth one-texel rim on a transparent square of `size` texels.
    static std::unique_ptr<Engine::Texture2D> MakeDiscTexture(int size);

private:
    float _radius = 0.0f;
    Engine::Texture* _disc = nullptr;
};

}  // namespace GameUI
