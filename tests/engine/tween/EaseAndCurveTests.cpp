/*
 * Pins down the numbers that eases and key-framed curves give, and the rules for building curves.
 * The ease tests sweep the indices below EaseCount for exact ends and jumps, then compare chosen
 * points with known results. The curve tests build a curve from factories, key lists, AddKey or
 * JSON and read it back through Evaluate and Keys; bad JSON must end in std::invalid_argument.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/math/AnimationCurve.h"
#include "engine/tween/Ease.h"

using namespace Engine;

namespace {
// The sweep below casts each index straight to an Ease, so the enumerators must run from 0 to
// EaseCount - 1 without gaps.
Ease EaseAt(int i) {
    return static_cast<Ease>(i);
}
}  // namespace

TEST(EaseTest, EveryEaseStartsAtZeroEndsAtOneAndIsContinuous) {
    for (int i = 0; i < EaseCount; ++i) {
        SCOPED_TRACE("ease #" + std::to_string(i));
        EXPECT_EQ(Evaluate(EaseAt(i), 0.0f), 0.0f);
        EXPECT_EQ(Evaluate(EaseAt(i), 1.0f), 1.0f);
        // Clamped outside 0..1.
        EXPECT_EQ(Evaluate(EaseAt(i), -0.5f), 0.0f);
        EXPECT_EQ(Evaluate(EaseAt(i), 1.5f), 1.0f);
        // No jumps at the ends or where the in-out halves meet (a wrong piece shows up here).
        // (Expo starts at 2^-10, so the ends allow that much.)
        EXPECT_NEAR(Evaluate(EaseAt(i), 1e-6f), 0.0f, 2e-3f);
        EXPECT_NEAR(Evaluate(EaseAt(i), 1.0f - 1e-6f), 1.0f, 2e-3f);
        // A circular in-out rises vertically in the middle, so these two samples may lie about
        // 2e-3 apart without a jump.
        EXPECT_NEAR(Evaluate(EaseAt(i), 0.5f - 1e-6f), Evaluate(EaseAt(i), 0.5f + 1e-6f), 5e-3f);
    }
}

TEST(EaseTest, KnownValues) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // These follow the usual formulas: OutQuint is 1 - 0.5^5 = 0.96875, InExpo is 2^(5 - 10) =
    // 0.03125, and InBounce is 1 - OutBounce(0.5) = 1 - 0.765625.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::InSine, 0.5f, 1.0f - std::cos(0.25f * 3.14159265f)},
        {Ease::OutSine, 0.5f, std::sin(0.25f * 3.14159265f)},
        {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::OutCirc, 0.5f, std::sqrt(0.75f)},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::OutBounce, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f)
            << "ease #" << static_cast<int>(c.ease) << " at " << c.t;
    }
}

TEST(EaseTest, BackAndElasticOvershoot) {
    // Only the input is clamped, so results may leave 0..1. The points are mirrored, Out(t) = 1 -
    // In(1 - t), and the amount of overshoot is not checked.
    EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0.0f);
    EXPECT_GT(Evaluate(Ease::OutBack, 0.8f), 1.0f);
    EXPECT_LT(Evaluate(Ease::InElastic, 0.9f), 0.0f);
    EXPECT_GT(Evaluate(Ease::OutElastic, 0.1f), 1.0f);
}

TEST(AnimationCurveTest, EvaluatesBetweenKeysAndClampsOutside) {
    const AnimationCurve line = AnimationCurve::Linear(0.0f, 0.0f, 2.0f, 4.0f);
    EXPECT_FLOAT_EQ(line.Evaluate(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(line.Evaluate(1.0f), 2.0f);
    EXPECT_FLOAT_EQ(line.Evaluate(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(line.Evaluate(3.0f), 4.0f);

    const AnimationCurve smooth = AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(smooth.Evaluate(0.5f), 0.5f);
    // Smoothstep: 3 * 0.25^2 - 2 * 0.25^3 = 0.1875 - 0.03125.
    EXPECT_FLOAT_EQ(smooth.Evaluate(0.25f), 0.15625f);  // slow out of the first key

    // Three keys: the right segment is picked and each key is hit exactly.
    const AnimationCurve hill({{0, 0}, {1, 10}, {2, 0}});
    EXPECT_FLOAT_EQ(hill.Evaluate(1.0f), 10.0f);
    // Halfway through a segment, flat tangents leave the mean of its two keys, (10 + 0) / 2.
    EXPECT_FLOAT_EQ(hill.Evaluate(1.5f), 5.0f);
    EXPECT_FLOAT_EQ(hill.Evaluate(0.5f), 5.0f);

    EXPECT_FLOAT_EQ(AnimationCurve({{3, 7}}).Evaluate(-10.0f), 7.0f);
    EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(0.5f), 0.0f);
    EXPECT_FLOAT_EQ(AnimationCurve::Constant(0, 1, 2.5f).Evaluate(0.7f), 2.5f);
}

TEST(AnimationCurveTest, TangentsShapeTheSegment) {
    // Slope 2 out of the first key, flat into the second: h10*2 + h01 at s = 0.5.
    const AnimationCurve steep({{0, 0, 0, 2}, {1, 1, 0, 0}});
    EXPECT_FLOAT_EQ(steep.Evaluate(0.5f), 0.75f);
    // The in tangent of the right key counts, scaled by the key interval (2 s here).
    const AnimationCurve late({{0, 0, 0, 0}, {2, 1, 1, 0}});
    // h11 is -0.125 at the middle, and the slope of 1 becomes 2 over the interval, so a rising in
    // tangent pulls the middle down to 0.25.
    EXPECT_FLOAT_EQ(late.Evaluate(1.0f), 0.5f - 0.125f * 2.0f);
}

TEST(AnimationCurveTest, AddKeyKeepsTimeOrderAndReplacesSameTime) {
    AnimationCurve curve;
    curve.AddKey({1, 10});
    curve.AddKey({0, 0});
    curve.AddKey({1, 20});
    // ASSERT stops the test on a wrong count, since the next line indexes into Keys().
    ASSERT_EQ(curve.Keys().size(), 2u);
    EXPECT_FLOAT_EQ(curve.Keys()[0].time, 0.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 20.0f);
}

TEST(AnimationCurveTest, LoadsFromJson) {
    const auto curve = AnimationCurve::FromJson(nlohmann::json::parse(R"([
        {"time": 0, "value": 1, "inTangent": 0, "outTangent": 0.5},
        {"time": 2, "value": 3}
    ])"));
    ASSERT_EQ(curve.Keys().size(), 2u);
    EXPECT_FLOAT_EQ(curve.Keys()[0].outTangent, 0.5f);
    EXPECT_FLOAT_EQ(curve.Keys()[1].inTangent, 0.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(2.0f), 3.0f);
}

TEST(AnimationCurveTest, ShowsOnlyThePrefixOfAWrongValue) {
    // A value nested far deeper than a recursive print could survive, built without copies.
    nlohmann::json deep = nlohmann::json::array();
    for (int i = 0; i < 100000; ++i) {
        nlohmann::json outer = nlohmann::json::array();
        // Moving keeps each wrap cheap; a copy would walk the entire nesting built so far.
        outer.push_back(std::move(deep));
        deep = std::move(outer);
    }
    nlohmann::json key = {{"time", 0}};
    key["value"] = std::move(deep);
    nlohmann::json keys = nlohmann::json::array();
    keys.push_back(std::move(key));
    try {
        AnimationCurve::FromJson(keys);
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
        // The printed value opens with more than 100000 brackets, so its first 40 characters are
        // all '['; EndsWith also proves that nothing follows the dots.
        EXPECT_THAT(e.what(), testing::EndsWith("\"value\" must be a number, got " + std::string(40, '[') + "..."));
    }
}

TEST(AnimationCurveTest, RejectsBadJsonWithAClearMessage) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Each entry breaks one rule. A null tangent is an error, unlike a missing one, and two keys
    // at one time are refused here although AddKey would replace the first.
    const Case cases[] = {
        {R"({"time": 0})", "expected an array"},
        {R"([1, 2])", "key 0: expected an object"},
        {R"([{"value": 1}])", "key 0: missing \"time\""},
        {R"([{"time": 0, "value": "high"}])", "\"value\" must be a number"},
        {R"([{"time": 0, "value": 0}, {"time": 1, "value": 0, "outTangent": null}])",
         "key 1: \"outTangent\""},
        {R"([{"time": 1, "value": 0}, {"time": 1, "value": 2}])", "key 1: time"},
    };
    for (const Case& c : cases) {
        try {
            // The texts must be valid JSON: a syntax error throws nlohmann's parse_error, which
            // the handler below does not catch.
            AnimationCurve::FromJson(nlohmann::json::parse(c.json));
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const std::invalid_argument& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr(c.message)) << c.json;
        }
    }
}
