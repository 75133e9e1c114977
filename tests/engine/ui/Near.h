/*
 * Compares points and rectangles component by component within an absolute tolerance, returning a
 * result meant for EXPECT_TRUE.
 */
#pragma once

#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/math/Rect.h"

// Tolerant comparisons of UI geometry that print both values on failure.
inline ::testing::AssertionResult Near(const glm::vec3& actual, const glm::vec3& expected,
                                       float eps = 1e-4f) {
    // The comparison is strict: a difference must be smaller than eps, so an eps of 0 rejects even
    // equal values, and NaN never matches.
    if (glm::all(glm::epsilonEqual(actual, expected, eps))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") != (" << expected.x << ", "
           << expected.y << ", " << expected.z << ")";
}

inline ::testing::AssertionResult Near(const glm::vec2& actual, const glm::vec2& expected,
                                       float eps = 1e-4f) {
    // Both z values are 0, so they cannot cause a mismatch, though a failure message shows them.
    return Near(glm::vec3(actual, 0.0f), glm::vec3(expected, 0.0f), eps);
}

inline ::testing::AssertionResult Near(const Engine::Rect& actual, const Engine::Rect& expected,
                                       float eps = 1e-4f) {
    // Position and size are compared, not the far corner, whose error can therefore reach almost
    // twice eps.
    const glm::vec4 a(actual.x, actual.y, actual.width, actual.height);
    const glm::vec4 e(expected.x, expected.y, expected.width, expected.height);
    if (glm::all(glm::epsilonEqual(a, e, eps))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "rect (" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") != (" << e.x << ", " << e.y
           << ", " << e.z << ", " << e.w << ")";
}
