/*
 * Maps a progress value to an eased one along a chosen curve. Evaluate is the entry point: it
 * settles both ends itself and passes only values strictly between 0 and 1 to Interior, whose
 * formulas rely on that range. Back and elastic curves may leave the 0 to 1 range on the way.
 */
#include "engine/tween/Ease.h"

#include <cmath>
#include <numbers>

namespace Engine {

namespace {

constexpr float Pi = std::numbers::pi_v<float>;
// Sets how far the back curves overshoot: InBack dips to about -0.1 near t = 0.42. BackC3 is one
// more than BackC1 so that the cubic still reaches exactly 1 at t = 1.
constexpr float BackC1 = 1.70158f;
constexpr float BackC2 = BackC1 * 1.525f;
constexpr float BackC3 = BackC1 + 1.0f;
// Times 10t, this gives one swing per 0.3 of progress; ElasticC5, times 20t, gives one per 0.225.
constexpr float ElasticC4 = 2.0f * Pi / 3.0f;
constexpr float ElasticC5 = 2.0f * Pi / 4.5f;

float OutBounce(float t) {
    constexpr float n1 = 7.5625f;
    constexpr float d1 = 2.75f;
    if (t < 1.0f / d1) {
        return n1 * t * t;
    }
    if (t < 2.0f / d1) {
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
    }
    if (t < 2.5f / d1) {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
    }
    t -= 2.625f / d1;
    return n1 * t * t + 0.984375f;
}

// Both halves meet at 0.5. With power 2, t = 0.25 gives 2 * 0.0625 = 0.125 and t = 0.75 gives 1 -
// 0.25 / 2 = 0.875.
float InOutPow(float t, float power) {
    return t < 0.5f ? std::pow(2.0f, power - 1.0f) * std::pow(t, power)
                    : 1.0f - std::pow(-2.0f * t + 2.0f, power) / 2.0f;
}

float Interior(Ease ease, float t) {
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1.0f - std::cos(t * Pi / 2.0f);
        case Ease::OutSine:
            return std::sin(t * Pi / 2.0f);
        case Ease::InOutSine:
            return -(std::cos(Pi * t) - 1.0f) / 2.0f;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1.0f - (1.0f - t) * (1.0f - t);
        case Ease::InOutQuad:
            return InOutPow(t, 2.0f);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1.0f - std::pow(1.0f - t, 3.0f);
        case Ease::InOutCubic:
            return InOutPow(t, 3.0f);
        case Ease::InQuart:
            return std::pow(t, 4.0f);
        case Ease::OutQuart:
            return 1.0f - std::pow(1.0f - t, 4.0f);
        case Ease::InOutQuart:
            return InOutPow(t, 4.0f);
        case Ease::InQuint:
            return std::pow(t, 5.0f);
        case Ease::OutQuint:
            return 1.0f - std::pow(1.0f - t, 5.0f);
        case Ease::InOutQuint:
            return InOutPow(t, 5.0f);
        case Ease::InExpo:
            return std::pow(2.0f, 10.0f * t - 10.0f);
        case Ease::OutExpo:
            return 1.0f - std::pow(2.0f, -10.0f * t);
        case Ease::InOutExpo:
            return t < 0.5f ? std::pow(2.0f, 20.0f * t - 10.0f) / 2.0f
                            : (2.0f - std::pow(2.0f, -20.0f * t + 10.0f)) / 2.0f;
        case Ease::InCirc:
            // The root needs t no greater than 1, which the range check in Evaluate ensures.
            return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::OutCirc:
            return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
        case Ease::InOutCirc:
            return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) / 2.0f
                            : (std::sqrt(1.0f - std::pow(-2.0f * t + 2.0f, 2.0f)) + 1.0f) / 2.0f;
        case Ease::InBack:
            return BackC3 * t * t * t - BackC1 * t * t;
        case Ease::OutBack: {
            const float u = t - 1.0f;
            return 1.0f + BackC3 * u * u * u + BackC1 * u * u;
        }
        case Ease::InOutBack: {
            if (t < 0.5f) {
                const float u = 2.0f * t;
                return u * u * ((BackC2 + 1.0f) * u - BackC2) / 2.0f;
            }
            const float u = 2.0f * t - 2.0f;
            return (u * u * ((BackC2 + 1.0f) * u + BackC2) + 2.0f) / 2.0f;
        }
        case Ease::InElastic:
            return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * ElasticC4);
        case Ease::OutElastic:
            return std::pow(2.0f, -10.0f * t) * std::sin((10.0f * t - 0.75f) * ElasticC4) + 1.0f;
        case Ease::InOutElastic:
            return t < 0.5f
                       ? -(std::pow(2.0f, 20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * ElasticC5)) /
                             2.0f
                       : std::pow(2.0f, -20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * ElasticC5) /
                                 2.0f +
                             1.0f;
        case Ease::InBounce:
            // The in form is the out form turned round in both time and value; InOutBounce joins
            // the two at half size.
            return 1.0f - OutBounce(1.0f - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) / 2.0f
                            : (1.0f + OutBounce(2.0f * t - 1.0f)) / 2.0f;
    }
    // A value that matches no case is eased linearly.
    return t;
}

}  // namespace

float Evaluate(Ease ease, float t) {
    // Exact endpoints, whatever rounding the formulas would give there.
    if (!(t > 0.0f)) {
        return 0.0f;
    }
    if (t >= 1.0f) {
        return 1.0f;
    }
    return Interior(ease, t);
}

}  // namespace Engine
