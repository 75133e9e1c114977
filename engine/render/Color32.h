#pragma once

#include <cmath>
#include <cstdint>

#include "engine/math/Color.h"

namespace Engine {

// An RGBA colour with 8-bit unsigned components, the layout of RGBA8 pixels and PNG files.
struct Color32 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr Color32() = default;
    constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_ = 255) : r(r_), g(g_), b(b_), a(a_) {}

    // Clamped to 0..1 and rounded to the nearest step, as GL converts to unsigned normalised.
    static Color32 FromColor(const Color& c) {
        auto q = [](float v) {
            v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
            return static_cast<uint8_t>(std::lround(v * 255.0f));
        };
        return {q(c.r), q(c.g), q(c.b), q(c.a)};
    }
    constexpr Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

    constexpr bool operator==(const Color32&) const = default;
};

}  // namespace Engine
