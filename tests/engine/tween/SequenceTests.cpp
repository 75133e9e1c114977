/*
 * Tests how a sequence lays tweens, intervals and callbacks on one timeline and plays them,
 * including loops, nesting, killing and refused calls. Each test builds a sequence over the
 * fixture's floats, advances the manager in frames of 1/60 s, and compares the floats with
 * positions worked out from the elapsed time. Callbacks append their name and the current frame
 * number to a shared list, which shows both their order and the update they ran in. That numbering
 * works only if time is advanced through Frames and not through the base fixture's Step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TweenFixture.h"
#include "engine/core/Cancellation.h"
#include "engine/core/Log.h"

using namespace Engine;

namespace {

class SequenceTest : public TweenFixture {
protected:
    float a = 0, b = 0, c = 0, d = 0;
    std::vector<std::string> calls;

    // Sets a linear ease, because the default OutQuad would make the expected values differ from
    // the plain fraction of time.
    static Tween Linear(float& target, float end, float duration) {
        return FloatTo(target, end, duration).SetEase(Ease::Linear);
    }
    // The frame number is read when the callback runs, not when it is made, so an entry such as
    // "half@30" tells the update that fired it.
    std::function<void()> Record(std::string name) {
        return [this, name] { calls.push_back(name + "@" + std::to_string(frame)); };
    }
    // The counter goes up before the update, so callbacks of the first update are labelled 1 and
    // those reached after one second are labelled 60.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            ++frame;
            manager.Update(Frame);
        }
    }
    int frame = 0;
};

}  // namespace

TEST_F(SequenceTest, AppendJoinAndInsertPlaceItemsOnTheTimeline) {
    Sequence s = Tweens::Sequence()
                     .Append(Linear(a, 1, 1))             // 0 .. 1
                     .Join(Linear(b, 1, 0.5f))            // 0 .. 0.5
                     .Append(Linear(c, 1, 1))             // 1 .. 2
                     .Insert(0.25f, Linear(d, 1, 0.5f));  // 0.25 .. 0.75
    EXPECT_FLOAT_EQ(s.Duration(), 2.0f);
    c = 5.0f;  // read when its turn comes, not before
    // At 0.25 s a is a quarter through, b is half through its 0.5 s, and d is just at its start.
    Frames(15);
    EXPECT_NEAR(a, 0.25f, 1e-4f);
    EXPECT_NEAR(b, 0.5f, 1e-4f);
    EXPECT_NEAR(d, 0.0f, 1e-4f);
    EXPECT_EQ(c, 5.0f);
    Frames(15);
    EXPECT_EQ(b, 1.0f);
    EXPECT_NEAR(d, 0.5f, 1e-4f);
    Frames(30);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(d, 1.0f);
    Frames(30);
    EXPECT_NEAR(c, 3.0f, 1e-4f);  // half way from 5 to 1
    Frames(30);
    EXPECT_EQ(c, 1.0f);
    EXPECT_FALSE(s.IsActive());
    // The nested tweens count as active too, so zero means that they went together with the
    // sequence.
    EXPECT_EQ(manager.ActiveCount(), 0u);
}

// The second tween has to read its start when its turn comes. Had it read the value at creation,
// it would run from 0 to 0 and the check at 1.5 s would fail.
TEST_F(SequenceTest, ChainedTweensOnOneValueHandOver) {
    Tweens::Sequence()
        .Append(ValueTo(5, 1).SetEase(Ease::Linear))
        .Append(ValueTo(0, 1).SetEase(Ease::Linear));
    Frames(30);
    EXPECT_NEAR(value, 2.5f, 1e-4f);
    Frames(60);
    EXPECT_NEAR(value, 2.5f, 1e-4f);
    Frames(30);
    EXPECT_EQ(value, 0.0f);
}

TEST_F(SequenceTest, IntervalsAndCallbacksFireWhenReached) {
    Sequence s = Tweens::Sequence()
                     .AppendCallback(Record("start"))
                     .AppendInterval(0.5f)
                     .AppendCallback(Record("half"))
                     .Append(Linear(a, 1, 0.5f).OnComplete(Record("a")))
                     .AppendCallback(Record("end"))
                     .OnComplete(Record("done"));
    EXPECT_FLOAT_EQ(s.Duration(), 1.0f);
    Frames(45);
    EXPECT_NEAR(a, 0.5f, 1e-4f);
    Frames(20);
    // A callback at time 0 fires in the first update. At frame 60 several things fall together,
    // and they run in timeline order with the sequence's own OnComplete last. The five extra
    // frames show that nothing fires twice.
    EXPECT_EQ(calls, (std::vector<std::string>{"start@1", "half@30", "a@60", "end@60", "done@60"}));
}

TEST_F(SequenceTest, LoopsRestartAndYoyo) {
    struct Case {
        LoopType type;
        float atBoundary, midSecond, end;
        float lateAtBoundary;  // a tween over the second half of the loop
        std::vector<std::string> calls;
    };
    // With Restart the update that reaches the boundary already rewinds, so "one" and "zero" both
    // carry frame 60 and the values are back at 0. With Yoyo the values stay at their ends, "one"
    // fires once at the turn, and "zero" comes again when the way back arrives at 0.
    const Case cases[] = {
        {LoopType::Restart, 0.0f, 5.0f, 10.0f, 0.0f, {"zero@1", "one@60", "zero@60", "one@120", "done@120"}},
        {LoopType::Yoyo, 10.0f, 5.0f, 0.0f, 1.0f, {"zero@1", "one@60", "zero@120", "done@120"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.type));
        // The floats keep the results of the previous case, and the expected labels count from
        // frame 1, so everything is reset.
        a = b = 0.0f;
        frame = 0;
        calls.clear();
        Tweens::Sequence()
            .AppendCallback(Record("zero"))
            .Append(Linear(a, 10, 1))
            .Insert(0.5f, Linear(b, 1, 0.5f))
            .AppendCallback(Record("one"))
            .SetLoops(2, k.type)
            .OnComplete(Record("done"));
        Frames(60);
        EXPECT_NEAR(a, k.atBoundary, 1e-4f);
        EXPECT_NEAR(b, k.lateAtBoundary, 1e-4f);
        Frames(30);
        EXPECT_NEAR(a, k.midSecond, 1e-4f);
        Frames(30);
        EXPECT_EQ(a, k.end);
        EXPECT_EQ(calls, k.calls);
    }
}

TEST_F(SequenceTest, NestedSequencePlaysInsideAYoyo) {
    Sequence inner = Tweens::Sequence().Append(Linear(b, 1, 0.5f)).Append(Linear(c, 1, 0.5f));
    Tweens::Sequence().Append(Linear(a, 1, 1)).Append(inner).SetLoops(2, LoopType::Yoyo);
    Frames(105);  // 1.75 s: the inner sequence at 0.75 of its second half, c half way
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 1.0f);
    EXPECT_NEAR(c, 0.5f, 1e-4f);
    Frames(30);  // coming back: 0.25 s before the inner end
    EXPECT_NEAR(c, 0.5f, 1e-4f);
    Frames(30);  // 1.25 s back: b half way back, a still at its end
    EXPECT_EQ(c, 0.0f);
    EXPECT_NEAR(b, 0.5f, 1e-4f);
    EXPECT_EQ(a, 1.0f);
    // 240 frames in all, the full 4 s: two seconds out and two back.
    Frames(75);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);
}

TEST_F(SequenceTest, KillStandsStillKillCompleteEndsEverything) {
    for (const bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "Kill(true)" : "Kill()");
        a = b = 0.0f;
        calls.clear();
        Tween first = Linear(a, 1, 1);
        Sequence s = Tweens::Sequence()
                         .Append(first)
                         .Append(Linear(b, 1, 1))
                         .AppendCallback(Record("end"))
                         .OnComplete(Record("done"))
                         .OnKill(Record("killed"));
        Frames(30);
        // Callbacks run inside Kill itself, so they carry the number of the last finished frame.
        // Kill(true) first takes the nested tweens to their ends and fires the callbacks still
        // ahead.
        s.Kill(complete);
        EXPECT_FALSE(s.IsActive());
        EXPECT_FALSE(first.IsActive());
        Frames(60);
        EXPECT_NEAR(a, complete ? 1.0f : 0.5f, 1e-4f);
        EXPECT_EQ(b, complete ? 1.0f : 0.0f);
        // The frame counter runs on between the two cases: the first kill happens at frame 30, the
        // second at 120, and 60 more frames have passed by now.
        const std::string at = "@" + std::to_string(frame - 60);
        const std::vector<std::string> expected =
            complete ? std::vector<std::string>{"end" + at, "done" + at, "killed" + at}
                     : std::vector<std::string>{"killed" + at};
        EXPECT_EQ(calls, expected);
    }
}

TEST_F(SequenceTest, CancelledLinkKillsTheSequenceSilently) {
    CancellationTokenSource owner;
    Sequence s = Tweens::Sequence().Append(Linear(a, 1, 1)).SetLink(owner.Token()).OnKill(Record("killed"));
    Frames(30);
    owner.Cancel();
    Frames(30);
    EXPECT_FALSE(s.IsActive());
    EXPECT_NEAR(a, 0.5f, 1e-4f);
    // Unlike Kill(), a cancelled link does not call OnKill.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(manager.ActiveCount(), 0u);
}

TEST_F(SequenceTest, NestedTweensAreDrivenOnlyByTheirSequence) {
    LogCapture log;
    Tween child = Linear(a, 1, 1);
    Sequence s = Tweens::Sequence().Append(child);
    Tween started = Linear(b, 1, 1);
    // One frame is enough for the sequence and the free tween to count as begun, which the
    // refusals below depend on.
    Frames(1);
    child.Kill();
    s.Append(started);                                        // the sequence has begun
    Tweens::Sequence().Append(started);                       // and so has the tween
    Tweens::Sequence().Append(child);                         // already nested
    Tweens::Sequence().Append(Linear(c, 1, 1).SetLoops(-1));  // would never end
    EXPECT_EQ(log.Count(LogLevel::Warning), 5u);
    EXPECT_TRUE(child.IsActive());
    // The refused Append left the timeline unchanged, and the refused Kill left the child running
    // to its end with the sequence.
    EXPECT_FLOAT_EQ(s.Duration(), 1.0f);
    Frames(59);
    EXPECT_EQ(a, 1.0f);
    EXPECT_FALSE(child.IsActive());
}
