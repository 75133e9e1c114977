/*
 * Pins the text that numbers are written as and read from. Format must give the shortest text that
 * reads back as the same value, in plain or exponent notation, while FormatFixed keeps to plain
 * notation. ParseDouble must take the whole text as one number or return nothing. The tests walk
 * tables of cases and name the failing entry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/NumberText.h"

using Engine::NumberText;

namespace {

constexpr float kFloatMax = std::numeric_limits<float>::max();
constexpr float kFloatDenormMin = std::numeric_limits<float>::denorm_min();
constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

TEST(NumberTextTest, FloatsTakeTheShortestTextThatReadsBack) {
    struct Case {
        float value;
        const char* shortest;
        const char* fixed;
    };
    // The shorter notation wins in the first column: 1e5 takes 5 characters as 1e+05 and 6 as
    // 100000, while 0.001 and 1e-03 take 5 each, so the plain one is used. The smallest float is
    // about 1.4e-45, but the single digit of 1e-45 is enough to read back as it.
    const Case cases[] = {
        {0.0f, "0", "0"},
        {-0.0f, "-0", "-0"},
        {0.1f, "0.1", "0.1"},
        {0.3f, "0.3", "0.3"},
        {1.0f / 3.0f, "0.33333334", "0.33333334"},
        {-2.5f, "-2.5", "-2.5"},
        {1080.0f, "1080", "1080"},
        {1e4f, "10000", "10000"},                  // a tie of lengths goes to plain notation
        {1e5f, "1e+05", "100000"},
        {0.001f, "0.001", "0.001"},
        {0.0001f, "1e-04", "0.0001"},
        {16777217.0f, "16777216", "16777216"},      // the float it rounds to
        {1e38f, "1e+38", "99999996802856924650656260769173209088"},  // plain whole numbers are exact
        // Powers of two: the gap above is twice the gap below, so the shortest text lies above the nearest.
        {0x1p-96f, "1.2621775e-29", "0.000000000000000000000000000012621775"},
        {0x1p+87f, "1.5474251e+26", "154742504910672534362390528"},
        {kFloatMax, "3.4028235e+38", "340282346638528859811704183484516925440"},
        {kFloatDenormMin, "1e-45", "0.000000000000000000000000000000000000000000001"},
        {std::numeric_limits<float>::infinity(), "inf", "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf", "-inf"},
    };
    for (const Case& c : cases) {
        // Hex notation shows the exact value in a failure, where a rounded decimal could look the
        // same as its neighbour's.
        EXPECT_EQ(NumberText::Format(c.value), c.shortest) << std::hexfloat << c.value;
        EXPECT_EQ(NumberText::FormatFixed(c.value), c.fixed) << std::hexfloat << c.value;
    }
    EXPECT_EQ(NumberText::Format(std::numeric_limits<float>::quiet_NaN()), "nan");
}

TEST(NumberTextTest, DoublesReadBackExactly) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e23, "1e+23"},
        {0x1p-1017, "7.120236347223045e-307"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {-123456.789, "-123456.789"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumberText::Format(c.value), c.text) << std::hexfloat << c.value;
        const auto back = NumberText::ParseDouble(c.text);
        ASSERT_TRUE(back.has_value()) << c.text;
        EXPECT_EQ(*back, c.value) << c.text;
    }
}

TEST(NumberTextTest, ParsesOnlyAWholeNumber) {
    struct Accepted {
        const char* text;
        double value;
    };
    const Accepted accepted[] = {
        {"0", 0.0},   {"-2", -2.0},     {"1.5", 1.5},   {".5", 0.5},      {"5.", 5.0},
        {"1e3", 1e3}, {"1E-3", 1e-3},   {"2e+2", 200.0}, {"007", 7.0},    {"inf", kInf},
        {"-Infinity", -kInf},
    };
    for (const Accepted& a : accepted) {
        const auto value = NumberText::ParseDouble(a.text);
        ASSERT_TRUE(value.has_value()) << a.text;
        EXPECT_EQ(*value, a.value) << a.text;
    }
    const auto nan = NumberText::ParseDouble("NaN");
    ASSERT_TRUE(nan.has_value());
    // NaN equals nothing, itself included, so it cannot go through the table above.
    EXPECT_TRUE(std::isnan(*nan));

    // Numbers out of range are refused at both ends: 1e400 is not turned into infinity, nor 1e-400
    // into zero.
    const char* refused[] = {"",    "-",   ".",  "+1",  " 1",   "1 ",     "1e",   "1e+",   "0x10",
                             "1.2.3", "1,5", "abc", "--1", "1e400", "-1e400", "1e-400", "nan(1)", "infinit"};
    for (const char* text : refused) {
        EXPECT_FALSE(NumberText::ParseDouble(text).has_value()) << '"' << text << '"';
    }
    // The split literal keeps \0 apart from the 2, which would otherwise join it as the octal
    // escape \02. The length of 3 carries the text past the zero byte, so a parser that stopped
    // there would be caught accepting 1.
    EXPECT_FALSE(NumberText::ParseDouble(std::string("1\0" "2", 3)).has_value());
}
