#pragma once

#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace Tools {

// Swizzles between the ground plane (x, z) and 2D (x, y), and small vector helpers.
class VectorUtils {
public:
    static constexpr glm::vec3 XZY(const glm::vec3& v) { return {v.x, v.z, v.y}; }
    static constexpr glm::vec2 XZ(const glm::vec3& v) { return {v.x, v.z}; }
    static constexpr glm::vec3 XZ0(const glm::vec3& v) { return {v.x, v.z, 0.0f}; }
    static constexpr glm::vec3 X0Z(const glm::vec3& v) { return {v.x, 0.0f, v.z}; }
    static constexpr glm::vec3 Z0X(const glm::vec3& v) { return {v.z, 0.0f, v.x}; }

    static constexpr glm::vec3 X0Y(const glm::vec2& v) { return {v.x, 0.0f, v.y}; }
    static constexpr glm::vec3 X0Y(const glm::ivec2& v) {
        return {static_cast<float>(v.x), 0.0f, static_cast<float>(v.y)};
    }
    static constexpr glm::vec3 XY1(const glm::vec2& v) { return {v.x, v.y, 1.0f}; }
    static constexpr glm::vec3 XY1(const glm::ivec2& v) {
        return {static_cast<float>(v.x), static_cast<float>(v.y), 1.0f};
    }

    // Component-wise; division by a zero component gives inf/nan as plain float division does.
    static constexpr glm::vec3 Divide(const glm::vec3& a, const glm::vec3& b) {
        return {a.x / b.x, a.y / b.y, a.z / b.z};
    }
    static constexpr glm::vec2 Divide(const glm::vec2& a, const glm::vec2& b) {
        return {a.x / b.x, a.y / b.y};
    }

    // (length of dimension 0, length of dimension 1) of a grid stored as rows; rows are taken to be equally
    // long, so the first row gives dimension 1 (0 when there are no rows).
    template <typename T>
    static glm::ivec2 GetSize(const std::vector<std::vector<T>>& grid) {
        return {static_cast<int>(grid.size()), grid.empty() ? 0 : static_cast<int>(grid.front().size())};
    }
};

}  // namespace Tools
