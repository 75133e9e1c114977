/*
 * Turns engine time into a 0 to 1 progress and passes it to a brush's update function.
 * AnimateIfCan wraps the function in a ProgressSteps and gives it to the animation, whose MoveNext
 * then drives it. The clock starts at the first step, not at creation, so a wait before that step
 * costs no progress.
 */
#include "game/paintings/BaseBrush.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "engine/core/FramePool.h"
#include "engine/core/Time.h"

namespace CoreMechanic::Paintings::Brushes {

// Time is the engine's scaled frame time, read once per step.
class BaseBrush::ProgressSteps final : public CanvasAnimation::Steps {
public:
    ProgressSteps(Update update, float duration) : _update(std::move(update)), _duration(duration) {}

    // One a paint: from the coroutine frames' free lists, as tweens are, not from the heap.
    static void* operator new(std::size_t size) { return Engine::FramePool::Allocate(size); }
    // The base's virtual destructor makes deletion through a Steps pointer pick this overload with
    // the full object's size, matching the size Allocate was given.
    static void operator delete(void* pointer, std::size_t size) noexcept { Engine::FramePool::Free(pointer, size); }

    bool MoveNext() override {
        switch (_state) {
            // This step ignores ForceFinish, so a fresh sequence needs two calls to end even when
            // forced: one to record the times, one to draw at 1.
            case State::NotStarted:
                _start = Engine::Time::time();
                _end = _start + static_cast<double>(_duration);
                _state = State::Running;
                return true;
            case State::Running:
                break;
            case State::Done:
                return false;
        }
        _progress = Progress(Engine::Time::time());
        // Runs before the end check, so the final update sees exactly 1. Calls after that return
        // false without drawing.
        _update(_progress);
        if (_progress < 1.0f) {
            return true;
        }
        _state = State::Done;
        return false;
    }

    float Current() const override { return _progress; }

    void Reset() override {
        throw std::logic_error("a paint animation cannot be restarted: start a new one instead");
    }

private:
    enum class State { NotStarted, Running, Done };

    float Progress(double now) const {
        // Tested before the times, so forcing also ends a sequence of zero duration.
        if (ForceFinish()) {
            return 1.0f;
        }
        // Avoids dividing 0 by 0. Otherwise a start at 10 s with a duration of 2 s gives 0.25 at
        // 10.5 s.
        if (_end == _start) {
            return 0.0f;
        }
        return static_cast<float>(std::clamp((now - _start) / (_end - _start), 0.0, 1.0));
    }

    Update _update;
    float _duration;
    State _state = State::NotStarted;
    double _start = 0.0;
    double _end = 0.0;
    float _progress = 0.0f;
};

std::unique_ptr<CanvasAnimation::Steps> BaseBrush::Animate(Update update, float duration) {
    return std::make_unique<ProgressSteps>(std::move(update), duration);
}

CanvasAnimation& BaseBrush::AnimateIfCan(CanvasAnimation& animation, Update update, float time) {
    animation.StartAnimation(Animate(std::move(update), time));
    return animation;
}

}  // namespace CoreMechanic::Paintings::Brushes
