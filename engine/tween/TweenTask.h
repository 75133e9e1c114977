#pragma once

#include "engine/core/Cancellation.h"
#include "engine/core/Coroutine.h"
#include "engine/core/IntrusiveList.h"
#include "engine/tween/Tween.h"

namespace Engine {

class TweenManager;

// Awaits a tween's end: resumes the coroutine from TweenManager::Update once the tween has completed or
// been killed. When `token` is cancelled meanwhile, the next Update kills the tween where it stands and the
// await throws OperationCanceledException; an already cancelled token does so at once, without suspending.
// Lives in the awaiting coroutine's frame and unhooks itself if that frame is destroyed while waiting.
class TweenAwaiter : public IntrusiveNode {
public:
    TweenAwaiter(Tween tween, CancellationToken token) : _tween(tween), _token(std::move(token)) {}
    TweenAwaiter(const TweenAwaiter&) = delete;
    TweenAwaiter& operator=(const TweenAwaiter&) = delete;
    ~TweenAwaiter() { Unlink(); }

    bool await_ready();
    void await_suspend(std::coroutine_handle<> awaiting);
    void await_resume() const;

private:
    friend class TweenManager;
    // Kills the tween where it stands, unless a sequence drives it (the sequence decides its fate).
    void StopTween();

    Tween _tween;
    CancellationToken _token;
    std::coroutine_handle<> _continuation;
    bool _cancelled = false;
};

// `co_await ToTask(tween, token);`
inline TweenAwaiter ToTask(Tween tween, CancellationToken token = {}) {
    return {tween, std::move(token)};
}

}  // namespace Engine
