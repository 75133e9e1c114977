#include "engine/ui/UIQuad.h"

#include <algorithm>

namespace Engine {

bool ClipQuad(UIQuad& quad, const Rect& clip) {
    const Rect& r = quad.rect;
    if (!(r.width > 0.0f && r.height > 0.0f)) {
        return false;
    }
    const float xMin = std::max(r.xMin(), clip.xMin());
    const float yMin = std::max(r.yMin(), clip.yMin());
    const float xMax = std::min(r.xMax(), clip.xMax());
    const float yMax = std::min(r.yMax(), clip.yMax());
    if (!(xMax > xMin && yMax > yMin)) {
        return false;
    }
    // Where the kept edges fall within the old quad (0..1), mapped onto its uv: a flipped uv (negative
    // width) stays flipped.
    const float u0 = (xMin - r.x) / r.width;
    const float u1 = (xMax - r.x) / r.width;
    const float v0 = (yMin - r.y) / r.height;
    const float v1 = (yMax - r.y) / r.height;
    const Rect& uv = quad.uv;
    quad.uv = Rect(uv.x + u0 * uv.width, uv.y + v0 * uv.height, (u1 - u0) * uv.width, (v1 - v0) * uv.height);
    quad.rect = Rect::MinMax(xMin, yMin, xMax, yMax);
    return true;
}

}  // namespace Engine

namespace Engine {

void MirrorQuad(UIQuad& quad, const glm::vec2& centre, bool horizontal, bool vertical) {
    Rect& r = quad.rect;
    Rect& uv = quad.uv;
    if (horizontal) {
        // The corner that was at xMin is now at 2cx - xMin, the new right edge: its uv goes there.
        r = Rect(2.0f * centre.x - r.xMax(), r.y, r.width, r.height);
        uv = Rect(uv.x + uv.width, uv.y, -uv.width, uv.height);
    }
    if (vertical) {
        r = Rect(r.x, 2.0f * centre.y - r.yMax(), r.width, r.height);
        uv = Rect(uv.x, uv.y + uv.height, uv.width, -uv.height);
    }
}

}  // namespace Engine
