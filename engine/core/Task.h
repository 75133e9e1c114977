#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "engine/core/Cancellation.h"
#include "engine/core/Coroutine.h"
#include "engine/core/FramePool.h"
#include "engine/core/IntrusiveList.h"

namespace Engine {

namespace detail {

// A detached coroutine frame, held by the scheduler until it ends (or until the scheduler goes away).
struct DetachedFrame : IntrusiveNode {
    std::coroutine_handle<> frame;
};

// Where detached frames are kept and where failures that nobody observed go.
void RegisterDetached(DetachedFrame& node);
void ReportUnobserved(std::exception_ptr failure);

// Runs the chain of awaiters that finishing tasks hand on, one after another from this loop rather than
// each from inside the one before, so the stack stays as deep as at the start however long the chain is
// (no tail call is assumed: the browser build has none). Every resumer of a suspended coroutine should
// come through here; one that does not (a raw resume()) still works, the ending task then starts a loop
// of its own. The whole chain has run when this returns, as if each awaiter had been called directly.
class Trampoline {
public:
    static void Resume(std::coroutine_handle<> frame) {
        const Restore restore{t_resumed};
        while (frame) {
            t_resumed = frame.address();
            frame.resume();
            frame = t_next;
            t_next = nullptr;
        }
    }

    // Called by a task as it ends: its awaiter runs next, from the loop that resumed this task if there
    // is one (the task was the frame that loop resumed), else from a loop started here.
    static void Continue(void* ending, std::coroutine_handle<> awaiter) {
        if (t_resumed == ending) {
            t_resumed = nullptr;
            t_next = awaiter;
        } else {
            Resume(awaiter);
        }
    }

    // A task that ends with nobody to hand on to: its frame is about to go, and its address must not be
    // taken for that of a frame made later in the same place.
    static void Ending(void* ending) {
        if (t_resumed == ending) {
            t_resumed = nullptr;
        }
    }

private:
    // Resumes nest (a resumed task can run a loop that resumes others): each restores the one around it,
    // also when a frame that is not a task throws out of resume().
    struct Restore {
        void* outer;
        ~Restore() { t_resumed = outer; }
    };
    // The frame the innermost loop resumed, and the awaiter that loop runs next.
    static inline thread_local void* t_resumed = nullptr;
    static inline thread_local std::coroutine_handle<> t_next;
};

class TaskPromiseBase {
public:
    static void* operator new(std::size_t size) { return FramePool::Allocate(size); }
    static void operator delete(void* pointer, std::size_t size) noexcept { FramePool::Free(pointer, size); }

    // Tasks start eagerly: the body runs at once, up to its first pending await.
    std::suspend_never initial_suspend() noexcept { return {}; }

    template <class Promise>
    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<Promise> self) noexcept {
            TaskPromiseBase& p = self.promise();
            p._done = true;
            if (p._continuation) {
                // The awaiter resumes now, in the same phase; it may destroy this frame, so nothing here
                // touches it afterwards.
                Trampoline::Continue(self.address(), p._continuation);
                return;
            }
            Trampoline::Ending(self.address());
            if (p._detached) {
                std::exception_ptr failure = std::move(p._failure);
                p._detachedNode.Unlink();
                self.destroy();
                if (failure) {
                    ReportUnobserved(failure);
                }
            }
        }
        void await_resume() const noexcept {}
    };

    void unhandled_exception() noexcept { _failure = std::current_exception(); }

    bool Done() const { return _done; }

    // The owning Task let go while the body still runs: the scheduler keeps the frame from now on.
    void Detach(std::coroutine_handle<> self) {
        _detached = true;
        _continuation = nullptr;
        _detachedNode.frame = self;
        RegisterDetached(_detachedNode);
    }

    std::coroutine_handle<> _continuation;
    std::exception_ptr _failure;
    bool _done = false;
    bool _detached = false;
    bool _observed = false;
    DetachedFrame _detachedNode;
};

template <class T>
class TaskPromise;

}  // namespace detail

// A coroutine that starts at once and runs synchronously up to its first pending await. Awaiting it
// resumes the awaiter in the phase where it ends, and rethrows its failure there. Move-only.
//
// Dropping a Task whose body still runs detaches it (as Forget() does): the frame lives on, owned by the
// scheduler, and a failure goes to the handler for unobserved failures. The one exception is a Task whose
// awaiter is destroyed while suspended on it: its frame is destroyed too, before the awaiter's own locals.
template <class T = void>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle handle) : _handle(handle) {}
    Task(Task&& other) noexcept : _handle(std::exchange(other._handle, nullptr)) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Release();
            _handle = std::exchange(other._handle, nullptr);
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Release(); }

    bool IsValid() const { return static_cast<bool>(_handle); }
    bool IsCompleted() const { return !_handle || _handle.promise().Done(); }
    bool IsFaulted() const { return _handle && _handle.promise().Done() && _handle.promise()._failure; }

    // Lets the task run on its own. A failure other than a cancellation goes to the unobserved handler.
    void Forget() { Release(); }

    struct Awaiter {
        Handle handle;
        bool await_ready() const noexcept { return !handle || handle.promise().Done(); }
        void await_suspend(std::coroutine_handle<> awaiting) noexcept { handle.promise()._continuation = awaiting; }
        T await_resume() {
            if (!handle) {
                throw std::logic_error("awaiting an empty Task");
            }
            auto& p = handle.promise();
            p._continuation = nullptr;
            if (p._failure) {
                p._observed = true;
                std::rethrow_exception(p._failure);
            }
            if constexpr (!std::is_void_v<T>) {
                return std::move(*p._value);
            }
        }
    };
    Awaiter operator co_await() const& noexcept { return Awaiter{_handle}; }

private:
    void Release() {
        if (!_handle) {
            return;
        }
        auto& p = _handle.promise();
        if (p.Done()) {
            std::exception_ptr failure = p._observed ? nullptr : p._failure;
            _handle.destroy();
            if (failure) {
                detail::ReportUnobserved(failure);
            }
        } else if (p._continuation) {
            // The coroutine awaiting this one is being torn down while suspended on it (a frame destroyed
            // mid-await, as at shutdown). The body may refer to that coroutine's locals and parameters, so
            // it goes down first, as a call stack unwinds, rather than living on detached.
            _handle.destroy();
        } else {
            p.Detach(_handle);
        }
        _handle = nullptr;
    }

    Handle _handle;
};

namespace detail {

template <class T>
class TaskPromise : public TaskPromiseBase {
public:
    Task<T> get_return_object() { return Task<T>(std::coroutine_handle<TaskPromise>::from_promise(*this)); }
    FinalAwaiter<TaskPromise> final_suspend() noexcept { return {}; }
    template <class U>
    void return_value(U&& value) {
        _value.emplace(std::forward<U>(value));
    }
    std::optional<T> _value;
};

template <>
class TaskPromise<void> : public TaskPromiseBase {
public:
    Task<void> get_return_object() { return Task<void>(std::coroutine_handle<TaskPromise>::from_promise(*this)); }
    FinalAwaiter<TaskPromise> final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
};

}  // namespace detail

// A task that has already finished.
inline Task<void> CompletedTask() { co_return; }

}  // namespace Engine
