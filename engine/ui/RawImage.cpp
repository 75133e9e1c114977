/*
 * Draws its whole rectangle as a single quad and marks the vertices dirty only when the uv really
 * changes.
 */
#include "engine/ui/RawImage.h"

namespace Engine {

void RawImage::SetUVRect(const Rect& uv) {
    if (!(uv == _uvRect)) {
        _uvRect = uv;
        SetVerticesDirty();
    }
}

void RawImage::PopulateQuads(const Rect& rect, std::vector<UIQuad>& quads) const {
    quads.push_back({rect, _uvRect, color()});
}

}  // namespace Engine
