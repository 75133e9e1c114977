#include "engine/ui/RectMask2D.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

std::optional<Rect> RectMask2D::ClipRectIn(const glm::mat4& worldToLocal, bool* exact) const {
    const RectTransform* rt = gameObject().GetComponent<RectTransform>();
    if (rt == nullptr) {
        return std::nullopt;
    }
    const glm::mat4 maskToLocal = worldToLocal * transform().localToWorldMatrix();
    std::array<glm::vec3, 4> corners;
    rt->GetLocalCorners(corners);
    glm::vec2 min(INFINITY);
    glm::vec2 max(-INFINITY);
    for (const glm::vec3& c : corners) {
        const glm::vec2 p(maskToLocal * glm::vec4(c, 1.0f));
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    if (exact != nullptr) {
        // Columns 0 and 1 are where the mask's X and Y axes go in the graphic's space. The outline is the
        // box itself when each axis stays in the plane (no z) and lies along X or along Y.
        const glm::vec3 x(maskToLocal[0]);
        const glm::vec3 y(maskToLocal[1]);
        const float scale = std::max({glm::length(x), glm::length(y), 1e-12f});
        const float eps = 1e-4f * scale;
        const bool inPlane = std::abs(x.z) <= eps && std::abs(y.z) <= eps;
        const bool straight =
            (std::abs(x.y) <= eps && std::abs(y.x) <= eps) || (std::abs(x.x) <= eps && std::abs(y.y) <= eps);
        *exact = inPlane && straight;
    }
    return Rect::MinMax(min.x, min.y, max.x, max.y);
}

}  // namespace Engine
