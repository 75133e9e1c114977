#pragma once

#include <glm/vec2.hpp>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"

namespace Engine {

// One textured, tinted quad of a UI graphic, in the local XY plane of the graphic's object: what a graphic
// hands to its canvas to draw (after clipping). uv is the part of the graphic's texture it shows; a uv
// with a negative width (height) shows the texture mirrored left to right (top to bottom).
struct UIQuad {
    Rect rect;
    Rect uv{0.0f, 0.0f, 1.0f, 1.0f};
    Color color = Color::White();
};

// Cuts `quad` down to `clip` (in the same space), shrinking its uv rectangle in proportion, so what stays
// visible shows the same texels as before the cut. False (quad left as it was) when nothing is left, or
// when the quad has no area to begin with.
bool ClipQuad(UIQuad& quad, const Rect& clip);

// Mirrors the quad's corners about `centre`: x becomes 2 * centre.x - x (horizontal), y becomes
// 2 * centre.y - y (vertical). The rectangle stays a rectangle with a positive size; each corner keeps
// the texel it showed, so the uv rectangle flips along the mirrored axis.
void MirrorQuad(UIQuad& quad, const glm::vec2& centre, bool horizontal, bool vertical);

}  // namespace Engine
