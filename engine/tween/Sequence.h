#pragma once


#include "engine/core/Cancellation.h"
#include "engine/core/InlineFunction.h"
#include "engine/tween/Tween.h"

namespace Engine {

namespace detail {
class SequenceCore;
}

// A handle to a timeline of tweens and callbacks, made by Tweens::Sequence(). Tweens placed in it stop
// updating on their own: the sequence drives them, and its loop lasts until its last item ends. Build it
// in the frame it is made (items are refused once it has begun) and finish each tween's own settings
// before placing it. Loops restart or yoyo (Incremental counts as Restart); callbacks fire each time
// playback crosses them. Converts to a Tween, so it nests in another sequence and can be awaited.
class Sequence {
public:
    Sequence() = default;
    // A new, empty sequence in `manager` (Tweens::Sequence() uses the default one).
    static Sequence Create(TweenManager& manager);

    // At the end of the timeline so far.
    Sequence& Append(Tween tween);
    // Alongside the tween placed last.
    Sequence& Join(Tween tween);
    Sequence& Insert(float atTime, Tween tween);
    // Empty time at the end.
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(InlineFunction<void()> callback);
    Sequence& InsertCallback(float atTime, InlineFunction<void()> callback);

    Sequence& SetDelay(float seconds);
    Sequence& SetLoops(int loops, LoopType type = LoopType::Restart);
    Sequence& SetLink(CancellationToken lifetime);
    Sequence& OnComplete(InlineFunction<void()> callback);
    Sequence& OnKill(InlineFunction<void()> callback);
    Sequence& OnUpdate(InlineFunction<void()> callback);

    void Kill(bool complete = false) { _tween.Kill(complete); }
    void Complete() { _tween.Complete(); }
    bool IsActive() const { return _tween.IsActive(); }
    bool IsPlaying() const { return _tween.IsPlaying(); }
    float Elapsed(bool includeLoops = true) const { return _tween.Elapsed(includeLoops); }
    float Duration(bool includeLoops = true) const { return _tween.Duration(includeLoops); }

    operator Tween() const { return _tween; }

private:
    explicit Sequence(Tween tween) : _tween(tween) {}
    // The sequence, if alive and still open for items; warns (naming `what`) otherwise.
    detail::SequenceCore* Open(const char* what) const;
    Sequence& Place(double start, Tween tween, const char* what);

    Tween _tween;
};

}  // namespace Engine
