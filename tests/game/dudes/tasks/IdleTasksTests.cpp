/*
 * Checks the dance and the wave in frame counts, at 60 frames a second, so half a second of
 * animation time is 30 steps. Tests of random choices seed the generator and repeat over several
 * seeds, while the wave tests pin the model's tilt, the root's turn and the total length. The
 * rig's animator never clears a trigger by itself, which lets a test read it frames later but
 * means that a reused rig has to reset it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include <glm/geometric.hpp>

#include "engine/core/Random.h"
#include "TaskRig.h"

using namespace TasksTest;

namespace {

// Angles as ToEuler gives them, in [0, 360); compared the short way round.
float AngleGap(float a, float b) {
    const float d = std::fmod(std::abs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

TEST(DanceTaskTest, PicksOneOfTheTwoDancesAndLastsTheAnimationTime) {
    // Collected over all seeds: a single run can only show that its index is valid, while the set
    // shows that both dances do come up.
    std::set<int> dances;
    for (int32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TaskRig rig(R"({"animationTime": [0.5, 0.5]})");
        // Seeded after the rig is built and before the task is made, so the sequence starts the
        // same whatever the set-up drew.
        Engine::Random::InitState(seed);
        auto task = rig.factory.GetDanceTask(*rig.dude);
        Outcome outcome;
        Engine::Task<> observer = Observe(task->Execute({}), &outcome);
        EXPECT_TRUE(rig.animator->GetTrigger("dance"));
        const int index = rig.animator->GetInteger("danceIndex");
        EXPECT_TRUE(index == 0 || index == 1) << index;
        dances.insert(index);
        EXPECT_EQ(rig.StepUntilDone(outcome), 30);
        EXPECT_EQ(outcome, Outcome::Completed);
    }
    EXPECT_EQ(dances, (std::set<int>{0, 1}));
}

TEST(DanceTaskTest, TheDurationIsDrawnFromTheAnimationTimeRange) {
    std::set<int> lengths;
    for (int32_t seed = 1; seed <= 6; ++seed) {
        TaskRig rig(R"({"animationTime": [0.5, 1.0]})");
        Engine::Random::InitState(seed);
        auto task = rig.factory.GetDanceTask(*rig.dude);
        Outcome outcome;
        Engine::Task<> observer = Observe(task->Execute({}), &outcome);
        const int frames = rig.StepUntilDone(outcome);
        EXPECT_GE(frames, 30);
        // One second is 60 frames; the extra one allows for rounding in the summed frame times.
        EXPECT_LE(frames, 61);
        lengths.insert(frames);
    }
    EXPECT_GT(lengths.size(), 1u);
}

struct WaveTaskTest : ::testing::Test {
    TaskRig rig{R"({"animationTime": [0.5, 0.5]})"};
    // Not zero, so that a wave which returned the model to zero instead of to its own resting tilt
    // would fail.
    const glm::vec3 defaultTilt{5.0f, 0.0f, 0.0f};

    WaveTaskTest() { rig.model->SetLocalEulerAngles(defaultTilt); }

    void ExpectModelAtDefault() const {
        const glm::vec3 e = rig.model->localEulerAngles();
        EXPECT_NEAR(AngleGap(e.x, defaultTilt.x), 0.0f, 1e-3f);
        EXPECT_NEAR(AngleGap(e.y, defaultTilt.y), 0.0f, 1e-3f);
        EXPECT_NEAR(AngleGap(e.z, defaultTilt.z), 0.0f, 1e-3f);
    }
};

TEST_F(WaveTaskTest, FacingTheCameraItWavesAtOnceTiltsBackAndEndsUpright) {
    rig.Root().SetEulerAngles({0.0f, 180.0f, 0.0f});  // looking along -z, at the camera point
    auto task = rig.factory.GetWaveTask(*rig.dude);
    Outcome outcome;
    Engine::Task<> observer = Observe(task->Execute({}), &outcome);
    EXPECT_TRUE(rig.animator->GetTrigger("wave"));
    rig.world.Step(12);  // the 0.2 s tilt is over
    // The tilt is an absolute angle: from 5 the model goes to -20, not to 5 - 20 = -15.
    EXPECT_NEAR(AngleGap(rig.model->localEulerAngles().x, -20.0f), 0.0f, 0.01f);
    EXPECT_NEAR(AngleGap(rig.Root().eulerAngles().y, 180.0f), 0.0f, 0.01f);
    // Half a second of waving, then 0.1 s back.
    const int frames = rig.StepUntilDone(outcome);
    // 0.5 s and 0.1 s make 36 frames, with one either way for rounding. The 12 frames of tilting
    // are part of the half second, not added to it.
    EXPECT_GE(12 + frames, 35);
    EXPECT_LE(12 + frames, 37);
    EXPECT_EQ(outcome, Outcome::Completed);
    ExpectModelAtDefault();
}

TEST_F(WaveTaskTest, FacingAwayItTurnsToTheCameraForAQuarterToAThirdOfASecondFirst) {
    for (int32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        rig.Root().SetEulerAngles({0.0f, 0.0f, 0.0f});  // looking along +z, away from the camera point
        // The rig is shared by all seeds, so the trigger left by the previous wave would end the
        // wait below at once.
        rig.animator->ResetTrigger("wave");
        Engine::Random::InitState(seed);
        auto task = rig.factory.GetWaveTask(*rig.dude);
        Outcome outcome;
        Engine::Task<> observer = Observe(task->Execute({}), &outcome);
        int frames = 0;
        // The bound makes a wave that never begins fail the range check below instead of hanging
        // the test.
        while (!rig.animator->GetTrigger("wave") && frames < 60) {
            rig.world.Step();
            ++frames;
        }
        // A quarter of a second is 15 frames and a third is 20, plus one for rounding.
        EXPECT_GE(frames, 15);
        EXPECT_LE(frames, 21);
        rig.world.Step();
        const glm::vec3 forward = rig.Root().forward();
        EXPECT_NEAR(forward.x, 0.0f, 1e-3f);
        EXPECT_NEAR(forward.z, -1.0f, 1e-3f);
        rig.StepUntilDone(outcome);
        EXPECT_EQ(outcome, Outcome::Completed);
    }
}

TEST_F(WaveTaskTest, ACancelledWaveIsUprightAtOnceAndStaysSo) {
    rig.Root().SetEulerAngles({0.0f, 180.0f, 0.0f});
    // Cut short inside the tilt and after it.
    for (int cancelAfter : {6, 18}) {
        SCOPED_TRACE("cancelled after " + std::to_string(cancelAfter) + " frames");
        auto task = rig.factory.GetWaveTask(*rig.dude);
        Engine::CancellationTokenSource cts;
        Outcome outcome;
        Engine::Task<> observer = Observe(task->Execute(cts.Token()), &outcome);
        rig.world.Step(cancelAfter);
        // Makes sure there is a tilt to undo; otherwise the upright checks would pass without any
        // clean-up.
        EXPECT_GT(AngleGap(rig.model->localEulerAngles().x, defaultTilt.x), 5.0f);
        cts.Cancel();
        rig.world.Step();
        EXPECT_EQ(outcome, Outcome::Cancelled);
        ExpectModelAtDefault();
        // A tilt tween left running would move the model again during these frames.
        rig.world.Step(30);
        ExpectModelAtDefault();
    }
}

}  // namespace
