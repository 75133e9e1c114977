#pragma once

#include "engine/math/Color.h"
#include "engine/math/Rect.h"

namespace Engine {

// One textured, tinted quad of a UI graphic, in the local XY plane of the graphic's object: what a graphic
// hands to its canvas to draw (after clipping). uv is the part of the graphic's texture it shows.
struct UIQuad {
    Rect rect;
    Rect uv{0.0f, 0.0f, 1.0f, 1.0f};
    Color color = Color::White();
};

// Cuts `quad` down to `clip` (in the same space), shrinking its uv rectangle in proportion, so what stays
// visible shows the same texels as before the cut. False (quad left as it was) when nothing is left, or
// when the quad has no area to begin with.
bool ClipQuad(UIQuad& quad, const Rect& clip);

}  // namespace Engine
