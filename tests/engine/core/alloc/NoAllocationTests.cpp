// Counts every heap allocation of the process, so it lives in a test executable of its own.
#include <gtest/gtest.h>

#include "engine/core/Awaitables.h"
#include "engine/core/Event.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Task.h"

#include "support/AllocationCounter.h"

using namespace Engine;

namespace {

Task<int> Child(int frames, CancellationToken ct) {
    for (int i = 0; i < frames; ++i) {
        co_await NextFrame(PlayerLoopTiming::Update, ct);
    }
    co_return frames;
}

// Never returns by itself: only a cancelled token ends it. It holds the event and counter by
// reference, so both must outlive the detached task.
Task<> Worker(int id, CancellationToken ct, Event<int>& ev, int& counter) {
    for (;;) {
        // The id spreads the workers over different frames: id 7 waits 0.07 s and then runs a
        // child of 2 frames.
        co_await Delay(0.05 + 0.01 * (id % 5), ct);
        counter += co_await Child(1 + id % 3, ct);
        // The counter only grows from 0, so this condition holds at its first check.
        co_await WaitUntil([&counter] { return counter >= 0; }, PlayerLoopTiming::LastUpdate, ct);
        co_await Yield(PlayerLoopTiming::LateUpdate, ct);
        ev.Invoke(id);
    }
}

}  // namespace

TEST(NoAllocationTest, WarmFrameLoopWithRunningTasksAllocatesNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "frames are not pooled under AddressSanitizer";
#endif
    PlayerLoop loop;
    CancellationTokenSource cts;
    Event<int> ev;
    int raised = 0;
    ev += [&raised](int) { ++raised; };
    int counter = 0;
    for (int i = 0; i < 200; ++i) {
        Worker(i, cts.Token(), ev, counter).Forget();
    }
    for (int i = 0; i < 1200; ++i) {
        loop.RunFrame(1.0 / 60.0);  // warm-up: the frame pool grows to its working size
    }
    // Without the counting hook the difference below would be 0 whatever happened.
    ASSERT_TRUE(AllocationCounterInstalled());
    const long before = g_heapAllocations;
    const auto poolBefore = FramePool::GetStats().heapBlocks;
    const int raisedBefore = raised;
    for (int i = 0; i < 600; ++i) {
        loop.RunFrame(1.0 / 60.0);
    }
    EXPECT_EQ(g_heapAllocations - before, 0) << "frame pool grew by " << FramePool::GetStats().heapBlocks - poolBefore;
    EXPECT_GT(raised - raisedBefore, 1000);  // the tasks really ran
    cts.Cancel();
    // All the waits carry the token, so one frame is enough to end every worker.
    loop.RunFrame(1.0 / 60.0);
    EXPECT_EQ(loop.Tasks().DetachedCount(), 0u);
}
