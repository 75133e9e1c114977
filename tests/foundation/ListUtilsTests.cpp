/*
 * Checks list shuffling and in-place modification down to the exact random draws they use. The
 * tests note a generator state, run the operation, then compare the result with a replay from that
 * same state and the end state with one advanced by the expected number of draws. Forms without a
 * state argument move the global generator, while forms given a state must advance that state and
 * leave the global one as it was. The seeded fixture gives each test the same starting point.
 */
#include "foundation/ListUtils.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RandomFixture.h"

namespace {

using Engine::Random;
using Engine::RandomState;
using Tools::ListUtils;

std::vector<int> Iota(int size) {
    std::vector<int> list(size);
    std::iota(list.begin(), list.end(), 0);
    return list;
}

// Reference Fisher-Yates, drawing the same way the game does, from `state`.
std::vector<int> ReferenceShuffle(std::vector<int> list, RandomState state, int count) {
    // Puts the global generator back on return, so building the reference does not disturb later
    // state checks.
    const Random::Scope keep;
    Random::SetState(state);
    const int size = static_cast<int>(list.size());
    // Clamping turns a count of -2 into no steps and a count of 9 on five elements into five. The
    // last position still draws, although its range holds one index, so a whole shuffle of eight
    // costs eight draws and not seven.
    for (int i = 0; i < std::clamp(count, 0, size); ++i) {
        std::swap(list[i], list[Random::Range(i, size)]);
    }
    return list;
}

struct ShuffleCase {
    const char* name;
    int size;
    int count;
    // Equals the count clamped to 0..size, for example 5 for size 5 and count 9.
    int expectedDraws;
    friend void PrintTo(const ShuffleCase& c, std::ostream* os) { *os << c.name; }
};

class ShuffleCountTest : public SeededRandomTest, public ::testing::WithParamInterface<ShuffleCase> {};

TEST_P(ShuffleCountTest, DrawsOncePerSettledPositionAndMatchesFisherYates) {
    const ShuffleCase& c = GetParam();
    std::vector<int> list = Iota(c.size);
    // Must be taken before the shuffle, because both the draw count and the reference order are
    // replayed from it.
    const RandomState before = Random::State();

    ListUtils::Shuffle(list, c.count);

    EXPECT_EQ(Random::State(), Advanced(before, c.expectedDraws));
    EXPECT_EQ(list, ReferenceShuffle(Iota(c.size), before, c.count));
    std::vector<int> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, Iota(c.size)) << "not a permutation";
}

// The cases cover both sides of the clamp. "Empty" asks for four positions but has none to settle,
// so it draws nothing, while "Single" still spends one draw on its only element.
INSTANTIATE_TEST_SUITE_P(ListUtils, ShuffleCountTest,
                         ::testing::Values(ShuffleCase{"Whole", 8, 8, 8}, ShuffleCase{"Partial", 8, 3, 3},
                                           ShuffleCase{"Zero", 8, 0, 0}, ShuffleCase{"Negative", 8, -2, 0},
                                           ShuffleCase{"AboveSize", 5, 9, 5}, ShuffleCase{"Empty", 0, 4, 0},
                                           ShuffleCase{"Single", 1, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

using ShuffleTest = SeededRandomTest;

TEST_F(ShuffleTest, NegativeCountLeavesListAlone) {
    std::vector<int> list{4, 3, 2, 1};
    const RandomState before = Random::State();
    ListUtils::Shuffle(list, -1);
    EXPECT_EQ(list, (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(Random::State(), before);
}

TEST_F(ShuffleTest, FirstPositionTakesTheDrawnElement) {
    const RandomState before = Random::State();
    int j = 0;
    {
        // Peeks at the coming draw. The scope ends before the shuffle and restores the state, so
        // the shuffle draws the same j.
        const Random::Scope keep;
        j = Random::Range(0, 6);
    }
    std::vector<std::string> list{"a", "b", "c", "d", "e", "f"};
    std::vector<std::string> expected = list;
    // Expects one swap between position 0 and j. With j = 3 the list becomes d, b, c, a, e, f;
    // with j = 0 both lines write the old value and nothing changes.
    expected[0] = list[j];
    expected[j] = list[0];

    ListUtils::Shuffle(list, 1);

    EXPECT_EQ(list, expected);
    EXPECT_EQ(Random::State(), Advanced(before, 1));
}

TEST_F(ShuffleTest, WholeShuffleDrawsSizeTimes) {
    std::vector<int> list = Iota(10);
    const RandomState before = Random::State();
    ListUtils::Shuffle(list);
    EXPECT_EQ(Random::State(), Advanced(before, 10));
    EXPECT_EQ(list, ReferenceShuffle(Iota(10), before, 10));
}

// Positions that draw themselves (always the last one) must keep their element, also for types whose
// moved-from value is empty.
TEST_F(ShuffleTest, KeepsEveryElementOfMoveOnlyAndStringLists) {
    std::vector<std::unique_ptr<int>> owned;
    for (int i = 0; i < 12; ++i) {
        owned.push_back(std::make_unique<int>(i));
    }
    ListUtils::Shuffle(owned);
    std::vector<int> values;
    for (const auto& item : owned) {
        // A null here means an element was lost in a swap. The assertion stops the test before the
        // dereference below.
        ASSERT_NE(item, nullptr);
        values.push_back(*item);
    }
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, Iota(12));

    std::vector<std::string> words{"red", "green", "blue"};
    ListUtils::Shuffle(words);
    std::sort(words.begin(), words.end());
    EXPECT_EQ(words, (std::vector<std::string>{"blue", "green", "red"}));
}

using StateShuffleTest = SeededRandomTest;

TEST_F(StateShuffleTest, UsesThePassedStateAndLeavesTheGlobalOne) {
    const RandomState passed{11, 22, 33, 44};
    const RandomState global = Random::State();

    // Two copies of one starting state must give the same order and the same end state, which
    // shows the result depends on nothing but the list and the state passed in.
    RandomState first = passed;
    std::vector<int> a = Iota(9);
    ListUtils::Shuffle(a, first);

    RandomState second = passed;
    std::vector<int> b = Iota(9);
    ListUtils::Shuffle(b, second);

    EXPECT_EQ(Random::State(), global);
    EXPECT_EQ(a, b);
    EXPECT_EQ(first, second);
    // The advanced state has to be written back to the caller's variable, so that a following call
    // continues the sequence instead of repeating it.
    EXPECT_NE(first, passed);
    EXPECT_EQ(first, Advanced(passed, 9));
    EXPECT_EQ(a, ReferenceShuffle(Iota(9), passed, 9));
}

TEST_F(StateShuffleTest, CountFormAdvancesByCount) {
    const RandomState passed{5, 6, 7, 8};
    const RandomState global = Random::State();
    RandomState state = passed;
    std::vector<int> list = Iota(9);

    ListUtils::Shuffle(list, state, 4);

    EXPECT_EQ(Random::State(), global);
    EXPECT_EQ(state, Advanced(passed, 4));
    EXPECT_EQ(list, ReferenceShuffle(Iota(9), passed, 4));
}

TEST_F(StateShuffleTest, EmptyListLeavesTheStateAlone) {
    const RandomState passed{1, 2, 3, 4};
    RandomState state = passed;
    std::vector<int> list;
    ListUtils::Shuffle(list, state);
    EXPECT_EQ(state, passed);
}

using ModifyTest = SeededRandomTest;

TEST_F(ModifyTest, ModificatorDrawsFromThePassedState) {
    const RandomState passed{101, 202, 303, 404};
    const RandomState global = Random::State();
    std::vector<int> list{1000, 2000, 3000};

    std::vector<int> expected = list;
    {
        // Works out the expected values by drawing straight from the global generator set to the
        // passed state, one draw per element from first to last. The scope then restores the
        // global state before the call under test.
        const Random::Scope keep;
        Random::SetState(passed);
        for (int& v : expected) {
            v += Random::Range(0, 100);
        }
    }

    RandomState state = passed;
    // The modificator calls the global Random, so Modify has to install the passed state for the
    // duration of the calls, store the advanced state back and restore the global one.
    ListUtils::Modify(
        list, [](int v) { return v + Random::Range(0, 100); }, state);

    EXPECT_EQ(list, expected);
    EXPECT_EQ(state, Advanced(passed, 3));
    EXPECT_EQ(Random::State(), global);
}

TEST_F(ModifyTest, AppliesInOrder) {
    std::vector<int> list{1, 2, 3};
    std::vector<int> seen;
    RandomState state{1, 2, 3, 4};
    ListUtils::Modify(
        list,
        [&](int v) {
            // Recording the inputs shows the visiting order, which matters because a drawing
            // modificator ties each draw to its element.
            seen.push_back(v);
            return v * 10;
        },
        state);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list, (std::vector<int>{10, 20, 30}));
}

TEST_F(ModifyTest, ThrowingModificatorStillRestoresTheGlobalState) {
    const RandomState global = Random::State();
    const RandomState passed{9, 8, 7, 6};
    RandomState state = passed;
    std::vector<int> list{1, 2};
    EXPECT_THROW(ListUtils::Modify(
                     list,
                     [](int v) -> int {
                         // Drawing once before the throw moves the generator, so the checks below
                         // can tell a restored state from an untouched one. On failure the
                         // caller's state keeps its old value, as the advance is not written back.
                         Random::NextUInt();
                         throw std::runtime_error("bad " + std::to_string(v));
                     },
                     state),
                 std::runtime_error);
    EXPECT_EQ(Random::State(), global);
    EXPECT_EQ(state, passed);
}

}  // namespace
