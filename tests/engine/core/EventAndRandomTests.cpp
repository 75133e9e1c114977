/*
 * Checks how the event type behaves when its handlers change it during a raise, how the random
 * generator keeps its state and bounds, and how the frame clock derives its deltas. The event
 * cases record each call and compare the whole sequence. Random and Time are static and shared by
 * the process, so each of those tests first sets a known state.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"

using namespace Engine;

TEST(EventTest, RaisesInSubscriptionOrderAndHandlesChangesDuringRaise) {
    Event<int> ev;
    std::vector<int> calls;
    Event<int>::Id selfId = 0, victimId = 0;
    ev += [&](int v) { calls.push_back(v * 10 + 1); };
    // The id exists only once += has returned, so the handler captures selfId by reference and
    // reads it when the event is raised.
    selfId = ev += [&](int v) {
        calls.push_back(v * 10 + 2);
        ev -= selfId;  // one-shot
        ev += [&](int w) { calls.push_back(w * 10 + 9); };  // joins from the next raise
    };
    ev += [&](int v) {
        calls.push_back(v * 10 + 3);
        // The second raise runs this again with an id that is already gone, so removing an unknown
        // id must do no harm.
        ev -= victimId;  // a later handler removed meanwhile is not called
    };
    victimId = ev += [&](int v) { calls.push_back(v * 10 + 4); };
    ev.Invoke(1);
    EXPECT_EQ(calls, (std::vector<int>{11, 12, 13}));
    calls.clear();
    ev.Invoke(2);
    // The one-shot and the victim are gone, and the handler added during the first raise runs
    // last: 2 gives 21, 23 and 29.
    EXPECT_EQ(calls, (std::vector<int>{21, 23, 29}));
    EXPECT_EQ(ev.Count(), 3u);
    EXPECT_FALSE(ev.Unsubscribe(selfId));
    ev.Clear();
    calls.clear();
    ev.Invoke(3);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(ev.Count(), 0u);
}

TEST(EventTest, ClearDuringRaiseStopsTheRestAndNestedRaiseIsSafe) {
    Event<> ev;
    int depth = 0, calls = 0;
    ev += [&] {
        ++calls;
        // Only the first call nests; without the depth check the raise would recurse until the
        // second handler could never run.
        if (depth++ == 0) {
            ev.Invoke();  // nested raise of the same event
        }
    };
    ev += [&] {
        ++calls;
        ev.Clear();
    };
    ev += [&] { ++calls; };
    ev.Invoke();
    // outer: h1 -> (inner: h1, h2 clears) -> back in outer, h2 and h3 are gone
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(ev.Count(), 0u);
}

TEST(RandomTest, StateRoundTripsAndDrawsAreReproducible) {
    Random::InitState(1234);
    const RandomState start = Random::State();
    std::vector<int> first;
    for (int i = 0; i < 20; ++i) {
        first.push_back(Random::Range(0, 100));
    }
    Random::SetState(start);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(Random::Range(0, 100), first[i]);
    }
    // Each draw is one step, whatever its kind.
    Random::SetState(start);
    Random::Range(0, 10);
    Random::Value();
    Random::Range(2.0f, 3.0f);
    const RandomState afterThree = Random::State();
    Random::SetState(start);
    Random::NextUInt();
    Random::NextUInt();
    Random::NextUInt();
    EXPECT_EQ(Random::State(), afterThree);
}

TEST(RandomTest, RangesRespectTheirBounds) {
    // A fixed state makes the 2000 draws repeatable, so the check that all seven values turn up
    // cannot fail by chance.
    Random::SetState({-84652898, 1108502381, 626203079, 1209481446});
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = Random::Range(-3, 4);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 4);
        seen.insert(v);
        const float f = Random::Range(0.25f, 0.5f);
        ASSERT_GE(f, 0.25f);
        ASSERT_LE(f, 0.5f);
        const float u = Random::Value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }
    EXPECT_EQ(seen.size(), 7u);  // every value of the range comes out
    EXPECT_EQ(Random::Range(5, 5), 5);
    // An upper bound below the lower one yields the lower bound.
    EXPECT_EQ(Random::Range(5, 2), 5);
    // Extreme bounds do not overflow.
    const int wide = Random::Range(INT32_MIN, INT32_MAX);
    EXPECT_LT(wide, INT32_MAX);
}

TEST(TimeTest, DeltaIsCappedScaledOrFixedByCaptureFramerate) {
    Time::Reset();
    Time::BeginFrame(0.5);  // a hitch: capped
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.1f);
    // The real clock takes the full 0.5 s although the frame's delta was cut to 0.1.
    EXPECT_DOUBLE_EQ(Time::realtimeSinceStartup(), 0.5);
    Time::SetTimeScale(0.5f);
    Time::BeginFrame(0.02);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.01f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.02f);
    Time::SetCaptureFramerate(30);
    // With a capture rate of 30 the measured 0.001 s is ignored: the unscaled step is 1/30 s, and
    // the time scale of 0.5 still halves it.
    Time::BeginFrame(0.001);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.5f / 30.0f);
    EXPECT_EQ(Time::frameCount(), 3);
    EXPECT_NEAR(Time::time(), 0.1 + 0.01 + 0.5 / 30.0, 1e-9);
    // The time scale and capture rate would otherwise carry over into later tests.
    Time::Reset();
}
