/*
 * Compares colours, builds awaitable fades for graphics and reshapes a table of cumulative
 * chances. The fade overloads share two local helpers that set up the colours, then add their ease
 * and bind the tween to the token. The chance table is edited in place, so the order of reads and
 * writes matters there.
 */
#include "foundation/Utils.h"

#include <cmath>

#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/Graphic.h"

namespace Tools {

bool Utils::Compare(const Engine::Color& a, const Engine::Color& b) { return Compare(a, b, ComparisonAccuracy); }

bool Utils::Compare(const Engine::Color& a, const Engine::Color& b, float accuracy) {
    // Alpha weighs as much as the other channels. Differences of 0.006 in red and green give about
    // 0.0085, a match at 0.01; 0.008 in both gives about 0.0113, no match.
    const double dr = double(a.r) - b.r, dg = double(a.g) - b.g, db = double(a.b) - b.b, da = double(a.a) - b.a;
    return std::sqrt(dr * dr + dg * dg + db * db + da * da) < accuracy;
}

namespace {
Engine::Tween FadeInTween(Engine::Graphic& graphic, float endValue, float time) {
    Engine::Color c = graphic.color();
    c.a = 0.0f;
    graphic.SetColor(c);
    c.a = endValue;
    return Engine::DOColor(graphic, c, time);
}

Engine::Tween FadeOutTween(Engine::Graphic& graphic, float time) {
    Engine::Color c = graphic.color();
    c.a = 0.0f;
    return Engine::DOColor(graphic, c, time);
}
}  // namespace

Engine::TweenAwaiter Utils::FadeIn(Engine::Graphic& graphic, float endValue, float time, Engine::Ease ease,
                                   Engine::CancellationToken token) {
    return Engine::ToTask(FadeInTween(graphic, endValue, time).SetEase(ease), std::move(token));
}

Engine::TweenAwaiter Utils::FadeIn(Engine::Graphic& graphic, float endValue, float time,
                                   const Engine::AnimationCurve& ease, Engine::CancellationToken token) {
    return Engine::ToTask(FadeInTween(graphic, endValue, time).SetEase(ease), std::move(token));
}

Engine::TweenAwaiter Utils::FadeOut(Engine::Graphic& graphic, float time, Engine::Ease ease,
                                    Engine::CancellationToken token) {
    return Engine::ToTask(FadeOutTween(graphic, time).SetEase(ease), std::move(token));
}

Engine::TweenAwaiter Utils::FadeOut(Engine::Graphic& graphic, float time, const Engine::AnimationCurve& ease,
                                    Engine::CancellationToken token) {
    return Engine::ToTask(FadeOutTween(graphic, time).SetEase(ease), std::move(token));
}

void Utils::MakeUndesirable(std::vector<float>& bounds, int k, float modifier) {
    std::vector<float>& p = bounds;
    const int n = static_cast<int>(p.size());
    const float m = modifier;
    // The old share of k, taken before any bound is overwritten. k must be a valid index, so the
    // table cannot be empty.
    const float d = p[k] - (k > 0 ? p[k - 1] : 0.0f);

    if (k == 0) {
        p[0] = p[0] - d * m;
        for (int i = 1; i <= n - 1; ++i) {
            p[i] = ((1.0f - d * m) / static_cast<float>(n - 1)) * static_cast<float>(i);
        }
    } else if (k == n - 1) {
        for (int i = 0; i <= k - 1; ++i) {
            p[i] = ((1.0f - d * m) / static_cast<float>(k)) * static_cast<float>(i + 1);
        }
    } else {
        // The share shrinks around its middle, and each side is split evenly by itself. For {0.25,
        // 0.5, 0.75, 1} with k 1 and modifier 0.5, the result is {0.3125, 0.4375, 0.71875, 1},
        // leaving k 0.125. This loop needs the old p[k], so it runs before p[k] is moved.
        for (int i = 0; i <= k - 1; ++i) {
            p[i] = ((p[k] - d * 0.5f - d * (m * 0.5f)) / static_cast<float>(k)) * static_cast<float>(i + 1);
        }
        p[k] = p[k] - (d * 0.5f - d * (m * 0.5f));
        for (int j = 1; j <= n - k - 2; ++j) {
            p[k + j] = p[k] + ((1.0f - p[k]) / static_cast<float>(n - k - 1)) * static_cast<float>(j);
        }
    }
    // Pins the last bound to exactly 1, whatever the branches left there.
    p[n - 1] = 1.0f;
}

}  // namespace Tools
