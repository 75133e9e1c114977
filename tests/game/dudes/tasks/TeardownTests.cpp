#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <string>

#include "game/dudes/TaskChain.h"
#include "TaskRig.h"

// The tasks' clean-up when the frames that run them are torn down (as at program exit) or their dude is
// destroyed under them: it runs once, touches only what is still there, and leaves nothing behind that
// could call into a task that is gone. Run under the asan preset, a stray touch fails here.

using CoreMechanic::Dudes::IDudeTask;
using CoreMechanic::Dudes::TaskChain;
using namespace TasksTest;

namespace {

float AngleGap(float a, float b) {
    const float d = std::fmod(std::abs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

TEST(TaskTeardownTest, FramesDestroyedMidChainEndTheRunAnimatorsOnce) {
    TaskRig rig;
    std::deque<std::unique_ptr<IDudeTask>> tasks;
    tasks.push_back(rig.factory.GetMoveTask(*rig.dude, {10.0f, 0.0f, 0.0f}, 50));
    tasks.push_back(rig.factory.GetWaveTask(*rig.dude));
    rig.dude->Execute(std::make_unique<TaskChain>(std::move(tasks)), {}).Forget();
    rig.world.Step(10);
    ASSERT_EQ(rig.run->begins, 1);
    ASSERT_EQ(rig.run->ends, 0);

    rig.world.loop.Tasks().DestroyDetached();
    EXPECT_EQ(rig.run->ends, 1);
    rig.world.Step(30);
    EXPECT_EQ(rig.run->ends, 1);
}

TEST(TaskTeardownTest, AWaveTornDownWhileTiltingBackLeavesTheModelUpright) {
    TaskRig rig{R"({"animationTime": [0.5, 0.5]})"};
    const float upright = 5.0f;
    rig.model->SetLocalEulerAngles({upright, 0.0f, 0.0f});
    rig.Root().SetEulerAngles({0.0f, 180.0f, 0.0f});  // facing the camera point: the wave starts at once
    rig.dude->Execute(rig.factory.GetWaveTask(*rig.dude), {}).Forget();
    rig.world.Step(32);  // half a second of waving, then half of the 0.1 s tilt back
    ASSERT_GT(AngleGap(rig.model->localEulerAngles().x, upright), 1.0f);
    ASSERT_GT(AngleGap(rig.model->localEulerAngles().x, -20.0f), 1.0f);

    rig.world.loop.Tasks().DestroyDetached();
    EXPECT_NEAR(AngleGap(rig.model->localEulerAngles().x, upright), 0.0f, 1e-3f);
    // The tilt-back tween runs out after its task has gone and must not reach back into it.
    rig.world.Step(12);
    EXPECT_NEAR(AngleGap(rig.model->localEulerAngles().x, upright), 0.0f, 1e-3f);
}

TEST(TaskTeardownTest, ADudeDestroyedMidTaskIsLeftAloneByTheCleanUp) {
    for (const std::string kind : {"move", "wave"}) {
        SCOPED_TRACE(kind);
        TaskRig rig{R"({"animationTime": [1.0, 1.0]})"};
        int ended = 0;
        rig.run->endLog = &ended;
        std::unique_ptr<IDudeTask> task = kind == "move"
                                              ? rig.factory.GetMoveTask(*rig.dude, {10.0f, 0.0f, 0.0f}, 50)
                                              : rig.factory.GetWaveTask(*rig.dude);
        rig.dude->Execute(std::move(task), {}).Forget();
        rig.world.Step(10);
        Engine::GameObject::Destroy(rig.dude->gameObject());
        // Freed at the end of this frame; the task sees its cancelled token in the next one. The run
        // animator and the model went with the dude.
        rig.world.Step(3);
        EXPECT_EQ(ended, 0);
    }
}

}  // namespace
