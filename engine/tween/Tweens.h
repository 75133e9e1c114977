#pragma once


#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/InlineFunction.h"
#include "engine/math/Color.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"

// Making tweens in the default TweenManager (the most recent one alive; std::logic_error without one).
// Getters and setters must be set; std::invalid_argument otherwise. A negative duration counts as 0.
namespace Engine::Tweens {

template <class T>
using Getter = InlineFunction<T()>;
template <class T>
using Setter = InlineFunction<void(const T&)>;

// From the value the getter gives when the tween starts (after its delay) to `endValue`.
Tween To(Getter<float> getter, Setter<float> setter, float endValue, float duration);
Tween To(Getter<glm::vec2> getter, Setter<glm::vec2> setter, const glm::vec2& endValue, float duration);
Tween To(Getter<glm::vec3> getter, Setter<glm::vec3> setter, const glm::vec3& endValue, float duration);
Tween To(Getter<glm::vec4> getter, Setter<glm::vec4> setter, const glm::vec4& endValue, float duration);
Tween To(Getter<Color> getter, Setter<Color> setter, const Color& endValue, float duration);
// Rotations turn the short way round.
Tween To(Getter<glm::quat> getter, Setter<glm::quat> setter, const glm::quat& endValue, float duration);

// Adds `deltaValue` over the duration, a step at a time onto the current value, so several By tweens on
// one value (or other changes to it) add up.
Tween By(Getter<float> getter, Setter<float> setter, float deltaValue, float duration);
Tween By(Getter<glm::vec3> getter, Setter<glm::vec3> setter, const glm::vec3& deltaValue, float duration);

// A value of nothing in particular: `onValue` receives it at each update.
Tween Virtual(float from, float to, float duration, InlineFunction<void(float)> onValue);

Engine::Sequence Sequence();

}  // namespace Engine::Tweens
