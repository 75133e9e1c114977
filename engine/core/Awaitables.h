#pragma once

#include <cstdint>
#include <utility>

#include "engine/core/Cancellation.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Time.h"

namespace Engine {

namespace detail {

// Shared shape of every frame wait: a token already cancelled fails at once; otherwise the wait queues
// at its timing and is checked there once per pass; a cancellation is seen at that check and thrown.
template <class Derived>
class FrameWait : public WaitNode {
public:
    FrameWait(PlayerLoopTiming timing, CancellationToken ct) : _timing(timing) { token = std::move(ct); }

    bool await_ready() {
        if (token.IsCancellationRequested()) {
            cancelled = true;
            return true;
        }
        return static_cast<Derived*>(this)->ReadyAtOnce();
    }
    void await_suspend(std::coroutine_handle<> awaiting) {
        continuation = awaiting;
        Scheduler::Current().Enqueue(_timing, *this);
    }
    void await_resume() const {
        if (cancelled) {
            throw OperationCanceledException();
        }
    }

private:
    PlayerLoopTiming _timing;
};

class YieldAwaiter final : public FrameWait<YieldAwaiter> {
public:
    using FrameWait::FrameWait;
    bool ReadyAtOnce() const { return false; }
    bool IsReady() override { return true; }
};

class NextFrameAwaiter final : public FrameWait<NextFrameAwaiter> {
public:
    NextFrameAwaiter(PlayerLoopTiming timing, CancellationToken ct)
        : FrameWait(timing, std::move(ct)), _frame(Time::frameCount()) {}
    bool ReadyAtOnce() const { return false; }
    bool IsReady() override { return Time::frameCount() > _frame; }

private:
    int64_t _frame;
};

inline double Clock(DelayType type) {
    switch (type) {
        case DelayType::UnscaledDeltaTime: return Time::unscaledTime();
        case DelayType::Realtime: return Time::realtimeSinceStartup();
        case DelayType::DeltaTime: break;
    }
    return Time::time();
}

class DelayAwaiter final : public FrameWait<DelayAwaiter> {
public:
    DelayAwaiter(double seconds, DelayType type, PlayerLoopTiming timing, CancellationToken ct)
        : FrameWait(timing, std::move(ct)), _type(type), _end(Clock(type) + seconds) {}
    bool ReadyAtOnce() const { return false; }
    // The tolerance absorbs the rounding of summed frame times (60 × 1/60 s is a second).
    bool IsReady() override { return Clock(_type) >= _end - 1e-6; }

private:
    DelayType _type;
    double _end;
};

template <class Predicate, bool Until>
class PredicateAwaiter final : public FrameWait<PredicateAwaiter<Predicate, Until>> {
public:
    PredicateAwaiter(Predicate predicate, PlayerLoopTiming timing, CancellationToken ct)
        : FrameWait<PredicateAwaiter>(timing, std::move(ct)), _predicate(std::move(predicate)) {}
    bool ReadyAtOnce() { return Test(); }
    bool IsReady() override { return Test(); }

private:
    bool Test() { return static_cast<bool>(_predicate()) == Until; }
    Predicate _predicate;
};

}  // namespace detail

// Resumes at the next pass of `timing` (from inside that phase: the next frame's).
inline detail::YieldAwaiter Yield(PlayerLoopTiming timing = PlayerLoopTiming::Update, CancellationToken ct = {}) {
    return {timing, std::move(ct)};
}
inline detail::YieldAwaiter Yield(CancellationToken ct) { return {PlayerLoopTiming::Update, std::move(ct)}; }

// Resumes at `timing` of a later frame than the current one.
inline detail::NextFrameAwaiter NextFrame(PlayerLoopTiming timing = PlayerLoopTiming::Update,
                                          CancellationToken ct = {}) {
    return {timing, std::move(ct)};
}
inline detail::NextFrameAwaiter NextFrame(CancellationToken ct) { return {PlayerLoopTiming::Update, std::move(ct)}; }

// Resumes at the first pass of `timing` at which `seconds` have passed on the chosen clock.
inline detail::DelayAwaiter Delay(double seconds, CancellationToken ct = {}, DelayType type = DelayType::DeltaTime,
                                  PlayerLoopTiming timing = PlayerLoopTiming::Update) {
    return {seconds, type, timing, std::move(ct)};
}

// Resumes once `predicate` holds: at once if it already does, else at the first pass of `timing` where it does.
template <class Predicate>
detail::PredicateAwaiter<Predicate, true> WaitUntil(Predicate predicate,
                                                    PlayerLoopTiming timing = PlayerLoopTiming::Update,
                                                    CancellationToken ct = {}) {
    return {std::move(predicate), timing, std::move(ct)};
}
template <class Predicate>
detail::PredicateAwaiter<Predicate, true> WaitUntil(Predicate predicate, CancellationToken ct) {
    return {std::move(predicate), PlayerLoopTiming::Update, std::move(ct)};
}

// Resumes once `predicate` no longer holds.
template <class Predicate>
detail::PredicateAwaiter<Predicate, false> WaitWhile(Predicate predicate,
                                                     PlayerLoopTiming timing = PlayerLoopTiming::Update,
                                                     CancellationToken ct = {}) {
    return {std::move(predicate), timing, std::move(ct)};
}
template <class Predicate>
detail::PredicateAwaiter<Predicate, false> WaitWhile(Predicate predicate, CancellationToken ct) {
    return {std::move(predicate), PlayerLoopTiming::Update, std::move(ct)};
}

// Resumes after this frame has been drawn.
inline detail::YieldAwaiter WaitForEndOfFrame(CancellationToken ct = {}) {
    return {PlayerLoopTiming::EndOfFrame, std::move(ct)};
}

}  // namespace Engine
