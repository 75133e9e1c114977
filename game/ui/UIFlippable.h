#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/ui/MeshModifier.h"

namespace GameUI {

// Mirrors the graphic on its object inside the object's own rectangle, left to right and/or top to bottom,
// so one picture serves both ways round (an arrow pointing either way).
class UIFlippable : public Engine::Component, public Engine::IMeshModifier {
public:
    bool Horizontal() const { return horizontal; }
    void SetHorizontal(bool value);
    bool Vertical() const { return vertical; }
    void SetVertical(bool value);

    void ModifyQuads(const Engine::Rect& rect, std::vector<Engine::UIQuad>& quads) override;

private:
    // The graphic on this object builds its quads again.
    void Rebuild();

    bool horizontal = false;
    bool vertical = false;
};

}  // namespace GameUI
