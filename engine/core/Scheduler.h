#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>

#include "engine/core/Cancellation.h"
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

// One suspended await. Lives inside the awaiting coroutine's frame, so queuing it costs no allocation;
// destroying the frame unlinks it.
class WaitNode : public IntrusiveNode {
public:
    std::coroutine_handle<> continuation;
    CancellationToken token;
    bool cancelled = false;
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

}  // namespace Engine
