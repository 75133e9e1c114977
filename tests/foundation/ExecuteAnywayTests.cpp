/*
 * Checks a scope guard that runs its action when it is destroyed, whether the scope ends normally
 * or by an exception. Cancelling drops the action, and moving hands it to another guard. The
 * counting tests share the fixture's counter and read it after an inner block closes, since the
 * guard's destructor has to run first.
 */
#include "foundation/ExecuteAnyway.h"

#include <stdexcept>
#include <utility>

#include <gtest/gtest.h>

#include "engine/core/Log.h"

namespace {

using Tools::ExecuteAnyway;

class ExecuteAnywayTest : public ::testing::Test {
protected:
    ExecuteAnyway Counting() {
        // The lambda holds the fixture pointer, so a guard made here must be destroyed before the
        // fixture is.
        return ExecuteAnyway([this] { ++_runs; });
    }
    int _runs = 0;
};

TEST_F(ExecuteAnywayTest, RunsOnScopeExit) {
    {
        const ExecuteAnyway guard = Counting();
        EXPECT_EQ(_runs, 0);
    }
    EXPECT_EQ(_runs, 1);
}

TEST_F(ExecuteAnywayTest, RunsWhenAnExceptionLeavesTheScope) {
    EXPECT_THROW(
        {
            const ExecuteAnyway guard = Counting();
            throw std::runtime_error("boom");
        },
        std::runtime_error);
    EXPECT_EQ(_runs, 1);
}

TEST_F(ExecuteAnywayTest, CancelledOrDefaultRunsNothing) {
    {
        ExecuteAnyway guard = Counting();
        EXPECT_TRUE(guard.IsPending());
        guard.Cancel();
        EXPECT_FALSE(guard.IsPending());
    }
    {
        const ExecuteAnyway empty;
        EXPECT_FALSE(empty.IsPending());
    }
    EXPECT_EQ(_runs, 0);
}

TEST_F(ExecuteAnywayTest, MovedActionRunsOnceFromTheLastHolder) {
    {
        ExecuteAnyway outer;
        {
            ExecuteAnyway inner = Counting();
            outer = std::move(inner);
        }
        EXPECT_EQ(_runs, 0);
    }
    EXPECT_EQ(_runs, 1);
}

TEST_F(ExecuteAnywayTest, AssigningOverAPendingActionRunsIt) {
    int replacedRuns = 0;
    {
        ExecuteAnyway guard([&] { ++replacedRuns; });
        // The replaced action runs during the assignment itself, while the new one waits for the
        // block to end. The moved-from temporary must not run it early.
        guard = Counting();
        EXPECT_EQ(replacedRuns, 1);
        EXPECT_EQ(_runs, 0);
    }
    EXPECT_EQ(replacedRuns, 1);
    EXPECT_EQ(_runs, 1);
}

TEST_F(ExecuteAnywayTest, ThrowingActionDuringUnwindingIsLoggedNotFatal) {
    const Engine::LogCapture log;
    try {
        // This guard is destroyed while the runtime_error unwinds. A second exception escaping its
        // destructor then would call std::terminate, so the failure is logged instead.
        const ExecuteAnyway guard([] { throw std::logic_error("cleanup failed"); });
        throw std::runtime_error("original");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "original");
    }
    EXPECT_EQ(log.Count(Engine::LogLevel::Error, "cleanup failed"), 1u);
}

TEST_F(ExecuteAnywayTest, ThrowingActionOnNormalExitPropagates) {
    const Engine::LogCapture log;
    EXPECT_THROW({ const ExecuteAnyway guard([] { throw std::logic_error("cleanup failed"); }); },
                 std::logic_error);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
}

}  // namespace
