#pragma once

#include <iterator>
#include <ranges>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/Random.h"
#include "engine/math/AnimationCurve.h"
#include "engine/math/Color.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenTask.h"

namespace Engine {
class Graphic;
}

namespace Tools {

class Utils {
public:
    // The colour tolerance: two colours match when their 4D distance is strictly below it.
    static constexpr float ComparisonAccuracy = 0.01f;

    static bool Compare(const Engine::Color& a, const Engine::Color& b);
    static bool Compare(const Engine::Color& a, const Engine::Color& b, float accuracy);

    // `bounds` is a table of cumulative chances (rising to 1): shrinks the share of entry k to a fraction
    // (`modifier`) of what it was and spreads the rest evenly over the others. The cases and their float
    // arithmetic are kept exactly as tuned, including the first entry's, which keeps the complementary share
    // and lays the other bounds out from 0, so the table may stop rising after it. The dude colours and the
    // waypoints are both made less likely this way.
    static void MakeUndesirable(std::vector<float>& bounds, int k, float modifier);

    // A random element of any indexable container, drawn from the global generator. An empty list gives a
    // value-initialised element and draws nothing, so callers need no emptiness check and the sequence of
    // draws stays the same whether or not a list happened to be empty.
    template <std::ranges::random_access_range List>
    static std::ranges::range_value_t<const List&> GetRandom(const List& list) {
        const auto count = static_cast<int>(std::ranges::size(list));
        if (count == 0) {
            return {};
        }
        return std::ranges::begin(list)[Engine::Random::Range(0, count)];
    }

    // Sets the graphic's alpha to 0 at once, then tweens its colour to the same red, green and blue with
    // alpha `endValue` over `time` seconds. The awaitable ends with the tween; cancelling `token` kills the
    // tween where it stands (and the await throws).
    static Engine::TweenAwaiter FadeIn(Engine::Graphic& graphic, float endValue, float time, Engine::Ease ease,
                                       Engine::CancellationToken token = {});
    static Engine::TweenAwaiter FadeIn(Engine::Graphic& graphic, float endValue, float time,
                                       const Engine::AnimationCurve& ease, Engine::CancellationToken token = {});
    // Tweens the graphic's colour from what it is now to alpha 0 (same red, green, blue).
    static Engine::TweenAwaiter FadeOut(Engine::Graphic& graphic, float time, Engine::Ease ease,
                                        Engine::CancellationToken token = {});
    static Engine::TweenAwaiter FadeOut(Engine::Graphic& graphic, float time, const Engine::AnimationCurve& ease,
                                        Engine::CancellationToken token = {});
};

}  // namespace Tools
