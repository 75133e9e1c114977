#pragma once

#include <cstdint>
#include <exception>
#include <functional>

#include "engine/core/Cancellation.h"
#include "engine/core/Coroutine.h"
#include "engine/core/IntrusiveList.h"
#include "engine/core/Task.h"

namespace Engine {

// Where in the frame a waiting task resumes.
enum class PlayerLoopTiming {
    Update,      // after the components' Update
    LastUpdate,  // the late part of the update phase, after every Update-timed task
    LateUpdate,  // after the components' LateUpdate
    EndOfFrame,  // after rendering (screenshots)
};
inline constexpr int PlayerLoopTimingCount = 4;

enum class DelayType {
    DeltaTime,          // scaled game time
    UnscaledDeltaTime,  // unscaled game time
    Realtime,           // real time since start-up
};

class TaskScope;

// One suspended await. Lives inside the awaiting coroutine's frame, so queuing it costs no allocation;
// destroying the frame unlinks it.
class WaitNode : public IntrusiveNode {
public:
    std::coroutine_handle<> continuation;
    CancellationToken token;
    bool cancelled = false;
    // The scope the awaiting task runs in (its id; 0: none); it runs in it again when resumed.
    uint64_t scope = 0;
    // True when the wait is over; checked once per pass of the node's timing.
    virtual bool IsReady() = 0;

protected:
    ~WaitNode() = default;
};

// Resumes waiting tasks at their phase of the frame, and keeps the frames of detached tasks.
class Scheduler {
public:
    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // The scheduler of the running frame loop. Every wait registers here.
    static Scheduler& Current();
    static Scheduler* TryCurrent();

    void Enqueue(PlayerLoopTiming timing, WaitNode& node);
    // Checks every wait queued for `timing` before this pass began, in the order they were queued;
    // waits queued meanwhile are first checked on the next pass. A cancelled wait resumes and throws.
    void Run(PlayerLoopTiming timing);

    size_t WaitingCount(PlayerLoopTiming timing) const { return _queues[static_cast<int>(timing)].Size(); }
    size_t DetachedCount() const { return _detached.Size(); }
    // Destroys every detached frame that is still suspended (unload, exit). Their locals' destructors run.
    void DestroyDetached();

    // Receives failures of detached or dropped tasks that nobody awaited. Cancellations never arrive here.
    // The default handler logs the failure as an error.
    using UnobservedHandler = std::function<void(std::exception_ptr)>;
    static void SetUnobservedHandler(UnobservedHandler handler);
    static void ReportUnobserved(std::exception_ptr failure) noexcept;

private:
    friend void detail::RegisterDetached(detail::DetachedFrame&);
    IntrusiveList<WaitNode> _queues[PlayerLoopTimingCount];
    IntrusiveList<detail::DetachedFrame> _detached;
    Scheduler* _previous = nullptr;
};

// The detached tasks of one owner, such as a scene: a task detached while its scope is entered belongs to
// it, and so does every task detached by code that such a task runs (a waiting task resumes in the scope
// it waited in). The scope destroys its frames when it goes, or on DestroyFrames, so an owner takes its
// suspended tasks down before the services their clean-ups touch. Tasks detached outside any scope stay
// the scheduler's.
class TaskScope {
public:
    TaskScope();
    ~TaskScope();
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;

    // Destroys every frame of the scope that is still suspended; their locals' destructors run (inside
    // the scope, so what they detach goes too).
    void DestroyFrames();
    size_t DetachedCount() const { return _frames.Size(); }

    // The scope entered now, if it still exists.
    static TaskScope* Current();
    uint64_t Id() const { return _id; }

    // Makes the scope with this id (0: none) the current one until it goes; the previous one comes back
    // then. Ids outlive their scopes harmlessly: a task that waited in a scope that has gone since (it was
    // not one of the scope's own) resumes outside any scope.
    class Enter {
    public:
        explicit Enter(uint64_t scope);
        explicit Enter(const TaskScope& scope) : Enter(scope.Id()) {}
        ~Enter();
        Enter(const Enter&) = delete;
        Enter& operator=(const Enter&) = delete;

    private:
        uint64_t _previous;
    };

private:
    friend void detail::RegisterDetached(detail::DetachedFrame&);
    uint64_t _id;
    IntrusiveList<detail::DetachedFrame> _frames;
};

}  // namespace Engine
