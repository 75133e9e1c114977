#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>

#include "engine/core/InlineFunction.h"

using Engine::InlineFunction;

namespace {

// As std::function: copies are independent (a mutable closure's state is its own), a moved-from one is
// empty, an empty one throws when called.
TEST(InlineFunctionTest, CopiesMovesAndEmptinessBehaveAsStdFunction) {
    InlineFunction<int()> counter = [n = 0]() mutable { return ++n; };
    EXPECT_EQ(counter(), 1);
    InlineFunction<int()> copy = counter;
    EXPECT_EQ(copy(), 2);
    EXPECT_EQ(counter(), 2);
    InlineFunction<int()> moved = std::move(counter);
    EXPECT_FALSE(counter);  // NOLINT(bugprone-use-after-move): a moved-from one is empty
    EXPECT_EQ(moved(), 3);
    EXPECT_THROW(counter(), std::bad_function_call);

    EXPECT_FALSE(InlineFunction<void()>(std::function<void()>()));
    EXPECT_FALSE(InlineFunction<void()>(static_cast<void (*)()>(nullptr)));
    EXPECT_TRUE(InlineFunction<void()>(std::function<void()>([] {})));
    moved = nullptr;
    EXPECT_FALSE(moved);
}

// A closure within the room stays in place; a bigger one (or one of a stricter alignment) goes to the heap
// and still works, copies and releases what it holds.
TEST(InlineFunctionTest, ClosuresBeyondTheRoomLiveOnTheHeap) {
    std::array<long, 6> six{1, 2, 3, 4, 5, 6};
    InlineFunction<long(long)> fits = [six](long x) { return x + six[5]; };
    EXPECT_TRUE(fits.IsInline());
    EXPECT_EQ(fits(1), 7);

    std::array<long, 16> sixteen{};
    sixteen[15] = 40;
    auto held = std::make_shared<int>(2);
    InlineFunction<long(long)> big = [sixteen, held](long x) { return x + sixteen[15] + *held; };
    EXPECT_FALSE(big.IsInline());
    InlineFunction<long(long)> bigCopy = big;
    big = nullptr;
    EXPECT_EQ(held.use_count(), 2);  // the copy's
    EXPECT_EQ(bigCopy(0), 42);
    bigCopy = fits;
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(bigCopy(0), 6);
}

}  // namespace
