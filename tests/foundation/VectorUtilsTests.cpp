/*
 * Pins small vector helpers: reordering components, lifting 2D vectors to 3D with a constant
 * filled in, dividing by component and measuring a nested vector. Inputs have distinct components,
 * so a swapped or dropped one shows up.
 */
#include "foundation/VectorUtils.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Tools::VectorUtils;

TEST(VectorUtils, SwizzlesOfVec3) {
    const glm::vec3 v(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(VectorUtils::XZY(v), glm::vec3(1, 3, 2));
    EXPECT_EQ(VectorUtils::XZ(v), glm::vec2(1, 3));
    EXPECT_EQ(VectorUtils::XZ0(v), glm::vec3(1, 3, 0));
    EXPECT_EQ(VectorUtils::X0Z(v), glm::vec3(1, 0, 3));
    EXPECT_EQ(VectorUtils::Z0X(v), glm::vec3(3, 0, 1));
}

TEST(VectorUtils, LiftsVec2AndIvec2) {
    EXPECT_EQ(VectorUtils::X0Y(glm::vec2(1.5f, -2.0f)), glm::vec3(1.5f, 0, -2));
    EXPECT_EQ(VectorUtils::X0Y(glm::ivec2(4, -5)), glm::vec3(4, 0, -5));
    EXPECT_EQ(VectorUtils::XY1(glm::vec2(1.5f, -2.0f)), glm::vec3(1.5f, -2, 1));
    EXPECT_EQ(VectorUtils::XY1(glm::ivec2(4, -5)), glm::vec3(4, -5, 1));
}

TEST(VectorUtils, DividesComponentWise) {
    EXPECT_EQ(VectorUtils::Divide(glm::vec3(6, 8, -9), glm::vec3(2, 4, 3)), glm::vec3(3, 2, -3));
    EXPECT_EQ(VectorUtils::Divide(glm::vec2(1, 9), glm::vec2(4, 3)), glm::vec2(0.25f, 3));
    // Division by zero is not guarded: floating-point 1 / 0 gives infinity, and callers must
    // expect it.
    EXPECT_TRUE(std::isinf(VectorUtils::Divide(glm::vec2(1, 1), glm::vec2(0, 1)).x));
}

TEST(VectorUtils, SizeOfGrid) {
    const std::vector<std::vector<int>> grid(3, std::vector<int>(2));
    // The outer count comes first: three inner vectors of two elements give (3, 2).
    EXPECT_EQ(VectorUtils::GetSize(grid), glm::ivec2(3, 2));
    // With no inner vector to measure, the second component is 0 as well.
    EXPECT_EQ(VectorUtils::GetSize(std::vector<std::vector<float>>{}), glm::ivec2(0, 0));
}

}  // namespace
