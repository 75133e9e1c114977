// GCC 12 at -O3 inlines the handle's Release() after the input is freed (the last case below) and warns
// that the input may be used after it: the handle looks at the input's destroy token first and never calls
// it. The asan build runs this test for the real check.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "game/input/InputLock.h"
#include "game/input/RestrictionHandle.h"
#include "game/input/RestrictionList.h"

using namespace GameInput;

namespace {

struct ListInput final : IInput {
    Engine::Event<const Engine::Ray&>& RayCasted() override { return rays; }
    void AddRestriction(IInputRestriction& r) override { list.Add(r); }
    void RemoveRestriction(IInputRestriction& r) override {
        list.Remove(r);
        ++removals;
    }
    Engine::Event<const Engine::Ray&> rays;
    RestrictionList list;
    int removals = 0;
};

// The restriction is held from construction and removed exactly once, whether released, moved away or
// dropped; a handle whose input went first touches nothing (ASan watches the gone input).
TEST(RestrictionHandleTest, RemovesItsRestrictionOnceAndNeverFromAGoneInput) {
    InputLock lock;
    auto input = std::make_unique<ListInput>();
    std::optional<RestrictionHandle> held(std::in_place, *input, lock);
    EXPECT_EQ(input->list.Count(), 1u);
    EXPECT_TRUE(held->IsHeld());

    RestrictionHandle moved = std::move(*held);
    held.reset();
    EXPECT_EQ(input->list.Count(), 1u) << "the moved-from handle holds nothing";
    moved.Release();
    moved.Release();
    EXPECT_EQ(input->list.Count(), 0u);
    EXPECT_EQ(input->removals, 1);

    {
        RestrictionHandle scoped(*input, lock);
        EXPECT_EQ(input->list.Count(), 1u);
    }
    EXPECT_EQ(input->list.Count(), 0u);

    RestrictionHandle outlives(*input, lock);
    input.reset();
    EXPECT_FALSE(outlives.IsHeld());
    outlives.Release();
}

}  // namespace
