#pragma once

#include <vector>

#include "engine/math/Rect.h"
#include "engine/ui/UIQuad.h"

namespace Engine {

// Implemented by a component that rewrites the geometry of the Graphic on its own object (mirroring,
// skewing, recolouring corners...). Whenever the graphic builds its quads, it first populates them
// (Graphic::PopulateQuads) and then hands them to every enabled component on its object that implements
// this interface, in component order, before they are clipped and drawn and before raycasts use them.
//
// The graphic keeps what it built until something changes: a modifier whose settings change must call
// Graphic::SetVerticesDirty() on the graphic of its object so that the next draw rebuilds.
class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    // `rect` is the graphic's RectTransform rect (its object's local coordinates), `quads` what the
    // graphic populated in that space; change, add or remove quads in place.
    virtual void ModifyQuads(const Rect& rect, std::vector<UIQuad>& quads) = 0;
};

}  // namespace Engine
