/*
 * The value arithmetic behind ValueTween: blending a start into an end, and adding, subtracting
 * and multiplying offsets. Types with ordinary operators use the primary template, while the
 * specialisations work on colours as four-component vectors and on rotations by composition.
 * ValueTween needs the operations to agree with each other: Add(from, Difference(from, to)) has to
 * give back `to`, and adding Zero has to change nothing, or additive steps and incremental loops
 * would drift.
 */
#pragma once

#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/math/Color.h"

namespace Engine::detail {

// The arithmetic a tween needs of its value type. Lerp is exact at 0 and 1 so tweens land on their values;
// it extrapolates outside 0..1 (Back and Elastic overshoot).
template <class T>
struct TweenMath {
    static T Lerp(const T& a, const T& b, float t) {
        if (t == 0.0f) {
            return a;
        }
        // In floating point a + (b - a) need not equal b, so the end is returned as it is.
        if (t == 1.0f) {
            return b;
        }
        return a + (b - a) * t;
    }
    static T Add(const T& a, const T& b) { return a + b; }
    static T Difference(const T& from, const T& to) { return to - from; }
    static T Scale(const T& delta, float times) { return delta * times; }
    static T Zero() { return T(0.0f); }
};

template <>
struct TweenMath<Color> {
    static Color Lerp(const Color& a, const Color& b, float t) {
        if (t == 0.0f) {
            return a;
        }
        if (t == 1.0f) {
            return b;
        }
        return Color::LerpUnclamped(a, b, t);
    }
    static Color Add(const Color& a, const Color& b) { return Color(a.ToVec4() + b.ToVec4()); }
    static Color Difference(const Color& from, const Color& to) { return Color(to.ToVec4() - from.ToVec4()); }
    static Color Scale(const Color& delta, float times) { return Color(delta.ToVec4() * times); }
    static Color Zero() { return Color::Clear(); }
};

// Rotations compose: an offset is applied in the rotated (local) frame, a * b.
template <>
struct TweenMath<glm::quat> {
    // Spherical, the short way round.
    static glm::quat Lerp(const glm::quat& a, const glm::quat& b, float t) {
        if (t == 0.0f) {
            return a;
        }
        if (t == 1.0f) {
            return b;
        }
        glm::quat to = b;
        float cosine = glm::dot(a, b);
        // q and -q are the same rotation, so flipping b picks the shorter arc. A cosine of -0.8
        // becomes 0.8: about 37 degrees between the quaternions instead of 143.
        if (cosine < 0.0f) {
            to = -b;
            cosine = -cosine;
        }
        // Near-parallel inputs would divide by a sine close to 0 below, and a cosine rounded above
        // 1 would make acos return NaN. A renormalised straight blend is close enough over so
        // small an arc.
        if (cosine > 0.9995f) {
            return glm::normalize(a * (1.0f - t) + to * t);
        }
        const float angle = std::acos(cosine);
        const float sine = std::sin(angle);
        return a * (std::sin((1.0f - t) * angle) / sine) + to * (std::sin(t * angle) / sine);
    }
    static glm::quat Add(const glm::quat& a, const glm::quat& b) { return glm::normalize(a * b); }
    static glm::quat Difference(const glm::quat& from, const glm::quat& to) {
        // The order matters: from * (inverse(from) * to) is `to`, which is what Add computes.
        return glm::normalize(glm::inverse(from) * to);
    }
    static glm::quat Scale(const glm::quat& delta, float times) {
        const float angle = glm::angle(delta);
        if (angle < 1e-6f) {
            return Zero();
        }
        // Scaling the angle rather than the quaternion allows factors above 1: a 90 degree delta
        // times 3 turns 270 degrees about the same axis.
        return glm::angleAxis(angle * times, glm::axis(delta));
    }
    static glm::quat Zero() { return glm::quat(1.0f, 0.0f, 0.0f, 0.0f); }
};

}  // namespace Engine::detail
