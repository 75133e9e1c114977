#pragma once

#include <glm/vec2.hpp>

#include "engine/math/Color.h"

namespace CoreMechanic::Paintings {

// One paintable region of a painting; a level makes one waypoint from each.
class Blob {
public:
    Blob() = default;
    Blob(const Engine::Color& color, const glm::vec2& center, float area, float waypointRadius)
        : maskColor(color), centerPosition(center), areaSize(area), radius(waypointRadius) {}

    // The flat colour of the region in the mask; also its waypoint's colour.
    const Engine::Color& MaskColor() const { return maskColor; }
    void SetMaskColor(const Engine::Color& value) { maskColor = value; }

    // Normalized mask coordinates, (0, 0) bottom-left, (1, 1) top-right.
    const glm::vec2& CenterPosition() const { return centerPosition; }
    void SetCenterPosition(const glm::vec2& value) { centerPosition = value; }

    // The region's size in mask pixels as authored; no game logic reads it.
    float AreaSize() const { return areaSize; }
    void SetAreaSize(float value) { areaSize = value; }

    // The waypoint's radius in mask pixels.
    float Radius() const { return radius; }
    void SetRadius(float value) { radius = value; }

    bool operator==(const Blob&) const = default;

private:
    Engine::Color maskColor;
    glm::vec2 centerPosition{0.0f, 0.0f};
    float areaSize = 0.0f;
    float radius = 0.0f;
};

}  // namespace CoreMechanic::Paintings
