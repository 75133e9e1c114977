#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/math/Color.h"
#include "engine/tween/Tween.h"

namespace Engine {

class GameObject;
class Graphic;
class Transform;

enum class RotateMode {
    Fast,          // to the target orientation, the short way round
    LocalAxisAdd,  // adds the angles about the object's own axes, whole turns included
};

// Tweens of scene objects. Each is linked to its target's object: destroying the object kills the tween
// silently, so a tween never writes into an object that is gone.
Tween DOMove(Transform& target, const glm::vec3& endValue, float duration);
Tween DOLocalMove(Transform& target, const glm::vec3& endValue, float duration);
Tween DOLocalRotateQuaternion(Transform& target, const glm::quat& endValue, float duration);
Tween DOLocalRotate(Transform& target, const glm::vec3& eulerDegrees, float duration,
                    RotateMode mode = RotateMode::Fast);
Tween DOScale(Transform& target, const glm::vec3& endValue, float duration);
Tween DOScale(Transform& target, float endValue, float duration);
// The graphic's alpha alone, or its whole colour.
Tween DOFade(Graphic& target, float endAlpha, float duration);
Tween DOColor(Graphic& target, const Color& endValue, float duration);

// Links any tween to an object's lifetime.
Tween& LinkTo(Tween& tween, GameObject& owner);

}  // namespace Engine
