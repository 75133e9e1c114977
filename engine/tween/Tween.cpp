/*
 * Turns each call on a handle into work on the tween it names, looked up afresh by manager serial
 * and id, so no pointer is kept between calls. Resolve is the gate for every call, and ResolveFree
 * also refuses nested tweens where the sequence must stay in charge: delay, loops, kill and
 * complete. Setters write straight into the core, while From first has to recover the tween's
 * value type. When the lookup fails, setters do nothing and queries return false or 0.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/core/Log.h"
#include "engine/math/AnimationCurve.h"
#include "engine/tween/TweenCore.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/ValueTween.h"

namespace Engine {

// Id 0 is the default-made handle and skips the lookup. This can end the tween although it is
// const, so even a query such as IsActive may drop one whose link is cancelled.
detail::TweenCore* Tween::Resolve() const {
    TweenManager* manager = _id != 0 ? TweenManager::FromSerial(_manager) : nullptr;
    detail::TweenCore* core = manager != nullptr ? manager->Find(_id) : nullptr;
    if (core == nullptr || core->IsDead()) {
        return nullptr;
    }
    if (core->LinkBroken()) {
        // A nested tween stays with its sequence, which skips it from now on.
        if (!core->IsNested()) {
            // Silent, because the callbacks may reach into the owner that is gone.
            core->Die(true);
        }
        return nullptr;
    }
    return core;
}

detail::TweenCore* Tween::ResolveFree(const char* what) const {
    detail::TweenCore* core = Resolve();
    if (core != nullptr && core->IsNested()) {
        Log::Warning(std::string("Tween::") + what + ": the tween is driven by a sequence; ignored");
        return nullptr;
    }
    return core;
}

Tween& Tween::SetEase(Ease ease) {
    if (auto* core = Resolve()) {
        core->_ease = ease;
        // _curve may point into _ownCurve, so both are cleared together; otherwise it would be
        // left dangling.
        core->_curve = nullptr;
        core->_ownCurve.reset();
    }
    return *this;
}

Tween& Tween::SetEase(const AnimationCurve& curve) {
    if (auto* core = Resolve()) {
        if (const AnimationCurve* shared = core->_manager->SharedCurve(curve)) {
            core->_curve = shared;
            core->_ownCurve.reset();
        } else {
            // With no shared curve to point at, the tween keeps its own copy, so the caller's
            // curve need not outlive it.
            core->_ownCurve = std::make_unique<AnimationCurve>(curve);
            core->_curve = core->_ownCurve.get();
        }
    }
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    if (auto* core = ResolveFree("SetDelay")) {
        // _started alone is not enough: a tween waiting out its delay has _time above 0 and may no
        // longer be re-timed.
        if (core->_started || core->_time > 0.0) {
            Log::Warning("Tween::SetDelay: the tween has already begun; ignored");
        } else {
            core->_delay = std::max(0.0f, seconds);
        }
    }
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (auto* core = ResolveFree("SetLoops")) {
        // Any negative count is stored as -1 and 0 becomes 1: -5 gives -1, 0 gives 1, 3 stays 3.
        core->_loops = loops < 0 ? -1 : std::max(1, loops);
        core->_loopType = type;
    }
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    if (auto* core = Resolve()) {
        // Unlike SetDelay, this is still accepted during the delay, since the start value is read
        // only when the delay is over.
        if (core->_started) {
            Log::Warning("Tween::SetRelative: the tween has already started; ignored");
        } else {
            core->_relative = relative;
        }
    }
    return *this;
}

Tween& Tween::SetLink(CancellationToken lifetime) {
    if (auto* core = Resolve()) {
        core->_link = std::move(lifetime);
        // Called for its side effect. The core may be dead afterwards, so it must not be used past
        // this point.
        Resolve();  // an already cancelled token drops it now
    }
    return *this;
}

namespace {
template <class T>
detail::ValueTween<T>* AsValueTween(detail::TweenCore* core, const char* what) {
    if (core == nullptr) {
        return nullptr;
    }
    // The cast yields nullptr both for a tween of another value type and for a sequence, so
    // From(float) on a glm::vec3 tween only warns.
    auto* typed = dynamic_cast<detail::ValueTween<T>*>(core);
    if (typed == nullptr) {
        Log::Warning(std::string("Tween::") + what +
                     ": the value's type does not match the tween's; ignored");
    }
    return typed;
}

// Calls `fn` with the typed tween behind `core`, whatever its value type.
template <class Fn>
bool WithAnyValueTween(detail::TweenCore* core, Fn&& fn) {
    // A value type missing from this chain returns false, and From() would then report its tween
    // as a sequence; a new type needs a branch here.
    if (auto* t = dynamic_cast<detail::ValueTween<float>*>(core)) {
        fn(*t);
    } else if (auto* t2 = dynamic_cast<detail::ValueTween<glm::vec2>*>(core)) {
        fn(*t2);
    } else if (auto* t3 = dynamic_cast<detail::ValueTween<glm::vec3>*>(core)) {
        fn(*t3);
    } else if (auto* t4 = dynamic_cast<detail::ValueTween<glm::vec4>*>(core)) {
        fn(*t4);
    } else if (auto* tc = dynamic_cast<detail::ValueTween<Color>*>(core)) {
        fn(*tc);
    } else if (auto* tq = dynamic_cast<detail::ValueTween<glm::quat>*>(core)) {
        fn(*tq);
    } else {
        return false;
    }
    return true;
}
}  // namespace

Tween& Tween::From() {
    auto* core = Resolve();
    // A dead handle stops at the null test and stays quiet; only a live sequence gets the warning.
    if (core != nullptr && !WithAnyValueTween(core, [](auto& typed) { typed.FromCurrent(); })) {
        Log::Warning("Tween::From: a sequence has no start value; ignored");
    }
    return *this;
}

// The template body can stay in this source file because the typed From overloads below are what
// instantiate it.
template <class T>
Tween& Tween::FromValue(const T& value) {
    if (auto* typed = AsValueTween<T>(Resolve(), "From")) {
        typed->FromValue(value);
    }
    return *this;
}

Tween& Tween::From(float value) {
    return FromValue(value);
}
Tween& Tween::From(const glm::vec2& value) {
    return FromValue(value);
}
Tween& Tween::From(const glm::vec3& value) {
    return FromValue(value);
}
Tween& Tween::From(const glm::vec4& value) {
    return FromValue(value);
}
Tween& Tween::From(const Color& value) {
    return FromValue(value);
}
Tween& Tween::From(const glm::quat& value) {
    return FromValue(value);
}

Tween& Tween::OnComplete(InlineFunction<void()> callback) {
    if (auto* core = Resolve()) {
        // There is one slot, so a second call replaces the first callback. Nested tweens accept it
        // too, as their sequence runs it when they reach their end.
        core->_onComplete = std::move(callback);
    }
    return *this;
}

Tween& Tween::OnKill(InlineFunction<void()> callback) {
    if (auto* core = Resolve()) {
        core->_onKill = std::move(callback);
    }
    return *this;
}

Tween& Tween::OnUpdate(InlineFunction<void()> callback) {
    if (auto* core = Resolve()) {
        core->_onUpdate = std::move(callback);
    }
    return *this;
}

void Tween::Kill(bool complete) {
    if (complete) {
        Complete();
    } else if (auto* core = ResolveFree("Kill")) {
        // Not silent, so OnKill is told, unlike the drop in Resolve.
        core->Die(false);
    }
}

void Tween::Complete() {
    if (auto* core = ResolveFree("Complete")) {
        core->Finish();
    }
}

bool Tween::IsActive() const {
    return Resolve() != nullptr;
}

bool Tween::IsPlaying() const {
    const auto* core = Resolve();
    return core != nullptr && core->_started;
}

float Tween::Elapsed(bool includeLoops) const {
    const auto* core = Resolve();
    if (core == nullptr) {
        return 0.0f;
    }
    // _time and FullDuration both include the delay. With a delay of 1, loops of 2 s and 3 plays,
    // the full duration is 7; at _time 4.5 this gives 3.5 in all, or 1.5 within the second loop.
    // During the delay the difference is negative and clamps to 0.
    const double play = std::clamp(core->_time - core->_delay, 0.0, core->FullDuration() - core->_delay);
    return static_cast<float>(includeLoops ? play : core->Locate(play).within);
}

float Tween::Duration(bool includeLoops) const {
    const auto* core = Resolve();
    if (core == nullptr) {
        return 0.0f;
    }
    // For that same tween this gives 6 for all loops and 2 for one.
    return static_cast<float>(includeLoops ? core->FullDuration() - core->_delay : core->LoopDuration());
}

}  // namespace Engine
