/*
 * Checks WaypointManager, which tracks the coloured blobs of a level and which of them have been
 * painted, and hands out the next one to walk to. A typical test loads a level through
 * SetWaypoints, paints or clears blobs by colour, and compares the visited and not visited lists,
 * whose order is part of the contract. Tests of random choices first plant the coming draws with
 * NextDraws, then use DrawsMade to prove how many the manager consumed. The planting must come
 * right before the choice under test, because both helpers work on the one global generator.
 * CountRaises has to subscribe before the visit that is expected to complete the level.
 */
#include "game/dudes/WaypointManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/Random.h"
#include "foundation/DudesConfig.h"
#include "foundation/RandomFixture.h"
#include "game/dudes/IWaypointGizmos.h"

namespace CoreMechanic::Dudes {
// GoogleTest finds PrintTo by argument-dependent lookup, so this overload has to sit in the
// namespace of Waypoint. In the unnamed namespace below, failures would not use it.
void PrintTo(const Waypoint& w, std::ostream* os) {
    *os << "Waypoint{(" << w.Center.x << ", " << w.Center.y << ", " << w.Center.z << "), r " << w.Radius
        << ", rgba(" << w.Color.r << ", " << w.Color.g << ", " << w.Color.b << ", " << w.Color.a << ")}";
}
}  // namespace CoreMechanic::Dudes

namespace {

using namespace CoreMechanic::Dudes;
using Engine::Color;
using Engine::Random;
using Engine::RandomState;
using Waypoints = std::vector<Waypoint>;

// One step of an 8-bit colour channel, about 0.0039. The tolerance tests express their offsets in
// it: 1 and 1.5 steps in one channel still match, while 2 steps in two channels do not.
constexpr float Step = 1.0f / 255.0f;

constexpr Color Red{0.8f, 0.2f, 0.2f, 1.0f};
constexpr Color Green{0.2f, 0.8f, 0.2f, 1.0f};
constexpr Color Blue{0.2f, 0.2f, 0.8f, 1.0f};
constexpr Color Yellow{0.8f, 0.8f, 0.2f, 1.0f};  // no waypoint has it

// The four colours lie far more than a few steps apart, so a tolerant match can never confuse
// them. Centres and radii differ as well, so a mixed-up waypoint shows in every comparison. The
// order in which a test passes them to SetWaypoints is the blob order.
const Waypoint A{{1, 0, 4}, 0.5f, Red};
const Waypoint B{{2, 0, 4}, 0.75f, Green};
const Waypoint C{{3, 0, 4}, 1.0f, Blue};
const Waypoint D{{4, 0, 4}, 1.25f, Color{0.5f, 0.5f, 0.5f, 1.0f}};

// Builds a complete config in which just the two numbers that steer waypoint choice vary. The text
// below leaves both keys out, so they must be added before the dump is parsed.
Configs::DudesConfig MakeConfig(float sameColorChance, float percentModifier) {
    nlohmann::json data = nlohmann::json::parse(R"({
        "dudeSpeed": 1.6, "maxDudes": 6, "defaultMaxDudes": 6, "dudePrefab": "Dude", "bombPrefab": "Bomb",
        "dudesLayer": 256, "dudeDelay": [0.6, 1.4], "animationTime": [1.5, 3.0], "danceChance": 0.15,
        "wavingChance": 0.3, "bombChance": 0.1, "distanceToStop": 0.1, "colorPercentModifier": 0.5,
        "deathSounds": ["Sounds/pop1"]})");
    data["sameColorWaypointChance"] = sameColorChance;
    data["waypointPercentModifier"] = percentModifier;
    return Configs::DudesConfig::Parse(data.dump(), "DudesConfig for waypoint tests");
}

class WaypointManagerTest : public SeededRandomTest {
protected:
    // The next raw draws of the global generator.
    void NextDraws(std::initializer_list<uint32_t> outputs) {
        // The starting state is kept apart because each draw moves the global generator on.
        // DrawsMade replays from this copy and leaves the live state untouched.
        _drawsFrom = StateYielding(outputs);
        Random::SetState(_drawsFrom);
    }
    // How many steps the generator took since NextDraws, or -1 when it is nowhere near.
    int DrawsMade() const {
        // Advances a copy of the planted state by 0, 1, 2 and so on until it equals the live one.
        // The tests expect at most 3 draws, so 16 leaves room to report a wrong count as a number,
        // and -1 equals no expected count.
        for (int draws = 0; draws <= 16; ++draws) {
            if (Advanced(_drawsFrom, draws) == Random::State()) {
                return draws;
            }
        }
        return -1;
    }
    // Counts raises and what the visited list held at each one.
    void CountRaises() {
        // The size is read inside the handler, so the order of events is tested too: a raise
        // before the last blob of three was moved would record 2 instead of 3.
        manager.AllWaypointsVisited().Subscribe(
            [this] { visitedAtRaise.push_back(static_cast<int>(manager.VisitedWaypoints().size())); });
    }

    // Has to be declared before the manager, since members are initialised in declaration order
    // and the manager is built from it. The chance of 0.6 and the modifier of 0.5 are the numbers
    // that the expected results below rest on.
    Configs::DudesConfig config = MakeConfig(0.6f, 0.5f);
    WaypointManager manager{config};
    std::vector<int> visitedAtRaise;

private:
    RandomState _drawsFrom;
};

// Stands in for the scene's debug drawer.
class GizmoRecorder : public IWaypointGizmos {
public:
    // Registers itself for exactly its own lifetime. The destructor resets the instance to null,
    // so that a later SetWaypoints does not reach a destroyed recorder.
    GizmoRecorder() { IWaypointGizmos::SetInstance(this); }
    ~GizmoRecorder() override { IWaypointGizmos::SetInstance(nullptr); }
    void SetGizmos(std::span<const glm::vec4> spheres) override {
        // The span is copied because it only views the caller's memory, while the test reads the
        // spheres after the call has returned.
        gizmos.assign(spheres.begin(), spheres.end());
        ++calls;
    }
    std::vector<glm::vec4> gizmos;
    int calls = 0;
};

// --- Bookkeeping
// --------------------------------------------------------------------------------------------

TEST_F(WaypointManagerTest, SetWaypointsStartsTheLevelAfresh) {
    manager.SetWaypoints({A, B, C});
    manager.SetWaypointVisited(Red, Red);
    manager.SetWaypointVisited(Green, Green);
    ASSERT_EQ(manager.CorrectWaypointCount(), 2);
    // Created after the first level was loaded, so the single call counted below belongs to the
    // second SetWaypoints alone.
    const GizmoRecorder recorder;

    // Reloads while A and B are still painted correctly. Lists, correct count and weights must all
    // restart, or the new level would begin with two blobs done.
    manager.SetWaypoints({A, B, C, D});

    EXPECT_EQ(manager.WaypointsCount(), 4);
    EXPECT_EQ(manager.NotVisitedWaypoints(), (Waypoints{A, B, C, D}));
    EXPECT_TRUE(manager.VisitedWaypoints().empty());
    EXPECT_EQ(manager.CorrectWaypointCount(), 0);
    // The table holds running sums and not single shares: four equal shares of 0.25 give the upper
    // bounds 0.25, 0.5, 0.75 and 1. A draw r selects the first bound at or above it.
    EXPECT_EQ(manager.WaypointPercents(), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(recorder.calls, 1);
    // A sphere packs the centre into x, y and z and the radius into w, in blob order.
    EXPECT_EQ(recorder.gizmos,
              (std::vector<glm::vec4>{{1, 0, 4, 0.5f}, {2, 0, 4, 0.75f}, {3, 0, 4, 1.0f}, {4, 0, 4, 1.25f}}));
}

TEST_F(WaypointManagerTest, VisitingMovesTheWaypointAndRecordsItsPaint) {
    manager.SetWaypoints({A, B, C});

    manager.SetWaypointVisited(Green, Green);
    EXPECT_EQ(manager.VisitedWaypoints(), (Waypoints{B}));
    EXPECT_EQ(manager.NotVisitedWaypoints(), (Waypoints{A, C}));
    EXPECT_EQ(manager.CorrectWaypointCount(), 1);

    // Any dude paints any blob; a wrong colour visits it all the same.
    manager.SetWaypointVisited(Red, Blue);
    EXPECT_EQ(manager.VisitedWaypoints(), (Waypoints{B, A}));
    EXPECT_EQ(manager.NotVisitedWaypoints(), (Waypoints{C}));
    EXPECT_EQ(manager.CorrectWaypointCount(), 1);
}

TEST_F(WaypointManagerTest, RepaintingKeepsTheVisitAndFollowsTheLastColour) {
    manager.SetWaypoints({A, B});
    CountRaises();

    // The count has to go both up and down: wrong paint gives 0, the right one 1, wrong again 0.
    // Adding one per correct visit without taking it back would fail at the last step.
    manager.SetWaypointVisited(Red, Green);
    EXPECT_EQ(manager.CorrectWaypointCount(), 0);
    manager.SetWaypointVisited(Red, Red);
    EXPECT_EQ(manager.CorrectWaypointCount(), 1);
    manager.SetWaypointVisited(Red, Blue);
    EXPECT_EQ(manager.CorrectWaypointCount(), 0);

    EXPECT_EQ(manager.VisitedWaypoints(), (Waypoints{A}));
    EXPECT_EQ(manager.NotVisitedWaypoints(), (Waypoints{B}));
    EXPECT_TRUE(visitedAtRaise.empty());
}

TEST_F(WaypointManagerTest, ClearingReturnsOnlyVisitedWaypointsToTheEnd) {
    manager.SetWaypoints({A, B, C});
    manager.SetWaypointVisited(Red, Red);
    manager.SetWaypointVisited(Green, Green);

    manager.ClearWaypoint(Blue);  // never visited
    EXPECT_EQ(manager.VisitedWaypoints(), (Waypoints{A, B}));
    EXPECT_EQ(manager.NotVisitedWaypoints(), (Waypoints{C}));
    EXPECT_EQ(manager.CorrectWaypointCount(), 2);

    manager.ClearWaypoint(Red);
    EXPECT_EQ(manager.VisitedWaypoints(), (Waypoints{B}));
    // A goes behind C instead of back to its place in blob order. The successor search further
    // down walks this list, so the order decides where dudes go next.
    EXPECT_EQ(manager.NotVisitedWaypoints(), (Waypoints{C, A}));
    EXPECT_EQ(manager.CorrectWaypointCount(), 1);

    manager.ClearWaypoint(Red);  // already cleared
    EXPECT_EQ(manager.VisitedWaypoints(), (Waypoints{B}));
    EXPECT_EQ(manager.NotVisitedWaypoints(), (Waypoints{C, A}));

    manager.SetWaypointVisited(Red, Red);
    EXPECT_EQ(manager.VisitedWaypoints(), (Waypoints{B, A}));
    EXPECT_EQ(manager.NotVisitedWaypoints(), (Waypoints{C}));
}

TEST_F(WaypointManagerTest, ColoursWithoutWaypointChangeNothing) {
    manager.SetWaypoints({A, B, C});
    manager.SetWaypointVisited(Red, Red);

    for (const Color& color : {Color::Clear(), Yellow}) {
        manager.SetWaypointVisited(color, Green);
        manager.ClearWaypoint(color);
    }

    EXPECT_EQ(manager.VisitedWaypoints(), (Waypoints{A}));
    EXPECT_EQ(manager.NotVisitedWaypoints(), (Waypoints{B, C}));
    EXPECT_EQ(manager.CorrectWaypointCount(), 1);
}

struct ToleranceCase {
    const char* name;
    Color given;
    bool matches;
    friend void PrintTo(const ToleranceCase& c, std::ostream* os) { *os << c.name; }
};

class WaypointToleranceTest : public WaypointManagerTest,
                              public ::testing::WithParamInterface<ToleranceCase> {};

// Mask samples come back from a filtered texture a step or so off the blob's colour.
TEST_P(WaypointToleranceTest, VisitAndClearMatchWithinTolerance) {
    const ToleranceCase& c = GetParam();
    manager.SetWaypoints({A, B, C});

    // The near colour only has to find the blob; the paint is exact Green, so a match also counts
    // as correct.
    manager.SetWaypointVisited(c.given, Green);
    EXPECT_EQ(manager.VisitedWaypoints(), c.matches ? Waypoints{B} : Waypoints{});
    EXPECT_EQ(manager.CorrectWaypointCount(), c.matches ? 1 : 0);

    // Makes sure B is visited in both kinds of case, a repaint where the first call matched and a
    // first visit where it did not. The clear that follows then has something to remove.
    manager.SetWaypointVisited(Green, Green);
    manager.ClearWaypoint(c.given);
    EXPECT_EQ(manager.VisitedWaypoints(), c.matches ? Waypoints{} : Waypoints{B});
    EXPECT_EQ(manager.CorrectWaypointCount(), c.matches ? 0 : 1);
}

// The name of each case becomes part of the test name, for which GoogleTest requires unique names
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    WaypointManager, WaypointToleranceTest,
    ::testing::Values(ToleranceCase{"Exact", Green, true},
                      ToleranceCase{"OneStepInRed", {Green.r + Step, Green.g, Green.b, Green.a}, true},
                      ToleranceCase{"OneStepInAlpha", {Green.r, Green.g, Green.b, Green.a - Step}, true},
                      ToleranceCase{"TwoStepsInTwoChannels",
                                    {Green.r + 2 * Step, Green.g - 2 * Step, Green.b, Green.a},
                                    false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaypointManagerTest, FirstMatchInBlobOrderWinsOverAnExactOneLater) {
    // Lies 1.5 steps from Green in one channel, which is within the matching tolerance.
    // SetWaypoints must still accept it next to B, so its check for repeated colours has to be
    // stricter than the match used for painting.
    const Waypoint nearGreen{{9, 0, 9}, 1.0f, {Green.r + 1.5f * Step, Green.g, Green.b, Green.a}};
    manager.SetWaypoints({A, nearGreen, B});

    manager.SetWaypointVisited(Green, Green);

    EXPECT_EQ(manager.VisitedWaypoints(), (Waypoints{nearGreen}));
    EXPECT_EQ(manager.GetWaypoint(Green), nearGreen);
}

TEST_F(WaypointManagerTest, LastVisitRaisesAllVisitedOnceAndAgainAfterAClear) {
    manager.SetWaypoints({A, B, C});
    CountRaises();

    manager.SetWaypointVisited(Red, Red);
    manager.SetWaypointVisited(Green, Green);
    EXPECT_TRUE(visitedAtRaise.empty());

    manager.SetWaypointVisited(Blue, Blue);
    EXPECT_EQ(visitedAtRaise, (std::vector<int>{3})) << "raised once, with the visit already recorded";

    // Blue now carries the wrong paint, yet all blobs remain visited. The event depends on visits
    // and not on correct colours, and painting a visited blob again is no new visit.
    manager.SetWaypointVisited(Blue, Red);
    manager.SetWaypointVisited(Red, Red);
    EXPECT_EQ(visitedAtRaise.size(), 1u) << "repainting never raises it";

    manager.ClearWaypoint(Green);
    EXPECT_EQ(visitedAtRaise.size(), 1u);
    manager.SetWaypointVisited(Green, Green);
    EXPECT_EQ(visitedAtRaise, (std::vector<int>{3, 3}));
}

TEST_F(WaypointManagerTest, OneBlobLevel) {
    manager.SetWaypoints({B});
    CountRaises();
    EXPECT_EQ(manager.WaypointPercents(), (std::vector<float>{1.0f}));

    // With a single entry there is no other to take over the freed share, so the bound must stay
    // at 1 after the pick. Halving it as usual would let later draws above 0.5 miss the table.
    NextDraws({IndexDraw(0), ValueDraw(0.5f)});
    EXPECT_EQ(manager.GetRandomWaypoint(), B);
    EXPECT_EQ(manager.WaypointPercents(), (std::vector<float>{1.0f}));

    manager.SetWaypointVisited(Green, Red);
    EXPECT_EQ(visitedAtRaise, (std::vector<int>{1}));
}

TEST_F(WaypointManagerTest, RepeatedColourIsRefusedAndTheLevelKept) {
    manager.SetWaypoints({A, B});
    manager.SetWaypointVisited(Red, Red);

    const Waypoint otherBlue{{9, 0, 9}, 1.0f, Blue};
    // C is valid by itself and the clash shows only at the second entry. The whole list must
    // therefore be checked before any state changes, or the old level would be lost halfway
    // through.
    EXPECT_THROW(manager.SetWaypoints({C, otherBlue}), std::invalid_argument);

    EXPECT_EQ(manager.WaypointsCount(), 2);
    EXPECT_EQ(manager.VisitedWaypoints(), (Waypoints{A}));
    EXPECT_EQ(manager.NotVisitedWaypoints(), (Waypoints{B}));
}

TEST_F(WaypointManagerTest, EmptyLevelHasNothingToGive) {
    manager.SetWaypoints({});
    CountRaises();

    EXPECT_TRUE(manager.WaypointPercents().empty());
    // With no entries there is no index to draw and no share to compute, so the choices return a
    // default Waypoint.
    EXPECT_EQ(manager.GetRandomWaypoint(), Waypoint{});
    EXPECT_EQ(manager.GetNotVisitedWaypoint(), Waypoint{});
    EXPECT_EQ(manager.GetNotVisitedWaypoint(Red), Waypoint{});
    EXPECT_EQ(manager.GetWaypoint(Red), Waypoint{});
    // The not visited list is empty here from the start. The raise must come from an actual visit,
    // not merely from finding that list empty.
    manager.SetWaypointVisited(Red, Red);
    EXPECT_TRUE(visitedAtRaise.empty());
}

// --- The weight table
// ---------------------------------------------------------------------------------------

struct PickCase {
    const char* name;
    int picked;
    float r;  // inside the picked entry's interval (lower bound excluded, upper included) of the start table
    std::vector<float> table;
    friend void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }
};

class WaypointPickTest : public WaypointManagerTest, public ::testing::WithParamInterface<PickCase> {};

// Four waypoints, modifier 0.5: the picked entry keeps half its share, the others share the rest.
TEST_P(WaypointPickTest, PickReweightsTheTable) {
    const PickCase& c = GetParam();
    const Waypoints level{A, B, C, D};
    manager.SetWaypoints(level);
    ASSERT_EQ(manager.WaypointPercents(), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    // Always a different blob from the expected one, so a lookup that wrongly ends in the fallback
    // cannot pass by luck. For Last it wraps around to index 0.
    const int fallback = (c.picked + 1) % 4;

    NextDraws({IndexDraw(fallback), ValueDraw(c.r)});
    EXPECT_EQ(manager.GetRandomWaypoint(), level[c.picked]);

    // Compares floats for exact equality, so a change in the order of the arithmetic can fail here
    // even when the formula is the same on paper.
    EXPECT_EQ(manager.WaypointPercents(), c.table);
    EXPECT_EQ(DrawsMade(), 2) << "the fallback, then r";
}

// For Second, B's share of 0.25 halves to 0.125, and half of the freed 0.125 goes to each side: A
// gains 0.0625, C and D 0.03125 each. The bounds become 0.3125, 0.4375, 0.71875 and 1. For Last
// there is one side only, so A, B and C each hold 0.875 / 3 = 0.29167.
INSTANTIATE_TEST_SUITE_P(
    WaypointManager, WaypointPickTest,
    ::testing::Values(PickCase{"First", 0, 0.1f, {0.125f, 0.29166667f, 0.58333333f, 1.0f}},
                      PickCase{"Second", 1, 0.4f, {0.3125f, 0.4375f, 0.71875f, 1.0f}},
                      PickCase{"Third", 2, 0.6f, {0.28125f, 0.5625f, 0.6875f, 1.0f}},
                      PickCase{"Last", 3, 0.9f, {0.29166667f, 0.58333333f, 0.875f, 1.0f}},
                      PickCase{"LastAtExactlyOne", 3, 1.0f, {0.29166667f, 0.58333333f, 0.875f, 1.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaypointManagerTest, PickingTheFirstEntryCanLeaveTheTableFalling) {
    const Configs::DudesConfig gentle = MakeConfig(0.6f, 0.1f);
    WaypointManager weights(gentle);
    weights.SetWaypoints({A, B, C});
    const auto pick = [&](float r) {
        NextDraws({IndexDraw(1), ValueDraw(r)});
        return weights.GetRandomWaypoint();
    };
    const auto expectTable = [&](float p0, float p1) {
        const std::vector<float>& p = weights.WaypointPercents();
        ASSERT_EQ(p.size(), 3u);
        EXPECT_NEAR(p[0], p0, 1e-4f);
        EXPECT_NEAR(p[1], p1, 1e-4f);
        EXPECT_EQ(p[2], 1.0f);
    };

    // From equal thirds, C keeps a tenth of its share, 0.0333, and A and B rise to 0.4833 each.
    // Then r = 0.7 falls to B, which keeps 0.0483 and gives up 0.435, half to each side: A ends at
    // 0.4833 + 0.2175 = 0.7008 and B at 0.7008 + 0.0483 = 0.7492.
    EXPECT_EQ(pick(0.9f), C);
    EXPECT_EQ(pick(0.7f), B);
    expectTable(0.7008f, 0.7492f);

    EXPECT_EQ(pick(0.5f), A);
    expectTable(0.6308f, 0.4650f);
    // While B's bound lies below A's, no draw can select B: any r up to 0.4650 is also below
    // 0.6308 and stops at A.
    EXPECT_LT(weights.WaypointPercents()[1], weights.WaypointPercents()[0]);

    // The first bound at or above r wins, so B cannot come out now; a search that assumes a rising table
    // would give C here.
    EXPECT_EQ(pick(0.55f), A);
}

TEST_F(WaypointManagerTest, DrawAboveARoundedLastBoundGivesTheFallbackAndKeepsTheTable) {
    Waypoints level;
    for (int i = 0; i < 41; ++i) {
        // Neighbouring reds differ by 1/64, about four colour steps, which keeps the colours
        // distinct so that the level is not refused as having repeats.
        level.push_back(
            {{static_cast<float>(i), 0, 0}, 1.0f, {static_cast<float>(i) / 64.0f, 0.5f, 0.5f, 1}});
    }
    manager.SetWaypoints(level);
    const std::vector<float> table = manager.WaypointPercents();
    ASSERT_LT(table.back(), 1.0f) << "41 shares of 1/41 add up to just below 1 in single precision";

    // r = 1 lies above the rounded last bound, so no entry catches it and the index drawn
    // beforehand decides. Nothing was picked by weight, so no share may change.
    NextDraws({IndexDraw(7), ValueDraw(1.0f)});
    EXPECT_EQ(manager.GetRandomWaypoint(), level[7]);
    EXPECT_EQ(DrawsMade(), 2);
    EXPECT_EQ(manager.WaypointPercents(), table);

    // A re-weighted table would end in exactly 1 and catch this r.
    NextDraws({IndexDraw(9), ValueDraw(1.0f)});
    EXPECT_EQ(manager.GetRandomWaypoint(), level[9]);
}

// --- The other choices
// ---------------------------------------------------------------------------------------

TEST_F(WaypointManagerTest, GetWaypointTakesTheColourOrFallsBackToTheWeights) {
    manager.SetWaypoints({A, B, C});
    const std::vector<float> start = manager.WaypointPercents();

    // Both draws are planted before the lookup that should not need them. It leaves them in place,
    // so the same pair then serves the weighted choice: fallback A, and r = 0.9, which lands on C.
    NextDraws({IndexDraw(0), ValueDraw(0.9f)});
    EXPECT_EQ(manager.GetWaypoint({Green.r, Green.g - Step, Green.b, Green.a}), B);
    EXPECT_EQ(DrawsMade(), 0);
    EXPECT_EQ(manager.WaypointPercents(), start);

    EXPECT_EQ(manager.GetWaypoint(Yellow), C);
    EXPECT_EQ(DrawsMade(), 2);
    EXPECT_NE(manager.WaypointPercents(), start);
}

struct SameColourCase {
    const char* name;
    float r;
    Color color;
    Waypoint expected;
    int draws;
    friend void PrintTo(const SameColourCase& c, std::ostream* os) { *os << c.name; }
};

class WaypointSameColourTest : public WaypointManagerTest,
                               public ::testing::WithParamInterface<SameColourCase> {};

// Same-colour chance 0.6; the weighted choice, when it comes, draws B as fallback and r = 0.1 (A).
TEST_P(WaypointSameColourTest, TakesTheColourWithTheChance) {
    const SameColourCase& c = GetParam();
    manager.SetWaypoints({A, B, C});
    const std::vector<float> start = manager.WaypointPercents();

    // The chance is drawn first, then the two draws of the weighted choice. A draw of 0.3 is
    // within 0.6 and ends after one; 0.9 is above it and goes on to all three. Yellow passes the
    // chance but finds no blob, so it uses three as well.
    NextDraws({ValueDraw(c.r), IndexDraw(1), ValueDraw(0.1f)});
    EXPECT_EQ(manager.GetRandomWaypoint(c.color), c.expected);
    EXPECT_EQ(DrawsMade(), c.draws);
    EXPECT_EQ(manager.WaypointPercents() == start, c.draws == 1) << "only the weighted choice re-weights";
}

INSTANTIATE_TEST_SUITE_P(WaypointManager, WaypointSameColourTest,
                         ::testing::Values(SameColourCase{"WithinTheChance", 0.3f, Green, B, 1},
                                           SameColourCase{"AboveTheChance", 0.9f, Green, A, 3},
                                           SameColourCase{"NoWaypointOfTheColour", 0.3f, Yellow, A, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaypointManagerTest, NotVisitedChoiceIsUniformUntilAllAreVisited) {
    manager.SetWaypoints({A, B, C, D});
    manager.SetWaypointVisited(Green, Green);

    // Index 2 counts within the not visited list A, C, D and gives D. Taken as an index into the
    // whole level it would give C.
    NextDraws({IndexDraw(2)});
    EXPECT_EQ(manager.GetNotVisitedWaypoint(), D);  // of A, C, D
    EXPECT_EQ(DrawsMade(), 1);

    for (const Waypoint& w : {A, C, D}) {
        manager.SetWaypointVisited(w.Color, w.Color);
    }
    // With nothing left to visit, the choice falls back to the weighted one. That costs two draws,
    // and r = 0.1 gives A although the planted fallback is B.
    NextDraws({IndexDraw(1), ValueDraw(0.1f)});
    EXPECT_EQ(manager.GetNotVisitedWaypoint(), A);
    EXPECT_EQ(DrawsMade(), 2);
}

struct SuccessorCase {
    const char* name;
    std::vector<Color> visited;
    std::vector<Color> cleared;
    Color color;
    Waypoint expected;
    friend void PrintTo(const SuccessorCase& c, std::ostream* os) { *os << c.name; }
};

class WaypointSuccessorTest : public WaypointManagerTest,
                              public ::testing::WithParamInterface<SuccessorCase> {};

TEST_P(WaypointSuccessorTest, NotVisitedSuccessor) {
    const SuccessorCase& c = GetParam();
    manager.SetWaypoints({A, B, C});
    for (const Color& color : c.visited) {
        manager.SetWaypointVisited(color, color);
    }
    for (const Color& color : c.cleared) {
        manager.ClearWaypoint(color);
    }

    // Plants nothing in particular and just marks the state, so that DrawsMade can prove the
    // successor is found without touching the generator.
    NextDraws({});
    EXPECT_EQ(manager.GetNotVisitedWaypoint(c.color), c.expected);
    EXPECT_EQ(DrawsMade(), 0);
}

// Visiting all three empties the not visited list, which moves the successor search to the whole
// level in blob order.
const std::vector<Color> All{Red, Green, Blue};

// In FollowsTheOrderAfterAClear the not visited list is C, A, so Red stands last and wraps to C.
// Blob order would skip the visited B and reach C too, but the wrap comes from the list itself.
INSTANTIATE_TEST_SUITE_P(
    WaypointManager, WaypointSuccessorTest,
    ::testing::Values(SuccessorCase{"VisitedColourGivesTheFirstNotVisited", {Red}, {}, Red, B},
                      SuccessorCase{"NextInTheNotVisitedList", {Red}, {}, Green, C},
                      SuccessorCase{"WrapsAround", {Red}, {}, Blue, B},
                      SuccessorCase{"ClearColourGivesTheFirstNotVisited", {Red}, {}, Color::Clear(), B},
                      SuccessorCase{"OnlyOneLeftGivesItself", {Red, Green}, {}, Blue, C},
                      SuccessorCase{"FollowsTheOrderAfterAClear", {Red, Green}, {Red}, Red, C},
                      SuccessorCase{"AllVisitedGivesTheNextInBlobOrder", All, {}, Red, B},
                      SuccessorCase{"AllVisitedWrapsToTheFirst", All, {}, Blue, A},
                      SuccessorCase{"AllVisitedClearColourGivesTheFirst", All, {}, Color::Clear(), A},
                      SuccessorCase{"AllVisitedUnknownColourGivesTheFirst", All, {}, Yellow, A}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A blob whose mask colour lies within the colour tolerance of "no colour", yet is a colour: asking for its
// successor must not be mistaken for asking with no colour at all.
const Waypoint Faint{{0, 0, 4}, 0.5f, Color{0.0f, 0.0f, 0.0f, 0.002f}};

struct NoColourCase {
    const char* name;
    bool allVisited;
    Color color;
    Waypoint expected;
    friend void PrintTo(const NoColourCase& c, std::ostream* os) { *os << c.name; }
};

class WaypointNoColourTest : public WaypointManagerTest,
                             public ::testing::WithParamInterface<NoColourCase> {};

// Faint sits first in the level, so the two readings give different answers: B as its successor,
// or Faint itself as the first blob when the colour counts as none.
TEST_P(WaypointNoColourTest, OnlyTheClearColourItselfMeansNoColour) {
    const NoColourCase& c = GetParam();
    manager.SetWaypoints({Faint, B, C});
    if (c.allVisited) {
        for (const Waypoint& w : {Faint, B, C}) {
            manager.SetWaypointVisited(w.Color, w.Color);
        }
    }
    NextDraws({});
    EXPECT_EQ(manager.GetNotVisitedWaypoint(c.color), c.expected);
    EXPECT_EQ(DrawsMade(), 0);
}

// Rounding noise on the clear colour is still no colour, and gives the first waypoint.
constexpr Color AlmostClear{0.0f, 0.0f, 0.0f, 1e-6f};

// Faint has an alpha of 0.002, about half a colour step, and AlmostClear 0.000001. The limit for
// "no colour" must fall between them, far tighter than the blob matching tolerance. Both colours
// are tried with the not visited list and with the whole level, since each path has to make the
// distinction.
INSTANTIATE_TEST_SUITE_P(
    WaypointManager, WaypointNoColourTest,
    ::testing::Values(NoColourCase{"FaintColourHasASuccessor", false, Faint.Color, B},
                      NoColourCase{"FaintColourHasASuccessorInBlobOrder", true, Faint.Color, B},
                      NoColourCase{"RoundingNoiseIsNoColour", false, AlmostClear, Faint},
                      NoColourCase{"RoundingNoiseIsNoColourInBlobOrder", true, AlmostClear, Faint}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
