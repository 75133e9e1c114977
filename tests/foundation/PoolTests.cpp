/*
 * Checks a pool that hands out idle items in the order they were returned and creates a new one
 * when none is idle. Items are taken and returned through the interface, while the counters are
 * read from the concrete pool.
 */
#include "foundation/Pool.h"

#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

struct Item {
    int uses = 0;
};

class PoolTest : public ::testing::Test {
protected:
    Tools::Pool<Item> _pool;
    Tools::IPool<Item>& _asInterface = _pool;
};

TEST_F(PoolTest, GetOnEmptyCreatesADefaultItem) {
    Item* item = _asInterface.Get();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->uses, 0);
    EXPECT_EQ(_pool.CreatedCount(), 1u);
    EXPECT_EQ(_pool.IdleCount(), 0u);

    Item* another = _asInterface.Get();
    EXPECT_NE(another, item);
    EXPECT_EQ(_pool.CreatedCount(), 2u);
}

TEST_F(PoolTest, ReturnedItemsComeBackFirstInFirstOut) {
    Item* a = _asInterface.Get();
    Item* b = _asInterface.Get();
    a->uses = 5;
    _asInterface.Return(b);
    // Returning b before a tells the queue order apart from a stack, which would hand out a first.
    _asInterface.Return(a);

    EXPECT_EQ(_asInterface.Get(), b);
    Item* again = _asInterface.Get();
    EXPECT_EQ(again, a);
    EXPECT_EQ(again->uses, 5) << "the pool must not reset items";
    EXPECT_EQ(_pool.CreatedCount(), 2u);
}

TEST_F(PoolTest, ReturningTwiceQueuesTwice) {
    Item* a = _asInterface.Get();
    _asInterface.Return(a);
    // Duplicates are not filtered, so one item fills two idle entries and the next two Get calls
    // give the same pointer to both callers.
    _asInterface.Return(a);
    EXPECT_EQ(_pool.IdleCount(), 2u);

    EXPECT_EQ(_asInterface.Get(), a);
    EXPECT_EQ(_asInterface.Get(), a);
    EXPECT_EQ(_pool.CreatedCount(), 1u);
    EXPECT_NE(_asInterface.Get(), a) << "queue is empty again, so a new item is made";
}

TEST_F(PoolTest, RejectsNull) {
    EXPECT_THROW(_asInterface.Return(nullptr), std::invalid_argument);
}

}  // namespace
