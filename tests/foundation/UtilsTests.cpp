/*
 * Checks a tolerant colour comparison and a random pick from a container. The comparison cases run
 * as a parameterised suite, each in both argument orders. The pick is checked against the shared
 * random generator, whose state the tests read before and after, because callers with a fixed seed
 * depend on how many draws it uses.
 */
#include "foundation/Utils.h"

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RandomFixture.h"

namespace {

using Engine::Color;
using Tools::Utils;

// One step of an 8-bit colour channel, about 0.0039.
constexpr float Step = 1.0f / 255.0f;

struct CompareCase {
    // Also becomes part of the generated test's name, so it must be unique in the suite and hold
    // just letters, digits or underscores.
    const char* name;
    Color a;
    Color b;
    bool expected;
    friend void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }
};

class CompareTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareTest, MatchesWithinTolerance) {
    const CompareCase& c = GetParam();
    EXPECT_EQ(Utils::Compare(c.a, c.b), c.expected);
    EXPECT_EQ(Utils::Compare(c.b, c.a), c.expected) << "comparison must be symmetric";
}

constexpr Color Base(0.2f, 0.4f, 0.6f, 0.8f);

// The expectations fit a straight-line distance over all four channels that must stay below 0.01.
// One step in every channel gives 2/255, about 0.0078, and matches; two steps in two channels give
// about 0.0111 and do not.
INSTANTIATE_TEST_SUITE_P(
    Utils, CompareTest,
    ::testing::Values(
        CompareCase{"Identical", Base, Base, true},
        CompareCase{"DistanceExactlyAtToleranceIsNoMatch", {0, 0, 0, 0}, {0, 0, 0, 0.01f}, false},
        CompareCase{"HalfPercentInOneChannel", {0.5f, 0.5f, 0.5f, 1}, {0.505f, 0.5f, 0.5f, 1}, true},
        CompareCase{"OneStepInOneChannel", Base, {Base.r + Step, Base.g, Base.b, Base.a}, true},
        CompareCase{
            "OneStepInAllChannels", Base, {Base.r + Step, Base.g - Step, Base.b + Step, Base.a - Step}, true},
        CompareCase{
            "TwoStepsInTwoChannels", Base, {Base.r + 2 * Step, Base.g + 2 * Step, Base.b, Base.a}, false},
        CompareCase{"ThreeStepsInOneChannel", Base, {Base.r, Base.g, Base.b - 3 * Step, Base.a}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utils, CompareWithExplicitAccuracy) {
    // The distance is 0.5, from 0.3 and 0.4 as the sides of a right triangle, so the two limits
    // lie just either side of it.
    EXPECT_TRUE(Utils::Compare({0, 0, 0, 0}, {0.3f, 0.4f, 0, 0}, 0.51f));
    EXPECT_FALSE(Utils::Compare({0, 0, 0, 0}, {0.3f, 0.4f, 0, 0}, 0.49f));
}

using GetRandomTest = SeededRandomTest;

TEST_F(GetRandomTest, EmptyListGivesZeroValueWithoutDrawing) {
    const Engine::RandomState before = Engine::Random::State();
    EXPECT_EQ(Utils::GetRandom(std::vector<Color>{}), Color());
    EXPECT_EQ(Utils::GetRandom(std::vector<std::string>{}), "");
    EXPECT_EQ(Engine::Random::State(), before);
}

TEST_F(GetRandomTest, PicksTheElementOfOneDraw) {
    const std::vector<Color> colors{Color::White(), Color::Black(), {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (int round = 0; round < 20; ++round) {
        const Engine::RandomState before = Engine::Random::State();
        int expectedIndex = 0;
        {
            // Puts the generator back when the block ends, so this look ahead at the index does
            // not use up the draw GetRandom is about to make.
            const Engine::Random::Scope keep;
            expectedIndex = Engine::Random::Range(0, static_cast<int>(colors.size()));
        }
        EXPECT_EQ(Utils::GetRandom(colors), colors[expectedIndex]);
        // Exactly one draw per pick; an extra one would shift all later random results.
        EXPECT_EQ(Engine::Random::State(), Advanced(before, 1));
    }
}

TEST_F(GetRandomTest, WorksOnArraysAndCoversEveryElement) {
    const std::array<int, 3> values{7, 8, 9};
    std::array<int, 3> seen{};
    for (int i = 0; i < 200; ++i) {
        const int v = Utils::GetRandom(values);
        // Fatal on purpose: a value outside 7..9 must end the test before v - 7 indexes past the
        // array.
        ASSERT_GE(v, 7);
        ASSERT_LE(v, 9);
        ++seen[v - 7];
    }
    for (int count : seen) {
        EXPECT_GT(count, 0);
    }
}

}  // namespace
