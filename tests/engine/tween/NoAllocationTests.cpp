// Counts every heap allocation of this test executable while a steady set of tweens updates.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "TweenFixture.h"

namespace {
long g_allocations = 0;
}

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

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
    Step(10);  // warm up
    const long before = g_allocations;
    Step(300);
    EXPECT_EQ(g_allocations - before, 0);
    EXPECT_EQ(manager.ActiveCount(), 12u);
}
