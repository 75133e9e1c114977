/*
 * Turns getters, setters and target values into tweens in the default manager. To, By and Virtual
 * all end in Make, which checks the callbacks, wraps them in a ValueTween and gives it to the
 * manager; the manager owns it from then on and the caller holds only a handle. To and Virtual
 * make absolute tweens, By additive ones.
 */
#include "engine/tween/Tweens.h"

#include <memory>
#include <stdexcept>

#include "engine/tween/TweenManager.h"
#include "engine/tween/ValueTween.h"

namespace Engine::Tweens {

namespace {
template <class T>
Tween Make(Getter<T>&& getter, Setter<T>&& setter, const T& value, float duration, bool additive) {
    // Checked before the manager is looked up, so an empty callback gives std::invalid_argument
    // even when no manager is alive.
    if (!getter || !setter) {
        throw std::invalid_argument(additive ? "Tweens::By needs a getter and a setter"
                                             : "Tweens::To needs a getter and a setter");
    }
    TweenManager& manager = TweenManager::Default();
    // During an update Add queues the tween instead of starting it, so callbacks may create tweens
    // freely.
    return manager.Add(std::make_unique<detail::ValueTween<T>>(std::move(getter), std::move(setter), value,
                                                               duration, additive));
}
}  // namespace

Tween To(Getter<float> getter, Setter<float> setter, float endValue, float duration) {
    return Make(std::move(getter), std::move(setter), endValue, duration, false);
}
Tween To(Getter<glm::vec2> getter, Setter<glm::vec2> setter, const glm::vec2& endValue, float duration) {
    return Make(std::move(getter), std::move(setter), endValue, duration, false);
}
Tween To(Getter<glm::vec3> getter, Setter<glm::vec3> setter, const glm::vec3& endValue, float duration) {
    return Make(std::move(getter), std::move(setter), endValue, duration, false);
}
Tween To(Getter<glm::vec4> getter, Setter<glm::vec4> setter, const glm::vec4& endValue, float duration) {
    return Make(std::move(getter), std::move(setter), endValue, duration, false);
}
Tween To(Getter<Color> getter, Setter<Color> setter, const Color& endValue, float duration) {
    return Make(std::move(getter), std::move(setter), endValue, duration, false);
}
Tween To(Getter<glm::quat> getter, Setter<glm::quat> setter, const glm::quat& endValue, float duration) {
    return Make(std::move(getter), std::move(setter), endValue, duration, false);
}

// With a delta of 10, eased progress of 0.3 and then 0.5 adds 3 and then 2 to whatever the getter
// gives at those moments.
Tween By(Getter<float> getter, Setter<float> setter, float deltaValue, float duration) {
    return Make(std::move(getter), std::move(setter), deltaValue, duration, true);
}
Tween By(Getter<glm::vec3> getter, Setter<glm::vec3> setter, const glm::vec3& deltaValue, float duration) {
    return Make(std::move(getter), std::move(setter), deltaValue, duration, true);
}

Tween Virtual(float from, float to, float duration, InlineFunction<void(float)> onValue) {
    // Make could not catch this: the lambda wrapped around `onValue` counts as set even when
    // `onValue` is empty.
    if (!onValue) {
        throw std::invalid_argument("Tweens::Virtual needs a callback");
    }
    // T is spelled out because it cannot be deduced from a lambda.
    return Make<float>([from] { return from; }, [fn = std::move(onValue)](const float& v) { fn(v); }, to,
                       duration, false);
}

Engine::Sequence Sequence() {
    return Engine::Sequence::Create(TweenManager::Default());
}

}  // namespace Engine::Tweens
