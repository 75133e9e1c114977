/*
 * A plain RGBA value that converts to and from glm::vec4 and blends per component, usable in
 * constant expressions. Nothing clamps the components themselves.
 */
#pragma once

#include <glm/vec4.hpp>

namespace Engine {

// RGBA colour, components nominally 0..1.
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    // A default Color is therefore fully transparent, while the constructor taking r, g and b
    // alone makes an opaque one.
    float a = 0.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    explicit constexpr Color(const glm::vec4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}

    constexpr glm::vec4 ToVec4() const { return {r, g, b, a}; }

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }

    // Component-wise linear blend, t clamped to 0..1.
    static constexpr Color Lerp(const Color& a, const Color& b, float t) {
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        return LerpUnclamped(a, b, t);
    }
    static constexpr Color LerpUnclamped(const Color& a, const Color& b, float t) {
        // Outside 0..1 this extrapolates: going from 0 to 1 with t = 1.5 gives 1.5. Alpha is
        // blended like the rest, without premultiplying.
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }

    // Exact equality; the game's tolerant comparison lives in foundation's Utils.
    constexpr bool operator==(const Color&) const = default;
};

}  // namespace Engine
