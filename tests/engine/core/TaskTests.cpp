/*
 * Drives coroutine tasks through a player loop one fixed frame at a time and checks when they
 * start, resume, fail, are cancelled and are destroyed. A task runs inside the call that creates
 * it until its first pending wait; the loop then resumes it in the phase it waits for, and its end
 * resumes its awaiter in the same phase. Tests therefore start tasks, step the loop and compare
 * logs or frame numbers. The unobserved-failure handler and the time scale are shared by all
 * tests, so whoever changes them has to put them back. The last tests cover cancellation sources
 * without a loop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Awaitables.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Task.h"

using namespace Engine;

namespace {

constexpr double Frame = 1.0 / 60.0;

class TaskTest : public ::testing::Test {
protected:
    // The handlers set by tests capture their locals by reference, so none may stay installed
    // after its test. Null brings back the default, which logs the failure.
    void TearDown() override { Scheduler::SetUnobservedHandler(nullptr); }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            loop.RunFrame(Frame);
        }
    }
    PlayerLoop loop;
};

Task<int> Immediate(int value) { co_return value; }

Task<int> AfterFrames(int frames, int value, std::vector<std::string>* log = nullptr) {
    if (log) log->push_back("start");
    for (int i = 0; i < frames; ++i) {
        co_await NextFrame();
    }
    if (log) log->push_back("end");
    co_return value;
}

// With frames at 0 it throws before any wait, so the caller gets a task that has already failed;
// the exception is kept in the task and does not leave the call.
Task<> Throwing(int frames) {
    for (int i = 0; i < frames; ++i) {
        co_await NextFrame();
    }
    throw std::runtime_error("boom");
}

}  // namespace

TEST_F(TaskTest, StartsEagerlyAndRunsUpToFirstPendingAwait) {
    std::vector<std::string> log;
    auto task = AfterFrames(2, 7, &log);
    EXPECT_EQ(log, std::vector<std::string>{"start"});
    EXPECT_FALSE(task.IsCompleted());
    auto done = Immediate(3);
    EXPECT_TRUE(done.IsCompleted());
    Step(2);
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_EQ(log.back(), "end");
}

TEST_F(TaskTest, AwaitingReturnsValueAndResumesInSamePhaseAsChildEnds) {
    int result = 0;
    int64_t resumedFrame = -1;
    // Coroutine lambdas are kept in a named variable: the frame refers to the closure, which must outlive it.
    auto body = [&]() -> Task<> {
        result = co_await AfterFrames(3, 42);
        resumedFrame = Time::frameCount();
    };
    auto outer = body();
    // The child needs three frames, so two steps must leave the result untouched.
    Step(2);
    EXPECT_EQ(result, 0);
    Step(1);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(resumedFrame, 3);  // no extra frame between the child's end and the awaiter
    EXPECT_TRUE(outer.IsCompleted());
}

TEST_F(TaskTest, AwaitRethrowsTheChildsFailure) {
    std::string caught;
    auto body = [&]() -> Task<> {
        try {
            co_await Throwing(1);
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
    };
    auto outer = body();
    Step(1);
    EXPECT_EQ(caught, "boom");
}

TEST_F(TaskTest, DetachedFailureReachesHandlerButCancellationDoesNot) {
    std::vector<std::string> failures;
    Scheduler::SetUnobservedHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            failures.push_back(ex.what());
        }
    });
    Throwing(1).Forget();
    CancellationTokenSource cts;
    // The token is a parameter taken by value, so the coroutine's frame holds its own copy for as
    // long as the wait lasts.
    auto waiter = [](CancellationToken ct) -> Task<> { co_await Delay(10.0, ct); };
    waiter(cts.Token()).Forget();
    EXPECT_EQ(loop.Tasks().DetachedCount(), 2u);
    cts.Cancel();
    Step(1);
    EXPECT_EQ(failures, std::vector<std::string>{"boom"});
    EXPECT_EQ(loop.Tasks().DetachedCount(), 0u);
}

TEST_F(TaskTest, DefaultHandlerLogsUnobservedFailure) {
    LogCapture capture;
    // No step is needed: the task has failed by the time Forget is called, and the report is made
    // there and then.
    Throwing(0).Forget();
    EXPECT_EQ(capture.Count(LogLevel::Error, "boom"), 1u);
}

TEST_F(TaskTest, DroppedFinishedTaskWithUnobservedFailureIsReported) {
    int reports = 0;
    Scheduler::SetUnobservedHandler([&](std::exception_ptr) { ++reports; });
    {
        auto t = Throwing(0);
        // Asking whether the task failed does not count as observing the failure, so the report
        // still comes when t goes out of scope.
        EXPECT_TRUE(t.IsFaulted());
    }
    EXPECT_EQ(reports, 1);
}

TEST_F(TaskTest, DroppingARunningTaskDetachesIt) {
    bool finished = false;
    auto body = [&]() -> Task<> {
        co_await NextFrame();
        finished = true;
    };
    {
        auto t = body();
    }
    Step(1);
    EXPECT_TRUE(finished);
}

TEST_F(TaskTest, CancelledWaitEndsAtItsNextCheckInItsPhase) {
    CancellationTokenSource cts;
    std::vector<std::string> log;
    auto waiter = [&](PlayerLoopTiming timing) -> Task<> {
        try {
            co_await WaitUntil([] { return false; }, timing, cts.Token());
        } catch (const OperationCanceledException&) {
            log.push_back(timing == PlayerLoopTiming::LateUpdate ? "late" : "update");
        }
    };
    auto a = waiter(PlayerLoopTiming::LateUpdate);
    auto b = waiter(PlayerLoopTiming::Update);
    // Cancel from the Update phase, after the Update tasks ran: the Update waiter sees it next frame,
    // the LateUpdate waiter later in this same frame.
    loop.AddSystem(LoopPhase::Update, 150, [&] {
        if (Time::frameCount() == 2) {
            cts.Cancel();
            log.push_back("cancel");
        }
    });
    Step(1);
    EXPECT_TRUE(log.empty());
    Step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"cancel", "late"}));
    // The token was cancelled in frame 2 after this waiter's check for that frame, so it stays
    // suspended until its check in frame 3.
    EXPECT_FALSE(b.IsCompleted());
    Step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"cancel", "late", "update"}));
}

TEST_F(TaskTest, AlreadyCancelledTokenFailsAtOnce) {
    CancellationTokenSource cts;
    cts.Cancel();
    bool threw = false;
    auto body = [&]() -> Task<> {
        try {
            co_await Delay(1.0, cts.Token());
        } catch (const OperationCanceledException&) {
            threw = true;
        }
    };
    auto t = body();
    // No frame has run yet: the wait throws inside the call to body instead of suspending first.
    EXPECT_TRUE(threw);
    EXPECT_TRUE(t.IsCompleted());
}

TEST_F(TaskTest, DelayCountsScaledTimeAndOtherClocks) {
    struct Case {
        DelayType type;
        float timeScale;
        int expectedFrames;
    };
    // One second at 60 frames a second takes 60 frames; at half speed each frame adds only 1/120
    // of a scaled second, so it takes 120. The other two clocks ignore the scale, even a scale of
    // 0. Realtime also has to follow the time given to the loop, since these 60 frames pass in far
    // less than a real second.
    for (const Case c : {Case{DelayType::DeltaTime, 1.0f, 60}, Case{DelayType::DeltaTime, 0.5f, 120},
                         Case{DelayType::UnscaledDeltaTime, 0.5f, 60}, Case{DelayType::Realtime, 0.0f, 60}}) {
        Time::SetTimeScale(c.timeScale);
        const int64_t start = Time::frameCount();
        int64_t end = -1;
        auto body = [&]() -> Task<> {
            co_await Delay(1.0, {}, c.type);
            end = Time::frameCount();
        };
        auto t = body();
        // The limit keeps a wait that never ends from hanging the test: end stays at -1 and the
        // comparison below fails.
        for (int i = 0; i < 200 && end < 0; ++i) {
            Step();
        }
        EXPECT_EQ(end - start, c.expectedFrames) << "delay type " << static_cast<int>(c.type);
    }
    // The scale is static and would carry over into later tests.
    Time::SetTimeScale(1.0f);
}

TEST_F(TaskTest, YieldNextFrameAndPredicates) {
    int flag = 0;
    std::vector<std::string> log;
    auto body = [&]() -> Task<> {
        co_await WaitUntil([&] { return true; });  // already true: no suspension
        log.push_back("until-now@" + std::to_string(Time::frameCount()));
        co_await WaitUntil([&] { return flag == 1; });
        log.push_back("until@" + std::to_string(Time::frameCount()));
        co_await WaitWhile([&] { return flag == 1; });
        log.push_back("while@" + std::to_string(Time::frameCount()));
        co_await Yield();
        log.push_back("yield@" + std::to_string(Time::frameCount()));
        co_await WaitForEndOfFrame();
        log.push_back("eof@" + std::to_string(Time::frameCount()));
    };
    auto t = body();
    Step(2);
    // Set between frames 2 and 3, so the check in frame 3 is the first to see it. The WaitWhile
    // that follows finds the flag at 1 in that same frame and suspends until it changes.
    flag = 1;
    Step(1);  // frame 3
    flag = 2;
    Step(3);  // 4: while ends, 5: yield, 5: end of frame
    EXPECT_EQ(log, (std::vector<std::string>{"until-now@0", "until@3", "while@4", "yield@5", "eof@5"}));
}

TEST_F(TaskTest, PhasesRunInFrameOrder) {
    std::vector<std::string> order;
    // The phases are registered out of order on purpose, so the result can only come from the
    // loop's own order.
    for (auto [phase, name] : {std::pair{LoopPhase::Cleanup, "cleanup"}, std::pair{LoopPhase::Input, "input"},
                               std::pair{LoopPhase::Render, "render"}, std::pair{LoopPhase::Update, "update"},
                               std::pair{LoopPhase::Tweens, "tweens"}, std::pair{LoopPhase::LateUpdate, "late"},
                               std::pair{LoopPhase::Particles, "particles"},
                               std::pair{LoopPhase::Navigation, "nav"}}) {
        // The name is copied into the closure because the loop's binding is gone by the time the
        // system runs.
        loop.AddSystem(phase, 0, [&order, label = name] { order.push_back(label); });
    }
    auto body = [&]() -> Task<> {
        // A wait for a later phase is met in the same frame, so one step passes through all four.
        // The wait for Update after the end of frame belongs to the next frame, which is why
        // nothing repeats in the expected list.
        for (;;) {
            co_await Yield(PlayerLoopTiming::Update);
            order.push_back("task:update");
            co_await Yield(PlayerLoopTiming::LastUpdate);
            order.push_back("task:last");
            co_await Yield(PlayerLoopTiming::LateUpdate);
            order.push_back("task:late");
            co_await WaitForEndOfFrame();
            order.push_back("task:eof");
        }
    };
    auto t = body();
    Step(1);
    EXPECT_EQ(order, (std::vector<std::string>{"input", "update", "task:update", "task:last", "tweens", "nav", "late",
                                               "task:late", "particles", "render", "task:eof", "cleanup"}));
}

TEST_F(TaskTest, WaitsResumeInTheOrderTheyWereQueued) {
    std::vector<int> order;
    std::vector<Task<>> tasks;
    auto body = [&order](int i) -> Task<> {
        for (int k = 0; k < 3; ++k) {
            // Each task queues its next wait while the others of this frame are still being
            // resumed. Those new waits must stay out of the current round and keep their order, or
            // the sequence would not repeat as 0 to 4.
            co_await NextFrame();
            order.push_back(i);
        }
    };
    for (int i = 0; i < 5; ++i) {
        tasks.push_back(body(i));
    }
    Step(3);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4}));
}

TEST_F(TaskTest, SchedulerDestroysSuspendedDetachedFramesAndTheirChildren) {
    int alive = 0;
    struct Counted {
        int* n;
        explicit Counted(int* c) : n(c) { ++*n; }
        ~Counted() { --*n; }
    };
    {
        // Made after the fixture's loop, this one has to take the tasks started in the block: the
        // count can only drop to 0 at the closing brace if its scheduler owns them.
        PlayerLoop inner;
        auto child = [&]() -> Task<> {
            // Counted keeps its own pointer to the counter. The closures are declared after the
            // loop and so are gone before it tears the frames down; clean-up that went through
            // their captures would read dead objects.
            Counted c(&alive);
            co_await Delay(100.0);
        };
        auto parent = [&]() -> Task<> {
            Counted c(&alive);
            co_await child();
        };
        parent().Forget();
        EXPECT_EQ(alive, 2);
        inner.RunFrame(Frame);
    }
    EXPECT_EQ(alive, 0);
}

// A child's clean-up may use what its awaiter owns (a task object passed in by value, say): when the
// scheduler tears both down, the child must go first, while the awaiter's parameters still live.
struct OwnedByParent {
    explicit OwnedByParent(std::vector<std::string>* l) : log(l) {}
    std::vector<std::string>* log;
    bool alive = true;
    ~OwnedByParent() {
        alive = false;
        log->push_back("parent's object freed");
    }
};

struct CleanUp {
    OwnedByParent* owner;
    std::vector<std::string>* log;
    ~CleanUp() { log->push_back(owner->alive ? "child cleaned up, object alive" : "child cleaned up too late"); }
};

Task<> ChildUsingParentsObject(OwnedByParent* owner, std::vector<std::string>* log) {
    CleanUp cleanUp{owner, log};
    co_await Delay(100.0);
}

// The parameter is moved into the coroutine's frame, so the object is freed when that frame is
// destroyed, and the child borrows it through a plain pointer.
Task<> ParentOwningObject(std::unique_ptr<OwnedByParent> owned) {
    co_await ChildUsingParentsObject(owned.get(), owned->log);
}

TEST_F(TaskTest, TearingDownAnAwaiterDestroysTheAwaitedChildFirst) {
    std::vector<std::string> log;
    {
        PlayerLoop inner;
        ParentOwningObject(std::make_unique<OwnedByParent>(&log)).Forget();
        inner.RunFrame(Frame);
        // The tear-down is called for directly, with the loop still alive and the child suspended
        // in its delay.
        inner.Tasks().DestroyDetached();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"child cleaned up, object alive", "parent's object freed"}));
}

TEST_F(TaskTest, DeepSynchronousChainsDoNotOverflowTheStack) {
    // Each ending task hands its awaiter to the loop that resumed it, which keeps the stack flat.
    struct Chain {
        static Task<int> Run(int depth) {
            if (depth == 0) {
                co_await NextFrame();
                co_return 0;
            }
            co_return 1 + co_await Run(depth - 1);
        }
    };
    // Tasks start at once, so on the way down the links nest as ordinary calls, and that limits
    // how deep this test can go. The frame then resumes the innermost one, and the 20000
    // completions on the way back up add 1 each.
    auto t = Chain::Run(20000);
    Step(1);
    ASSERT_TRUE(t.IsCompleted());
    int value = 0;
    // The task has finished, so awaiting it does not suspend, and the value is there without
    // another step.
    auto body = [&]() -> Task<> { value = co_await t; };
    body().Forget();
    EXPECT_EQ(value, 20000);
}

namespace {

// Records how deep the stack stands at every step of a chain's completion: the address of a local of
// a call that is never inlined (a coroutine's own locals live in its frame, not on the stack).
struct StackProbe {
    // The limits start reversed so that the first mark sets both; Span means nothing before that.
    // Marks at 0x7010 and 0x7050 would give a span of 64 bytes.
    uintptr_t low = UINTPTR_MAX;
    uintptr_t high = 0;
    int marks = 0;
    [[gnu::noinline]] void Mark() {
        // Being volatile, the local has to exist in memory, so its address is a real place on the
        // stack.
        volatile char here = 0;
        const auto at = reinterpret_cast<uintptr_t>(&here);
        low = std::min(low, at);
        high = std::max(high, at);
        ++marks;
    }
    uintptr_t Span() const { return high - low; }
};

// Suspends until the test resumes it by hand, as a resumer outside the scheduler (a tween's end) does.
struct Gate {
    std::coroutine_handle<> waiting;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) noexcept { waiting = awaiting; }
    void await_resume() const noexcept {}
};

// A null gate means the scheduler resumes the chain. The probe and the gate are only referred to,
// so both must outlive the task.
Task<int> ChainEnd(StackProbe& probe, Gate* gate) {
    if (gate) {
        co_await *gate;
    } else {
        co_await NextFrame();
    }
    probe.Mark();
    co_return 0;
}

Task<int> ChainLink(Task<int> below, StackProbe& probe) {
    // The await binds tighter than the plus, so this adds 1 to the result of the link below.
    const int depth = co_await below + 1;
    below = Task<int>();  // let the finished frame go now, or tearing the chain down would recurse as deep
    probe.Mark();
    co_return depth;
}

}  // namespace

TEST_F(TaskTest, LongSynchronousCascadeOfCompletionsRunsAtOneStackDepth) {
    // Built link by link, each awaiting the one before: the stack is flat until the end resumes, then every
    // link completes in one cascade, which has to stay flat too.
    struct Case {
        int links;
        bool resumedByHand;
    };
    for (const Case c : {Case{1000, false}, Case{1000, true}, Case{1000000, false}}) {
        StackProbe probe;
        Gate gate;
        // The probe and the gate are declared before the chain, so they are destroyed after the
        // frames that refer to them.
        Task<int> chain = ChainEnd(probe, c.resumedByHand ? &gate : nullptr);
        for (int i = 0; i < c.links; ++i) {
            // Each new link owns the one before it. The old task has been moved into the call
            // before the result is assigned, so the assignment drops no running task.
            chain = ChainLink(std::move(chain), probe);
        }
        if (c.resumedByHand) {
            // The handle is already set: ChainEnd ran up to the gate inside the call that created
            // it.
            gate.waiting.resume();
        } else {
            Step(1);
        }
        // The whole cascade ran inside the resume, before the resumer went on.
        EXPECT_TRUE(chain.IsCompleted()) << c.links;
        EXPECT_EQ(probe.marks, c.links + 1);
        // The bound does not grow with the number of links. If completions nested, even 8 bytes
        // for each of 1000 links would span 8000 bytes and fail.
        EXPECT_LT(probe.Span(), 4096u) << c.links << " links, by hand: " << c.resumedByHand;
    }
}

TEST_F(TaskTest, AnAwaiterResumesBeforeTheNextWaitOfItsPhase) {
    std::vector<std::string> log;
    auto child = [&]() -> Task<> {
        co_await NextFrame();
        log.push_back("child");
    };
    auto parent = [&]() -> Task<> {
        co_await child();
        log.push_back("parent");
    };
    auto other = [&]() -> Task<> {
        co_await NextFrame();
        log.push_back("other");
    };
    // The child queues its wait first and the other task second, both for the same phase. The
    // parent is in no queue; it has to run as part of the child's end, ahead of the second wait.
    auto p = parent();
    auto o = other();
    Step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"child", "parent", "other"}));
}

TEST(CancellationTest, LinkedSourcesFollowTheirParents) {
    CancellationTokenSource a, b;
    auto single = CancellationTokenSource::CreateLinkedTokenSource(a.Token());
    auto both = CancellationTokenSource::CreateLinkedTokenSource(a.Token(), b.Token());
    auto onlyB = CancellationTokenSource::CreateLinkedTokenSource(b.Token());
    single.Cancel();  // a child's cancel does not reach the parent
    EXPECT_FALSE(a.IsCancellationRequested());
    // One cancelled parent is enough for a source linked to two; the first parent is still not
    // cancelled here.
    b.Cancel();
    EXPECT_TRUE(both.IsCancellationRequested());
    EXPECT_TRUE(onlyB.IsCancellationRequested());
    // Linking to a parent that is already cancelled gives a source that starts out cancelled.
    auto late = CancellationTokenSource::CreateLinkedTokenSource(b.Token());
    EXPECT_TRUE(late.IsCancellationRequested());
    EXPECT_FALSE(CancellationToken::None().IsCancellationRequested());
    EXPECT_FALSE(CancellationToken::None().CanBeCanceled());
}

TEST(CancellationTest, RegisterRunsOnceInOrderAndDisposedLinksLeaveNoCallbacks) {
    CancellationTokenSource parent;
    std::vector<int> calls;
    auto r1 = parent.Token().Register([&] { calls.push_back(1); });
    auto r2 = parent.Token().Register([&] { calls.push_back(2); });
    {
        // The registration ends with its variable, so this callback is gone before the cancel. The
        // first two stay in variables of the test for the same reason.
        auto r3 = parent.Token().Register([&] { calls.push_back(3); });
    }
    for (int i = 0; i < 100; ++i) {
        auto child = CancellationTokenSource::CreateLinkedTokenSource(parent.Token());
    }
    parent.Cancel();
    parent.Cancel();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    bool late = false;
    // On a cancelled token the callback runs inside Register itself.
    auto r4 = parent.Token().Register([&] { late = true; });
    EXPECT_TRUE(late);
}

// Sources are recycled once nothing refers to them: what still points at a gone one (a registration, a
// parent's link) must never reach the source that takes its place.
TEST(CancellationTest, WhatOutlivesASourceNeverReachesTheSourceMadeAfterIt) {
    CancellationTokenSource parent;
    CancellationTokenRegistration stale;
    {
        CancellationTokenSource gone;
        stale = gone.Token().Register([] {});
        auto child = CancellationTokenSource::CreateLinkedTokenSource(parent.Token());
    }
    bool cancelled = false;
    for (int i = 0; i < 8; ++i) {
        CancellationTokenSource next;  // may take a gone source's place
        auto registration = next.Token().Register([&] { cancelled = true; });
        // Round after round, the old registration is disposed and the parent cancelled while a new
        // source may sit where the gone ones were. Neither may cancel that source or remove its
        // callback.
        stale.Dispose();
        parent.Cancel();
        EXPECT_FALSE(next.IsCancellationRequested()) << i;
        // The callback must still fire here, which shows that disposing the old registration did
        // not take the new one with it.
        next.Cancel();
        EXPECT_TRUE(cancelled) << i;
        cancelled = false;
    }
}

TEST(CancellationTest, MovedSourceKeepsItsLinks) {
    CancellationTokenSource parent;
    CancellationTokenSource linked = CancellationTokenSource::CreateLinkedTokenSource(parent.Token());
    // Taken before the move, the token has to follow the source to its new owner.
    CancellationToken token = linked.Token();
    CancellationTokenSource moved = std::move(linked);
    parent.Cancel();
    EXPECT_TRUE(moved.IsCancellationRequested());
    EXPECT_TRUE(token.IsCancellationRequested());
}
