#include "foundation/Utils.h"

#include <cmath>

#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/Graphic.h"

namespace Tools {

bool Utils::Compare(const Engine::Color& a, const Engine::Color& b) { return Compare(a, b, ComparisonAccuracy); }

bool Utils::Compare(const Engine::Color& a, const Engine::Color& b, float accuracy) {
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

}  // namespace Tools
