#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/Cancellation.h"
#include "engine/core/FramePool.h"
#include "engine/core/InlineFunction.h"
#include "engine/math/AnimationCurve.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace Engine {

class TweenManager;
class Sequence;

namespace detail {

// Absorbs the rounding of summed frame times: 60 steps of 1/60 s reach a 1 s mark.
inline constexpr double TimeTolerance = 1e-5;

// The state behind a Tween handle. A tween is positional: Render(t) puts it at time t of its own timeline
// (delay, then every loop), so a sequence can drive it forwards, backwards and back to the start.
class TweenCore {
public:
    virtual ~TweenCore() = default;
    TweenCore(const TweenCore&) = delete;
    TweenCore& operator=(const TweenCore&) = delete;

    // Tweens come and go at every click and step: their memory comes from the coroutine frames' free
    // lists, so that a warm game makes tweens without touching the heap.
    static void* operator new(std::size_t size) { return FramePool::Allocate(size); }
    static void operator delete(void* pointer, std::size_t size) noexcept { FramePool::Free(pointer, size); }

    // One loop's length in seconds.
    virtual double LoopDuration() const = 0;
    // Delay plus every loop; infinite for endless loops.
    double FullDuration() const;
    // Puts the tween at `t` (0..FullDuration()) of its timeline. `playing` is false for silent jumps
    // (a sequence rewinding): no callbacks then.
    virtual void Render(double t, bool playing) = 0;
    // Marks the tween (and anything it drives) dead. Unless `silent`, OnKill runs.
    virtual void Die(bool silent);
    // Jumps to the end (of the current loop when endless), runs OnComplete, then dies.
    void Finish();

    uint64_t Id() const { return _id; }
    bool LinkBroken() const { return _link.IsCancellationRequested(); }
    bool IsDead() const { return _dead; }
    bool IsNested() const { return _parent != nullptr; }

protected:
    TweenCore() = default;

    struct LoopPoint {
        int64_t loop;
        double within;  // seconds into that loop, 0..LoopDuration()
    };
    // Where `playTime` (seconds since the delay) falls. The end of the last loop is {loops - 1, duration};
    // a loop boundary belongs to the loop it starts.
    LoopPoint Locate(double playTime) const;
    bool Backwards(int64_t loop) const { return _loopType == LoopType::Yoyo && (loop % 2) == 1; }
    float EaseAt(float progress) const;

private:
    friend class Engine::Tween;
    friend class Engine::Sequence;
    friend class Engine::TweenManager;
    friend class SequenceCore;
    template <class T>
    friend class ValueTween;

    uint64_t _id = 0;
    TweenManager* _manager = nullptr;
    TweenCore* _parent = nullptr;  // the sequence driving it

    float _delay = 0.0f;
    int _loops = 1;  // -1: endless
    LoopType _loopType = LoopType::Restart;
    Ease _ease = Ease::OutQuad;
    const AnimationCurve* _curve = nullptr;  // when set, used in place of _ease: the manager's or _ownCurve
    std::unique_ptr<AnimationCurve> _ownCurve;
    bool _relative = false;
    CancellationToken _link;
    InlineFunction<void()> _onComplete;
    InlineFunction<void()> _onKill;
    InlineFunction<void()> _onUpdate;

    double _time = 0.0;     // on its own timeline, delay included
    bool _started = false;  // the delay is over and the start value is known
    bool _dead = false;
};

}  // namespace detail
}  // namespace Engine
