// Counts every heap allocation of this test executable while dudes are animated.
#include <gtest/gtest.h>

#include <vector>

#include "AnimatorFixture.h"
#include "engine/anim/Animator.h"
#include "engine/platform/Application.h"

#include "support/AllocationCounter.h"

using namespace Engine;

TEST(AnimatorAllocationTest, WarmAnimatorsUpdateAndChangeStatesWithoutAllocating) {
    Application::SetAssetsPath(PD_ASSETS_DIR);
    AnimatorWorld world;
    AnimatorController& controller = Animator::LoadController("templates/Animators/Dude.json");
    std::vector<Rig> rigs;
    for (int i = 0; i < 6; ++i) {
        rigs.push_back(MakeRig(world.scene));
        rigs.back().animator->controller = &controller;
    }
    // Ids are hashed before the counted frames, so the loop below passes plain ints and no names.
    const int run = Animator::StringToHash("run");
    const int dance = Animator::StringToHash("dance");
    const int wave = Animator::StringToHash("wave");
    const int completed = Animator::StringToHash("completed");
    const int danceIndex = Animator::StringToHash("danceIndex");
    // What the dude's tasks do, over and over: every so often a dude starts something else, sometimes in
    // the middle of a cross-fade.
    auto frame = [&](int f) {
        for (size_t i = 0; i < rigs.size(); ++i) {
            Animator& a = *rigs[i].animator;
            // The factor 7 staggers the rigs, so no two reach the same trigger step in one frame.
            // It also ties the dance to the rig: rig 1 reaches step 10 at f = 3, 43, 83, which are
            // odd, so it gets danceIndex 1, while rigs 0, 2 and 4 get 0.
            switch ((f + 7 * static_cast<int>(i)) % 40) {
                case 0: a.SetTrigger(run); break;
                case 8: a.SetTrigger(completed); break;
                case 10: a.SetInteger(danceIndex, f % 2); a.SetTrigger(dance); break;
                case 20: a.SetTrigger(completed); a.ResetTrigger(completed); a.SetTrigger(wave); break;
                case 25: a.SetTrigger(run); break;  // mid-fade
                default: break;
            }
        }
        world.Step();
    };
    // 120 frames are three full rounds of 40, so each rig has met each trigger step three times
    // before counting starts.
    for (int f = 0; f < 120; ++f) {
        frame(f);
    }
    // Without a working counter, a difference of zero would prove nothing.
    ASSERT_TRUE(AllocationCounterInstalled());
    const long before = g_heapAllocations;
    for (int f = 120; f < 420; ++f) {
        frame(f);
    }
    EXPECT_EQ(g_heapAllocations - before, 0);
    // Guards against a pass in which no state was playing at all.
    EXPECT_FALSE(rigs.front().animator->CurrentStateName().empty());
}
