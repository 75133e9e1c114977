/*
 * Stores a corner and a size, and derives the other edges on demand. Sizes are not checked or
 * normalised.
 */
#pragma once

#include <algorithm>

#include <glm/vec2.hpp>

namespace Engine {

// An axis-aligned rectangle: x, y is the minimum corner (bottom-left in screen and texture space).
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}

    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr glm::vec2 min() const { return {x, y}; }
    constexpr glm::vec2 max() const { return {x + width, y + height}; }
    constexpr glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr glm::vec2 size() const { return {width, height}; }
    // The minimum edges are inside and the maximum edges outside, so a point on the border between
    // two adjoining rectangles belongs to just one.
    constexpr bool Contains(const glm::vec2& p) const { return p.x >= x && p.x < xMax() && p.y >= y && p.y < yMax(); }
    constexpr bool Overlaps(const Rect& o) const {
        // Strict comparisons: rectangles that merely share an edge, such as x 0..10 and 10..15, do
        // not overlap.
        return o.xMax() > x && o.x < xMax() && o.yMax() > y && o.y < yMax();
    }
    static constexpr Rect MinMax(float xmin, float ymin, float xmax, float ymax) {
        // Swapped bounds give a negative size: xmin 5 and xmax 2 make width -3, and Contains is
        // then false everywhere.
        return {xmin, ymin, xmax - xmin, ymax - ymin};
    }
    constexpr bool operator==(const Rect&) const = default;
};

}  // namespace Engine
