#pragma once

#include <optional>

#include <glm/mat4x4.hpp>

#include "engine/math/Rect.h"
#include "engine/scene/Component.h"

namespace Engine {

// Clips the graphics of its object and of everything below it to the rectangle of the RectTransform on
// its object (without one it clips nothing). Clipping is done on the CPU: the canvas cuts each quad and
// its uv (ClipQuad), so it costs no stencil and no extra pass.
//
// Limitation: a quad is a rectangle in its own object's plane, so the cut is exact only when that plane
// is the mask's plane (or parallel to it) and the two are turned against each other by a multiple of
// 90 degrees about its normal. Any other turn clips to the box around the mask's outline as seen in
// the graphic's plane, which shows a little more than the mask near its corners.
class RectMask2D : public Component {
public:
    // The mask's rectangle in the local XY plane of an object with this world-to-local matrix, or nothing
    // without a RectTransform. `exact` (when given) says whether the rectangle is the mask itself rather
    // than the box around it (see above).
    std::optional<Rect> ClipRectIn(const glm::mat4& worldToLocal, bool* exact = nullptr) const;
};

}  // namespace Engine
