#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Awaitables.h"
#include "engine/core/Event.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Task.h"

using namespace Engine;

namespace {

Task<> YieldForever(CancellationToken ct) {
    for (;;) {
        co_await Yield(PlayerLoopTiming::Update, ct);
    }
}

Task<> DelayForever(double seconds, CancellationToken ct) {
    for (;;) {
        co_await Delay(seconds, ct);
    }
}

}  // namespace

// One waiting task resumed once per frame: the frame's fixed cost plus one resume.
static void BM_ResumeWaitingTask(benchmark::State& state) {
    PlayerLoop loop;
    CancellationTokenSource cts;
    YieldForever(cts.Token()).Forget();
    for (auto _ : state) {
        loop.RunFrame(1.0 / 60.0);
    }
    cts.Cancel();
    loop.RunFrame(1.0 / 60.0);
}
BENCHMARK(BM_ResumeWaitingTask);

// The same frame with no task, to read the resume cost off the difference.
static void BM_EmptyFrame(benchmark::State& state) {
    PlayerLoop loop;
    for (auto _ : state) {
        loop.RunFrame(1.0 / 60.0);
    }
}
BENCHMARK(BM_EmptyFrame);

// A frame with 1,000 pending delays: each is checked, a few resume (different lengths).
static void BM_FrameWith1000Delays(benchmark::State& state) {
    PlayerLoop loop;
    CancellationTokenSource cts;
    for (int i = 0; i < 1000; ++i) {
        DelayForever(0.25 + 0.001 * i, cts.Token()).Forget();
    }
    for (auto _ : state) {
        loop.RunFrame(1.0 / 60.0);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    cts.Cancel();
    loop.RunFrame(1.0 / 60.0);
}
BENCHMARK(BM_FrameWith1000Delays);

// Starting and finishing a child task synchronously (frame from the pool, symmetric transfer back).
static void BM_StartAndAwaitSyncChild(benchmark::State& state) {
    PlayerLoop loop;
    auto child = [](int v) -> Task<int> { co_return v + 1; };
    for (auto _ : state) {
        auto t = child(1);
        benchmark::DoNotOptimize(t.IsCompleted());
    }
}
BENCHMARK(BM_StartAndAwaitSyncChild);

static void BM_RaiseEvent(benchmark::State& state) {
    Event<int> ev;
    int sum = 0;
    for (int i = 0; i < state.range(0); ++i) {
        ev += [&sum](int v) { sum += v; };
    }
    for (auto _ : state) {
        ev.Invoke(1);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RaiseEvent)->Arg(1)->Arg(8);
