/*
 * Checks how a coroutine that awaits a tween through ToTask is resumed. A test starts a Job, which
 * runs at once up to its co_await, then drives the fixture's manager with Step; completion, kill
 * and cancellation reach a waiting coroutine inside such an update, not at the call that caused
 * them. What the coroutine saw is left in an Outcome or a log. Those are held by reference, so
 * they are declared before the Job and outlive it.
 */
#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "TweenFixture.h"
#include "engine/core/Cancellation.h"
#include "engine/core/Coroutine.h"
#include "engine/tween/TweenTask.h"

using namespace Engine;

namespace {

// A minimal eager coroutine: runs at once up to its first suspension and keeps its frame until the
// Job goes, so a test can also destroy it while it waits.
class Job {
public:
    struct promise_type {
        Job get_return_object() { return Job(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        // Staying suspended at the end keeps the frame alive for Done() and the destructor;
        // otherwise it would free itself and leave _handle dangling.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        // Waiter and Meddler catch nothing, so a cancellation thrown into them would end the test
        // program.
        void unhandled_exception() noexcept { std::terminate(); }
    };
    Job(Job&& other) noexcept : _handle(std::exchange(other._handle, nullptr)) {}
    Job& operator=(Job&&) = delete;
    ~Job() {
        if (_handle) {
            _handle.destroy();
        }
    }
    bool Done() const { return _handle.done(); }

private:
    explicit Job(std::coroutine_handle<promise_type> handle) : _handle(handle) {}
    std::coroutine_handle<promise_type> _handle;
};

struct Outcome {
    std::string how;  // "completed", "canceled", or empty while waiting
    float valueThen = -1.0f;
};

Job AwaitTween(Tween tween, CancellationToken ct, const float& value, Outcome& out) {
    try {
        co_await ToTask(tween, ct);
        out.how = "completed";
    } catch (const OperationCanceledException&) {
        out.how = "canceled";
    }
    // Read on resumption, so it shows the value at that moment, not when the test looks.
    out.valueThen = value;
}

using TweenTaskTest = TweenFixture;

}  // namespace

TEST_F(TweenTaskTest, ResumesInTheUpdateThatCompletesTheTween) {
    Outcome out;
    Job job = AwaitTween(ValueTo(10, 1), {}, value, out);
    // One second is 60 steps of 1/60 s, so the tween is still one step short here.
    Step(59);
    EXPECT_EQ(out.how, "");
    Step(1);
    EXPECT_EQ(out.how, "completed");
    EXPECT_EQ(out.valueThen, 10.0f);
    EXPECT_TRUE(job.Done());
}

TEST_F(TweenTaskTest, KilledTweenResumesWithoutThrowing) {
    Outcome out;
    Tween t = ValueTo(10, 1);
    Job job = AwaitTween(t, {}, value, out);
    Step(10);
    t.Kill();
    EXPECT_EQ(out.how, "");
    Step(1);
    // Here "completed" means only that no exception came: the tween stopped after 10 of its 60
    // frames.
    EXPECT_EQ(out.how, "completed");

    Outcome dead;
    Job again = AwaitTween(t, {}, value, dead);  // a dead handle does not suspend
    EXPECT_EQ(dead.how, "completed");
}

TEST_F(TweenTaskTest, CancellationKillsTheTweenWhereItStandsAndThrows) {
    CancellationTokenSource cts;
    Outcome out;
    int completed = 0, killed = 0;
    Tween t = ValueTo(10, 1).OnComplete([&] { ++completed; }).OnKill([&] { ++killed; });
    Job job = AwaitTween(t, cts.Token(), value, out);
    Step(30);
    const float standing = value;
    cts.Cancel();
    EXPECT_EQ(out.how, "");  // seen at the manager's next update
    Step(1);
    EXPECT_EQ(out.how, "canceled");
    EXPECT_EQ(out.valueThen, standing);
    EXPECT_FALSE(t.IsActive());
    // After 30 + 1 + 30 frames a live tween would have passed its full second, so an unchanged
    // value proves it stopped.
    Step(30);
    EXPECT_EQ(value, standing);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(killed, 1);
}

TEST_F(TweenTaskTest, AlreadyCancelledTokenKillsAndThrowsAtOnce) {
    CancellationTokenSource cts;
    cts.Cancel();
    Outcome out;
    Tween t = ValueTo(10, 1);
    Job job = AwaitTween(t, cts.Token(), value, out);
    EXPECT_EQ(out.how, "canceled");
    EXPECT_TRUE(job.Done());
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(value, 0.0f);
}

TEST_F(TweenTaskTest, DestroyingAWaitingFrameUnhooksIt) {
    Outcome out;
    Tween t = ValueTo(10, 0.5f);
    {
        Job job = AwaitTween(t, {}, value, out);
        Step(5);
    }
    // The 30-frame tween runs to its end with nobody waiting; resuming the destroyed frame would
    // be a use after free.
    Step(60);
    EXPECT_EQ(out.how, "");
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTaskTest, SequencesCanBeAwaited) {
    float a = 0;
    Outcome out;
    // The float reaches 1 halfway, at 0.5 s, but the wait also covers the interval, up to frame
    // 60.
    Job job = AwaitTween(Tweens::Sequence().Append(FloatTo(a, 1, 0.5f)).AppendInterval(0.5f), {}, a, out);
    Step(59);
    EXPECT_EQ(out.how, "");
    Step(1);
    EXPECT_EQ(out.how, "completed");
    EXPECT_EQ(out.valueThen, 1.0f);
}

namespace {
// On resumption: kills `victim`, destroys another waiting job, starts a new tween and waits for it.
Job Meddler(Tween awaited, Tween victim, std::unique_ptr<Job>& other, float& fresh,
            std::vector<std::string>& log) {
    co_await ToTask(awaited);
    log.push_back("meddler resumed");
    victim.Kill();
    // Destroys a coroutine waiting on the same tween, while that tween's waiters are being
    // resumed.
    other.reset();
    Tween made = Tweens::To([&fresh] { return fresh; }, [&fresh](const float& v) { fresh = v; }, 1.0f, 0.0f);
    co_await ToTask(made);
    log.push_back("meddler done");
}

Job Waiter(Tween awaited, std::vector<std::string>& log, const char* name) {
    co_await ToTask(awaited);
    log.push_back(name);
}
}  // namespace

TEST_F(TweenTaskTest, ResumedCoroutinesMayKillCreateAndDestroyWaitersMidUpdate) {
    float x = 0, y = 0, fresh = 0;
    std::vector<std::string> log;
    Tween first = FloatTo(x, 1, 0.0f);
    Tween victim = FloatTo(y, 1, 1.0f);
    std::unique_ptr<Job> destroyed;
    // Has to wait on first before the other waiter does; resumed in the other order, that waiter
    // would log before being destroyed.
    Job meddler = Meddler(first, victim, destroyed, fresh, log);
    destroyed = std::make_unique<Job>(Waiter(first, log, "destroyed waiter"));
    Job victimWaiter = Waiter(victim, log, "victim waiter");
    Step(1);
    // The meddler ran; the waiter it destroyed never did; the victim's waiter saw its kill in the same
    // update.
    EXPECT_EQ(log, (std::vector<std::string>{"meddler resumed", "victim waiter"}));
    EXPECT_FALSE(victim.IsActive());
    EXPECT_EQ(fresh, 0.0f);  // the tween it made starts with the next update
    // The new tween has zero duration, so one update both finishes it and resumes the meddler.
    Step(1);
    EXPECT_EQ(fresh, 1.0f);
    EXPECT_EQ(log.back(), "meddler done");
    EXPECT_TRUE(meddler.Done());
}
