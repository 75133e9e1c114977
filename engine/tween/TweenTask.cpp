/*
 * Lets a coroutine wait for a tween: it queues itself with the tween's manager, whose
 * ResumeAwaiters resumes it once the tween has ended or the token is cancelled.
 */
#include "engine/tween/TweenTask.h"

#include "engine/tween/TweenCore.h"
#include "engine/tween/TweenManager.h"

namespace Engine {

bool TweenAwaiter::await_ready() {
    if (_token.IsCancellationRequested()) {
        _cancelled = true;
        StopTween();
        // Without suspending, await_resume runs next and throws.
        return true;
    }
    return !_tween.IsActive();
}

void TweenAwaiter::await_suspend(std::coroutine_handle<> awaiting) {
    _continuation = awaiting;
    // await_ready found the tween alive, so its manager is too.
    TweenManager::FromSerial(_tween._manager)->_awaiters.PushBack(*this);
}

void TweenAwaiter::await_resume() const {
    if (_cancelled) {
        throw OperationCanceledException();
    }
}

void TweenAwaiter::StopTween() {
    if (detail::TweenCore* core = _tween.Resolve(); core != nullptr && !core->IsNested()) {
        core->Die(false);
    }
}

}  // namespace Engine
