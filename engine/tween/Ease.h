#pragma once

namespace Engine {

// The shape of a tween's progress over its duration (the usual Penner set).
enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};
inline constexpr int EaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// The eased progress for `t` in 0..1 (clamped). 0 maps to exactly 0 and 1 to exactly 1, so a tween lands
// on its end value; Back and Elastic overshoot in between.
float Evaluate(Ease ease, float t);

}  // namespace Engine
