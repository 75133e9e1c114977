// Counts every heap allocation of this test executable while a steady set of tweens updates.
#include <gtest/gtest.h>

#include "TweenFixture.h"

#include "support/AllocationCounter.h"

using namespace Engine;

using TweenAllocationTest = TweenFixture;

TEST_F(TweenAllocationTest, SteadyTweensUpdateWithoutAllocating) {
    float values[8] = {};
    glm::quat rotation(1, 0, 0, 0);
    for (float& v : values) {
        FloatTo(v, 1, 0.3f).SetLoops(-1, LoopType::Yoyo).OnUpdate([&v] { v += 0.0f; });
    }
    Tweens::To([&] { return rotation; }, [&](const glm::quat& q) { rotation = q; },
               glm::angleAxis(2.0f, glm::vec3(0, 1, 0)), 0.4f)
        .SetLoops(-1, LoopType::Incremental);
    Tweens::Sequence()
        .Append(ValueTo(1, 0.2f))
        .AppendCallback([] {})
        .Append(ValueTo(0, 0.2f))
        .SetLoops(-1, LoopType::Yoyo);
    // Lets the first updates, where tweens read their start values, pass before counting begins.
    Step(10);  // warm up
    // Without a working counter the difference below would be 0 whatever the tweens did.
    ASSERT_TRUE(AllocationCounterInstalled());
    const long before = g_heapAllocations;
    // Five seconds, so that each tween crosses many loop ends while being counted.
    Step(300);
    EXPECT_EQ(g_heapAllocations - before, 0);
    // Eight floats, the rotation, the sequence and its two nested tweens, which count as well.
    EXPECT_EQ(manager.ActiveCount(), 12u);
}
