/*
 * Builds ready-made tweens that move, turn, scale and tint scene objects. The shortcuts wrap a
 * property in a getter and a setter, hand both to the Tweens:: functions and pass the resulting
 * handle through Linked. The lambdas hold plain references to the target, so the link to its
 * object is what ends the tween once that object is destroyed.
 */
#include "engine/tween/TweenShortcuts.h"


#include "engine/scene/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Graphic.h"

namespace Engine {

// For a tween the manager advances itself, the link is looked at before each step, so a cancelled
// token ends the tween before its setter can run again.
Tween& LinkTo(Tween& tween, GameObject& owner) { return tween.SetLink(owner.GetCancellationTokenOnDestroy()); }

namespace {
// The handle is a small value naming a manager and a tween id, so the link set through this copy
// holds for the one returned.
Tween Linked(Tween tween, GameObject& owner) {
    LinkTo(tween, owner);
    return tween;
}
}  // namespace

Tween DOMove(Transform& t, const glm::vec3& endValue, float duration) {
    return Linked(Tweens::To([&t] { return t.position(); }, [&t](const glm::vec3& v) { t.SetPosition(v); },
                             endValue, duration),
                  t.gameObject());
}

Tween DOLocalMove(Transform& t, const glm::vec3& endValue, float duration) {
    return Linked(Tweens::To([&t] { return t.localPosition(); },
                             [&t](const glm::vec3& v) { t.SetLocalPosition(v); }, endValue, duration),
                  t.gameObject());
}

Tween DOLocalRotateQuaternion(Transform& t, const glm::quat& endValue, float duration) {
    return Linked(Tweens::To([&t] { return t.localRotation(); },
                             [&t](const glm::quat& q) { t.SetLocalRotation(q); }, endValue, duration),
                  t.gameObject());
}

Tween DOLocalRotate(Transform& t, const glm::vec3& eulerDegrees, float duration, RotateMode mode) {
    if (mode == RotateMode::Fast) {
        // The angles become a single orientation here, so from no rotation, 270 degrees about one
        // axis is reached as 90 degrees the other way.
        return DOLocalRotateQuaternion(t, Transform::FromEuler(eulerDegrees), duration);
    }
    // Additive: the angles applied so far live in the setter; each update turns the object by the
    // increment about its own axes, so other rotations meanwhile (or a second such tween) combine. The
    // getter gives zero, so the setter receives the tween's own step and adds it to what it applied.
    return Linked(Tweens::By([] { return glm::vec3(0.0f); },
                             [applied = glm::vec3(0.0f), &t](const glm::vec3& offset) mutable {
                                 // With 90 degrees applied and an offset of 30, `v` is 120 and the
                                 // turn made now is 30.
                                 const glm::vec3 v = applied + offset;
                                 const glm::vec3 step = v - applied;
                                 applied = v;
                                 // Multiplying on the right turns about the object's own axes; on
                                 // the left it would turn about its parent's.
                                 t.SetLocalRotation(t.localRotation() * Transform::FromEuler(step));
                             },
                             eulerDegrees, duration),
                  t.gameObject());
}

Tween DOScale(Transform& t, const glm::vec3& endValue, float duration) {
    return Linked(Tweens::To([&t] { return t.localScale(); }, [&t](const glm::vec3& v) { t.SetLocalScale(v); },
                             endValue, duration),
                  t.gameObject());
}

Tween DOScale(Transform& t, float endValue, float duration) { return DOScale(t, glm::vec3(endValue), duration); }

Tween DOFade(Graphic& g, float endAlpha, float duration) {
    return Linked(Tweens::To([&g] { return g.color().a; },
                             [&g](const float& a) {
                                 // Read afresh at each step, so a change to red, green or blue
                                 // made elsewhere during the fade survives.
                                 Color c = g.color();
                                 c.a = a;
                                 g.SetColor(c);
                             },
                             endAlpha, duration),
                  g.gameObject());
}

Tween DOColor(Graphic& g, const Color& endValue, float duration) {
    return Linked(Tweens::To([&g] { return g.color(); }, [&g](const Color& c) { g.SetColor(c); }, endValue, duration),
                  g.gameObject());
}

}  // namespace Engine
