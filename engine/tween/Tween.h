#pragma once

#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Cancellation.h"
#include "engine/core/InlineFunction.h"
#include "engine/math/Color.h"
#include "engine/tween/Ease.h"

namespace Engine {

class AnimationCurve;
class TweenManager;
namespace detail {
class TweenCore;
}

// What a tween does at the end of each loop but the last.
enum class LoopType {
    Restart,      // back to the start value
    Yoyo,         // plays backwards, then forwards again
    Incremental,  // starts again from where it stopped, adding (end - start) each loop
};

// A handle to a tween owned by its TweenManager. Cheap to copy and safe to keep after the tween has died:
// every call on a dead handle does nothing (and queries answer "inactive"). The setters return the handle
// so they chain.
//
// Playback settings (delay, loops, From, relative) belong to the moment of creation; a tween placed in a
// Sequence is driven by it and cannot be killed or re-timed on its own.
class Tween {
public:
    Tween() = default;

    // The default ease of a new tween is Ease::OutQuad.
    Tween& SetEase(Ease ease);
    // The curve maps progress 0..1 to eased progress; the tween ends where the curve ends (at 1 on the end
    // value), so a curve that returns to 0 makes a punch.
    Tween& SetEase(const AnimationCurve& curve);
    // Seconds before it starts; the start value is read when the delay is over. Before the start only.
    Tween& SetDelay(float seconds);
    // `loops` plays in all, -1 for ever. 0 counts as 1.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // The end value is an offset from the start value. Before the start only.
    Tween& SetRelative(bool relative = true);
    // The tween dies silently (no callbacks) once `lifetime` is cancelled: the owner is gone.
    Tween& SetLink(CancellationToken lifetime);

    // Plays backwards: reads the current value as the destination now, and sets the end value at once as
    // the start. Call after SetRelative if both are used.
    Tween& From();
    // Plays from `value` to the end value; the value is set at once. The type must match the tween's.
    Tween& From(float value);
    Tween& From(const glm::vec2& value);
    Tween& From(const glm::vec3& value);
    Tween& From(const glm::vec4& value);
    Tween& From(const Color& value);
    Tween& From(const glm::quat& value);

    // Once, after the last loop, with the end value set.
    Tween& OnComplete(InlineFunction<void()> callback);
    // Whenever the tween dies: completed or killed (not when silently dropped by its link or its manager).
    Tween& OnKill(InlineFunction<void()> callback);
    // After each update that moved the value.
    Tween& OnUpdate(InlineFunction<void()> callback);

    // Stops the tween where it stands; with `complete`, jumps to the end value and runs OnComplete first.
    void Kill(bool complete = false);
    // Jumps to the end value (of the current loop for endless loops), runs OnComplete, then dies.
    void Complete();

    bool IsActive() const;
    // Alive and past its delay.
    bool IsPlaying() const;
    // Seconds played since the delay, across all loops or within the current one.
    float Elapsed(bool includeLoops = true) const;
    // Seconds of play without the delay: all loops (infinite for endless loops) or one.
    float Duration(bool includeLoops = true) const;

    bool operator==(const Tween&) const = default;

private:
    friend class TweenManager;
    friend class Sequence;
    friend class TweenAwaiter;
    Tween(uint64_t manager, uint64_t id) : _manager(manager), _id(id) {}

    // The live tween, or nullptr. Drops a tween whose link is cancelled on the way.
    detail::TweenCore* Resolve() const;
    // As Resolve, and warns (naming `what`) when the tween is nested in a sequence.
    detail::TweenCore* ResolveFree(const char* what) const;
    template <class T>
    Tween& FromValue(const T& value);

    uint64_t _manager = 0;  // the manager's serial, not a pointer: handles outlive managers safely
    uint64_t _id = 0;
};

}  // namespace Engine
