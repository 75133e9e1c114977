/*
 * Tests single tweens: timing, easing, start and end values, loops, killing, dead handles and
 * changes made from callbacks. A tween reads its start through a getter, and the manager's updates
 * then write values through a setter, so most tests set a float, step a known number of 1/60 s
 * frames and compare. Values on the way are compared with a tolerance, while end values are mostly
 * compared exactly, since a finished tween has to land on the given end. Handles may outlive their
 * tweens, which is why many tests keep one and ask IsActive.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "TweenFixture.h"
#include "engine/core/Cancellation.h"
#include "engine/core/Log.h"
#include "engine/math/AnimationCurve.h"

using namespace Engine;

using TweenTest = TweenFixture;

// Frame 59 must leave the tween running and frame 60 must finish it, although 1/60 is not exact as
// a float. The five extra steps show that a finished tween neither writes nor calls back again.
TEST_F(TweenTest, SixtyFramesOfASixtiethCompleteASecondTweenOnTheLastOneExactly) {
    value = 2.0f;
    int completed = 0;
    Tween t = ValueTo(0.7f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    Step(30);
    EXPECT_NEAR(value, 2.0f + (0.7f - 2.0f) * 0.5f, 1e-5f);  // the start came from the getter
    Step(29);
    EXPECT_TRUE(t.IsActive());
    EXPECT_EQ(completed, 0);
    Step(1);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(value, 0.7f);
    Step(5);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(value, 0.7f);
}

TEST_F(TweenTest, FrameRatesWhoseStepsSumShortStillCompleteOnTheLastFrame) {
    // 1/50, 1/100 and 1/165 round down as floats: their sums fall just short of a second.
    for (const int rate : {50, 100, 165}) {
        SCOPED_TRACE(rate);
        value = 0.0f;
        Tween t = ValueTo(1.0f, 1.0f);
        Step(rate - 1, 1.0f / static_cast<float>(rate));
        // Sets a limit to the allowance for rounding: it must not let the tween finish one whole
        // frame early.
        EXPECT_TRUE(t.IsActive());
        Step(1, 1.0f / static_cast<float>(rate));
        EXPECT_FALSE(t.IsActive());
        EXPECT_EQ(value, 1.0f);
    }
}

TEST_F(TweenTest, MidValuesFollowTheEaseAndTheDefaultIsOutQuad) {
    struct Case {
        bool setEase;
        Ease ease;
    };
    // The first case sets no ease and is compared with OutQuad, which is how the default is
    // tested.
    for (const Case c : {Case{false, Ease::OutQuad}, Case{true, Ease::Linear}, Case{true, Ease::InCubic},
                         Case{true, Ease::OutBounce}}) {
        value = 0.0f;
        Tween t = ValueTo(10.0f, 1.0f);
        if (c.setEase) {
            t.SetEase(c.ease);
        }
        for (float at : {0.25f, 0.5f, 0.75f}) {
            Step(15);
            EXPECT_NEAR(value, 10.0f * Evaluate(c.ease, at), 1e-4f)
                << static_cast<int>(c.ease) << " at " << at;
        }
        // Otherwise a tween that is still active could write into the value of the next case.
        t.Kill();
    }
}

TEST_F(TweenTest, CurveAsEase) {
    ValueTo(10.0f, 1.0f).SetEase(AnimationCurve::EaseInOut(0, 0, 1, 1));
    Step(15);
    // The curve gives 0.15625 at a quarter of the time, times 10.
    EXPECT_NEAR(value, 1.5625f, 1e-4f);
}

TEST_F(TweenTest, ZeroDurationEndsInTheFirstUpdate) {
    int completed = 0, killed = 0;
    Tween t = ValueTo(3.0f, 0.0f).OnComplete([&] { ++completed; }).OnKill([&] { ++killed; });
    // Creating the tween writes nothing; even with no duration the value changes in the first
    // update.
    EXPECT_EQ(value, 0.0f);
    Step(1);
    EXPECT_EQ(value, 3.0f);
    EXPECT_EQ(completed, 1);
    // OnKill also fires when a tween ends by itself, not just after Kill.
    EXPECT_EQ(killed, 1);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, DelayPostponesTheStartAndItsReading) {
    value = 1.0f;
    Tween t = ValueTo(5.0f, 1.0f).SetDelay(0.5f).SetEase(Ease::Linear);
    Step(10);
    EXPECT_FALSE(t.IsPlaying());
    value = 3.0f;  // changed during the delay: this is where the tween starts from
    // 31 frames in all, one past the delay of 30, so the tween has begun and has read 3 as its
    // start.
    Step(21);
    EXPECT_TRUE(t.IsPlaying());
    Step(29);
    // Frame 60 is half a second after the delay: half way from 3 to 5. Elapsed leaves the delay
    // out.
    EXPECT_NEAR(value, 4.0f, 1e-4f);
    EXPECT_NEAR(t.Elapsed(), 0.5f, 1e-4f);
    Step(30);
    EXPECT_EQ(value, 5.0f);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, FromForms) {
    struct Case {
        const char* name;
        void (*setup)(Tween&);
        float atOnce, half, end;
    };
    // The value is 2 and the tween's end is 10. From() swaps the two, so it runs from 10 back to
    // 2. From(4) replaces just the start. With SetRelative the 10 is an offset: from 2 + 10 = 12
    // back to 2, or from 4 up to 4 + 10 = 14. SetRelative stands before From, which applies the
    // start at once.
    const Case cases[] = {
        {"From()", [](Tween& t) { t.From(); }, 10.0f, 6.0f, 2.0f},
        {"From(4)", [](Tween& t) { t.From(4.0f); }, 4.0f, 7.0f, 10.0f},
        {"relative From()", [](Tween& t) { t.SetRelative().From(); }, 12.0f, 7.0f, 2.0f},
        {"relative From(4)", [](Tween& t) { t.SetRelative().From(4.0f); }, 4.0f, 9.0f, 14.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        value = 2.0f;
        Tween t = ValueTo(10.0f, 1.0f).SetEase(Ease::Linear);
        c.setup(t);
        // Checked before any update: From writes the start value during setup.
        EXPECT_EQ(value, c.atOnce);
        Step(30);
        EXPECT_NEAR(value, c.half, 1e-4f);
        Step(30);
        EXPECT_EQ(value, c.end);
    }
}

// From takes a value of any tweenable type, so the mismatch shows up at run time: a warning is
// logged and the float is not written.
TEST_F(TweenTest, FromWithAMismatchedTypeWarnsAndChangesNothing) {
    LogCapture log;
    value = 2.0f;
    ValueTo(10.0f, 1.0f).From(glm::vec3(1.0f));
    EXPECT_EQ(value, 2.0f);
    EXPECT_EQ(log.Count(LogLevel::Warning, "type does not match"), 1u);
}

TEST_F(TweenTest, RelativeEndIsAnOffsetFromTheStart) {
    value = 2.0f;
    ValueTo(3.0f, 1.0f).SetRelative();
    glm::vec3 position(1, 2, 3);
    Tweens::To([&] { return position; }, [&](const glm::vec3& p) { position = p; }, glm::vec3(0, 0, -3), 0.5f)
        .SetRelative();
    Step(60);
    EXPECT_EQ(value, 5.0f);
    EXPECT_EQ(position, glm::vec3(1, 2, 0));
}

// Each type is checked half way on one or two components, then exactly at the end. The half-way
// values follow from the starts: v4.w goes from 1 to 3 and is 2, alpha goes from 1 to 0 and is
// 0.5.
TEST_F(TweenTest, OtherValueTypesLerpAndLand) {
    glm::vec2 v2(0);
    glm::vec4 v4(1);
    Color color = Color::Black();
    Tweens::To([&] { return v2; }, [&](const glm::vec2& v) { v2 = v; }, glm::vec2(2, -4), 1.0f)
        .SetEase(Ease::Linear);
    Tweens::To([&] { return v4; }, [&](const glm::vec4& v) { v4 = v; }, glm::vec4(3), 1.0f)
        .SetEase(Ease::Linear);
    Tweens::To([&] { return color; }, [&](const Color& c) { color = c; }, Color(1, 0.5f, 0, 0), 1.0f)
        .SetEase(Ease::Linear);
    Step(30);
    EXPECT_NEAR(v2.y, -2.0f, 1e-4f);
    EXPECT_NEAR(v4.w, 2.0f, 1e-4f);
    EXPECT_NEAR(color.r, 0.5f, 1e-4f);
    EXPECT_NEAR(color.a, 0.5f, 1e-4f);
    Step(30);
    EXPECT_EQ(v2, glm::vec2(2, -4));
    EXPECT_EQ(v4, glm::vec4(3));
    EXPECT_EQ(color, Color(1, 0.5f, 0, 0));
}

TEST_F(TweenTest, QuaternionsTurnTheShortWay) {
    const glm::vec3 up(0, 1, 0);
    glm::quat rotation(1, 0, 0, 0);
    // As a quaternion this has w = cos(175°), which is negative, so the plain blend from the
    // identity would take the long way round.
    const glm::quat end = glm::angleAxis(glm::radians(350.0f), up);
    Tweens::To([&] { return rotation; }, [&](const glm::quat& q) { rotation = q; }, end, 1.0f)
        .SetEase(Ease::Linear);
    Step(30);
    // Half way is -5 degrees (through -10), not 175.
    const glm::quat expected = glm::angleAxis(glm::radians(-5.0f), up);
    // q and -q are the same rotation, so the sign of the dot product is dropped.
    EXPECT_NEAR(std::abs(glm::dot(rotation, expected)), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::length(rotation), 1.0f, 1e-5f);
    Step(30);
    // At the end the given quaternion itself is written, not its negated twin.
    EXPECT_EQ(rotation, end);
}

TEST_F(TweenTest, LoopsRestartYoyoAndIncremental) {
    struct Case {
        LoopType type;
        float atBoundary, midSecond, end;
    };
    // At the boundary Restart is already back at 0, while Yoyo and Incremental both stand at 10.
    // In the middle of the second loop Yoyo is on its way down through 5 and Incremental is adding
    // on top of 10.
    const Case cases[] = {
        {LoopType::Restart, 0.0f, 5.0f, 10.0f},
        {LoopType::Yoyo, 10.0f, 5.0f, 0.0f},
        {LoopType::Incremental, 10.0f, 15.0f, 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        value = 0.0f;
        int completed = 0;
        Tween t =
            ValueTo(10.0f, 1.0f).SetEase(Ease::Linear).SetLoops(2, c.type).OnComplete([&] { ++completed; });
        Step(60);
        EXPECT_NEAR(value, c.atBoundary, 1e-4f);
        // OnComplete belongs to the whole tween, not to each loop.
        EXPECT_EQ(completed, 0);
        Step(30);
        EXPECT_NEAR(value, c.midSecond, 1e-4f);
        Step(30);
        EXPECT_EQ(value, c.end);
        EXPECT_EQ(completed, 1);
        EXPECT_FALSE(t.IsActive());
    }
}

TEST_F(TweenTest, OvershootCarriesIntoTheNextLoop) {
    Tween t = ValueTo(10.0f, 1.0f).SetEase(Ease::Linear).SetLoops(3);
    // Duration and Elapsed cover all loops by default; passing false asks for a single loop.
    EXPECT_FLOAT_EQ(t.Duration(), 3.0f);
    EXPECT_FLOAT_EQ(t.Duration(false), 1.0f);
    Step(1, 0.75f);
    EXPECT_FLOAT_EQ(value, 7.5f);
    Step(1, 0.75f);
    // 1.5 s in total: the half second beyond the first loop is played in the second instead of
    // being lost.
    EXPECT_FLOAT_EQ(value, 5.0f);
    EXPECT_FLOAT_EQ(t.Elapsed(), 1.5f);
    EXPECT_FLOAT_EQ(t.Elapsed(false), 0.5f);
    Step(1, 5.0f);  // well past the end
    // The step reaches 6.5 s, more than the 3 s the loops last, and the value stops at the end.
    EXPECT_EQ(value, 10.0f);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, EndlessLoopsRunUntilCompletedAtTheEndOfTheLoop) {
    int completed = 0;
    Tween t = ValueTo(10.0f, 1.0f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo).OnComplete([&] {
        ++completed;
    });
    Step(660);
    EXPECT_TRUE(t.IsActive());
    Step(30);  // the middle of the 12th loop, which plays backwards
    EXPECT_NEAR(value, 5.0f, 1e-3f);
    // An endless tween has no last loop, so Complete goes to the end of the current one. That loop
    // runs from 10 to 0, so the value lands on 0.
    t.Complete();
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, KillStopsWhereItStandsAndKillCompleteJumpsToTheEnd) {
    for (const bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "Kill(true)" : "Kill()");
        value = 0.0f;
        std::vector<std::string> calls;
        Tween t = ValueTo(10.0f, 1.0f)
                      .SetEase(Ease::Linear)
                      .OnComplete([&] { calls.push_back("complete"); })
                      .OnKill([&] { calls.push_back("kill"); });
        Step(30);
        const float standing = value;
        t.Kill(complete);
        // The handle is dead as soon as Kill returns, without waiting for an update.
        EXPECT_FALSE(t.IsActive());
        EXPECT_EQ(value, complete ? 10.0f : standing);
        Step(30);
        EXPECT_EQ(value, complete ? 10.0f : standing);
        // Kill(true) counts as a completion as well, so both callbacks fire, OnComplete first.
        const std::vector<std::string> expected =
            complete ? std::vector<std::string>{"complete", "kill"} : std::vector<std::string>{"kill"};
        EXPECT_EQ(calls, expected);
    }
}

TEST_F(TweenTest, CancelledLinkKillsSilently) {
    CancellationTokenSource owner;
    int callbacks = 0;
    Tween t = ValueTo(10.0f, 1.0f).SetLink(owner.Token()).OnComplete([&] { ++callbacks; }).OnKill([&] {
        ++callbacks;
    });
    Step(10);
    const float standing = value;
    owner.Cancel();
    // A cancelled link takes effect at once, while a token given to ToTask is seen at the next
    // update.
    EXPECT_FALSE(t.IsActive());
    Step(60);
    EXPECT_EQ(value, standing);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(manager.ActiveCount(), 0u);

    // A token cancelled already drops the tween at once.
    Tween late = ValueTo(10.0f, 1.0f).SetLink(owner.Token());
    EXPECT_FALSE(late.IsActive());
}

TEST_F(TweenTest, DeadHandlesAreInert) {
    int callbacks = 0;
    // Calls the setters, Complete, Kill and the queries on a handle whose tween does not exist.
    // Calls must chain without effect, queries must answer false or 0, and no callback may be kept
    // and run. It is used on an empty handle, a finished tween and one whose manager is gone.
    auto exercise = [&](Tween t) {
        t.SetEase(Ease::InBack).SetDelay(1).SetLoops(3).SetRelative().From().From(1.0f);
        t.OnComplete([&] { ++callbacks; }).OnKill([&] { ++callbacks; }).OnUpdate([&] { ++callbacks; });
        t.Complete();
        t.Kill(true);
        EXPECT_FALSE(t.IsActive());
        EXPECT_FALSE(t.IsPlaying());
        EXPECT_EQ(t.Elapsed(), 0.0f);
        EXPECT_EQ(t.Duration(), 0.0f);
    };
    exercise(Tween());

    Tween finished = ValueTo(1.0f, 0.0f);
    Step(1);
    exercise(finished);
    EXPECT_EQ(value, 1.0f);

    Tween orphan;
    {
        // A newly created manager becomes the default, so the tween below belongs to it and not to
        // the fixture's. When it goes, the fixture's manager is the default again.
        TweenManager other;
        EXPECT_EQ(&TweenManager::Default(), &other);
        // Declared after the manager and so destroyed before it: dropping the tween must not write
        // to x any more.
        float x = 0.0f;
        orphan = FloatTo(x, 1.0f, 1.0f).OnKill([&] { ++callbacks; });
        other.Update(0.5f);
        EXPECT_TRUE(orphan.IsActive());
    }  // dies silently with its manager
    EXPECT_EQ(&TweenManager::Default(), &manager);
    exercise(orphan);
    EXPECT_EQ(callbacks, 0);
}

// A By tween adds the change since its last update to whatever the getter returns, instead of
// writing an absolute value. That is why two of them can share one float and keep changes made by
// others.
TEST_F(TweenTest, ByTweensAddUp) {
    value = 1.0f;
    Tweens::By([this] { return value; }, [this](const float& v) { value = v; }, 10.0f, 1.0f)
        .SetEase(Ease::Linear);
    Tweens::By([this] { return value; }, [this](const float& v) { value = v; }, 4.0f, 0.5f)
        .SetEase(Ease::Linear);
    Step(15);
    // After a quarter second the first has added 2.5 of its 10 and the second 2 of its 4.
    EXPECT_NEAR(value, 1.0f + 2.5f + 2.0f, 1e-4f);
    value += 100.0f;  // someone else moves it meanwhile: kept
    Step(45);
    // 1 + 10 + 4 + 100, where the 100 came from outside.
    EXPECT_NEAR(value, 115.0f, 1e-3f);  // float steps onto a value near 100

    glm::vec3 angles(0);
    Tweens::By([&] { return angles; }, [&](const glm::vec3& a) { angles = a; }, glm::vec3(0, 90, 0), 0.5f)
        .SetLoops(2, LoopType::Incremental);
    Step(60);
    // The second loop adds another 90 instead of starting over.
    EXPECT_NEAR(angles.y, 180.0f, 1e-3f);
}

TEST_F(TweenTest, VirtualTweenReportsEachValue) {
    std::vector<float> seen;
    Tweens::Virtual(1.0f, 3.0f, 0.05f, [&](float v) { seen.push_back(v); }).SetEase(Ease::Linear);
    Step(4);
    // 0.05 s is three frames, and the fourth step reports nothing. The start value 1 is not
    // reported either: the first call already has a third of the way behind it.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NEAR(seen[0], 1.0f + 2.0f / 3.0f, 1e-4f);
    EXPECT_EQ(seen[2], 3.0f);
}

TEST_F(TweenTest, TweensMadeDuringAnUpdateStartWithTheNext) {
    float other = 0.0f;
    Tween made;
    ValueTo(1.0f, 0.0f).OnComplete([&] { made = FloatTo(other, 1.0f, 1.0f).SetEase(Ease::Linear); });
    Step(1);
    ASSERT_TRUE(made.IsActive());
    // The update that created the tween did not advance it, so its time does not depend on where
    // in the pass it was made.
    EXPECT_EQ(made.Elapsed(), 0.0f);
    Step(1);
    EXPECT_FLOAT_EQ(made.Elapsed(), Frame);
    EXPECT_NEAR(other, Frame, 1e-6f);
}

TEST_F(TweenTest, KillingTweensFromCallbacksMidUpdateIsSafe) {
    float a = 0, b = 0, c = 0, d = 0;
    // The handles are declared first because the callbacks capture them by reference, and some
    // name tweens that are created later.
    Tween ta, tb, tc, td;
    int killedB = 0;
    // Tweens are updated in the order they were made, and the checks rest on it: ta kills tb
    // before its turn, so b stays 0, while a has been written before its own callback runs.
    ta = FloatTo(a, 10, 1).OnUpdate([&] {
        tb.Kill();  // not yet updated in this pass
        ta.Kill();  // itself, from its own callback
    });
    tb = FloatTo(b, 10, 1).OnKill([&] { ++killedB; });
    tc = FloatTo(c, 10, 1).OnUpdate([&] { td.Complete(); });  // jumps a later one to its end
    // Complete on td runs this callback too, so tc is killed while its own OnUpdate is still on
    // the stack.
    td = FloatTo(d, 10, 1).OnUpdate([&] { tc.Kill(); });      // and that one kills the first back
    Step(1);
    EXPECT_GT(a, 0.0f);
    EXPECT_EQ(b, 0.0f);
    EXPECT_EQ(killedB, 1);
    EXPECT_GT(c, 0.0f);
    EXPECT_EQ(d, 10.0f);
    // Includes tc, which ended without reaching 10, and shows that none of the tweens killed in
    // the pass is left behind.
    EXPECT_EQ(manager.ActiveCount(), 0u);
    Step(2);
    EXPECT_EQ(b, 0.0f);
}

TEST_F(TweenTest, AFailingCallbackDropsOnlyItsTween) {
    LogCapture log;
    float other = 0.0f;
    Tween bad = ValueTo(1.0f, 1.0f).OnUpdate([] { throw std::runtime_error("boom"); });
    Tween good = FloatTo(other, 1.0f, 1.0f);
    // Two updates but one logged error: the tween is dropped at the first exception, and the tween
    // after it is still updated.
    Step(2);
    EXPECT_FALSE(bad.IsActive());
    EXPECT_TRUE(good.IsActive());
    EXPECT_GT(other, 0.0f);
    EXPECT_EQ(log.Count(LogLevel::Error, "boom"), 1u);
}
