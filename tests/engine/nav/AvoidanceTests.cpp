/*
 * Checks how walking agents avoid each other, first in pairs on the fixture's ground and then as a
 * crowd of 70. The pair tests set destinations, step the world frame by frame and record the
 * closest approach and the sideways detour, from which they judge overlap and who gave way. The
 * crowd tests build their own seeded world, keep the agents busy with random legs and pauses, and
 * measure the worst overlap over all pairs. Random numbers come from one seeded generator, so the
 * order of the draws is part of what makes a run repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "NavFixture.h"

using namespace Engine;

namespace {

constexpr float Radius = 0.25f;
// How far two agents may sink into each other (r1 + r2 - distance) before it counts as an overlap: 10% of
// the smaller radius.
constexpr float OverlapTolerance = 0.1f * Radius;

// The start values are extremes, so the first frame replaces the distance, while a detour stays
// zero if the agent never leaves its line.
struct Crossing {
    float closest = 1e9f;  // smallest centre distance seen
    float sideA = 0.0f;    // largest |z| each agent strayed from its straight line
    float sideB = 0.0f;
};

// Two agents walk through each other's start along x; returns what the walk looked like.
Crossing Cross(TestWorld& world, NavMeshAgent& a, NavMeshAgent& b, float length, int frames) {
    const glm::vec3 startA = a.transform().position();
    const glm::vec3 startB = b.transform().position();
    // With starts at x = -4 and 4 and a length of 8, each agent ends where the other began, so
    // their ways cross in the middle.
    EXPECT_TRUE(a.SetDestination(startA + glm::vec3(length, 0.0f, 0.0f)));
    EXPECT_TRUE(b.SetDestination(startB - glm::vec3(length, 0.0f, 0.0f)));
    Crossing c;
    for (int frame = 0; frame < frames; ++frame) {
        world.Step();
        const glm::vec3 pa = a.transform().position();
        const glm::vec3 pb = b.transform().position();
        // Measured on the ground plane, once per frame after the step, so an approach between two
        // frames is not seen.
        c.closest = std::min(c.closest, glm::length(glm::vec2(pa.x - pb.x, pa.z - pb.z)));
        // Relative to the agent's own start, so an offset given to one of them does not count as a
        // detour.
        c.sideA = std::max(c.sideA, std::fabs(pa.z - startA.z));
        c.sideB = std::max(c.sideB, std::fabs(pb.z - startB.z));
    }
    return c;
}

TEST_F(NavTest, HeadOnAgentsPassEachOtherWithoutOverlapping) {
    // Dead on, and slightly off the line (which decides who passes on which side).
    for (float offset : {0.0f, 0.05f, -0.2f}) {
        SCOPED_TRACE("offset " + std::to_string(offset));
        NavMeshAgent& a = AddAgent("A", {-4.0f, 0.0f, 0.0f});
        NavMeshAgent& b = AddAgent("B", {4.0f, 0.0f, offset});
        const Crossing c = Cross(world, a, b, 8.0f, 240);
        // Two radii make 0.5, less the tolerance of 0.025: the centres must stay at least 0.475
        // apart.
        EXPECT_GE(c.closest, 2.0f * Radius - OverlapTolerance);
        // Equals share the detour.
        EXPECT_GT(c.sideA, 0.1f);
        // The larger detour may exceed the smaller one only modestly: the ratio has to lie between
        // 0.65 and 1.35.
        EXPECT_NEAR(c.sideA / c.sideB, 1.0f, 0.35f);
        EXPECT_NEAR(a.remainingDistance(), 0.0f, 1e-3f);
        EXPECT_NEAR(b.remainingDistance(), 0.0f, 1e-3f);
        // The world is shared by all passes of the loop, so this pair is switched off to keep it
        // out of the way of the next one.
        a.gameObject().SetActive(false);
        b.gameObject().SetActive(false);
    }

    // Without avoidance they walk straight through each other.
    NavMeshAgent::SetAvoidanceEnabled(false);
    NavMeshAgent& a = AddAgent("A", {-4.0f, 0.0f, 0.0f});
    NavMeshAgent& b = AddAgent("B", {4.0f, 0.0f, 0.0f});
    const Crossing c = Cross(world, a, b, 8.0f, 240);
    // Not compared with zero, because the distance is sampled per frame and the exact meeting
    // point may fall between two samples.
    EXPECT_LT(c.closest, 0.05f);
    // Exact on purpose: without avoidance nothing may add even a tiny sideways movement.
    EXPECT_EQ(c.sideA, 0.0f);
    EXPECT_EQ(c.sideB, 0.0f);
}

TEST_F(NavTest, TheLessImportantAgentGivesWayAndEqualsShare) {
    struct Case {
        int priorityA, priorityB;
        float shareOfA;  // of the total detour; 0 = A keeps its line
    };
    // A lower number means more important. The pair 98 and 99 shows that a difference of one
    // decides just as fully as 0 against 99, so the detour is not split in proportion to the gap.
    const Case cases[] = {{10, 60, 0.0f}, {60, 10, 1.0f}, {0, 99, 0.0f}, {50, 50, 0.5f}, {98, 99, 0.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "priorities " << k.priorityA << " / " << k.priorityB);
        NavMeshAgent& a = AddAgent("A", {-4.0f, 0.0f, 0.0f}, k.priorityA);
        NavMeshAgent& b = AddAgent("B", {4.0f, 0.0f, 0.1f}, k.priorityB);
        const Crossing c = Cross(world, a, b, 8.0f, 240);
        EXPECT_GE(c.closest, 2.0f * Radius - OverlapTolerance);
        // The agents start 0.1 apart in z and need about 0.475 to pass, which takes roughly 0.375
        // of detour in total. The check also keeps the division below away from zero.
        EXPECT_GT(c.sideA + c.sideB, 0.3f);
        EXPECT_NEAR(c.sideA / (c.sideA + c.sideB), k.shareOfA, 0.15f);
        if (k.shareOfA == 0.0f) {
            EXPECT_LT(c.sideA, 1e-5f);  // it ignores the other altogether
        }
        EXPECT_NEAR(a.remainingDistance(), 0.0f, 1e-3f);
        EXPECT_NEAR(b.remainingDistance(), 0.0f, 1e-3f);
        a.gameObject().SetActive(false);
        b.gameObject().SetActive(false);
    }
}

TEST_F(NavTest, StoppedAgentsAreObstaclesEvenToMoreImportantOnesAndIdleOnesStepAside) {
    NavMeshAgent& walker = AddAgent("Walker", {-4.0f, 0.0f, 0.0f}, 0);
    NavMeshAgent& stopped = AddAgent("Stopped", {0.0f, 0.0f, 0.0f}, 99);
    // It has a path that leads towards the walker but is told to stop, which makes it differ from
    // the idle agent, which has no path at all.
    ASSERT_TRUE(stopped.SetDestination({-4.0f, 0.0f, 0.0f}));
    stopped.SetIsStopped(true);
    NavMeshAgent& idle = AddAgent("Idle", {4.0f, 0.0f, 0.0f}, 99);  // no path, not stopped
    // The straight way to x = 8 runs through both the stopped agent at 0 and the idle one at 4.
    ASSERT_TRUE(walker.SetDestination({8.0f, 0.0f, 0.0f}));
    float closestStopped = 1e9f;
    float closestIdle = 1e9f;
    for (int frame = 0; frame < 360; ++frame) {
        world.Step();
        closestStopped = std::min(closestStopped, Gap(walker, stopped));
        closestIdle = std::min(closestIdle, Gap(walker, idle));
        // Compared exactly and on each frame: a stopped agent may not be nudged at all, even by
        // one of top priority.
        ASSERT_EQ(PositionOf(stopped), glm::vec3(0.0f));
    }
    EXPECT_GE(closestStopped, 2.0f * Radius - OverlapTolerance);
    EXPECT_GE(closestIdle, 2.0f * Radius - OverlapTolerance);
    EXPECT_GT(glm::length(PositionOf(idle) - glm::vec3(4.0f, 0.0f, 0.0f)), 0.2f);  // it was pushed aside
    EXPECT_NEAR(walker.remainingDistance(), 0.0f, 1e-3f);
}

// ---- A crowd: 60 dudes and 10 bombs on a 10 x 15 ground, walking to fresh random points

struct CrowdStats {
    // A negative value is a gap: radii of 0.25 each at a distance of 0.6 give -0.1.
    float worstOverlap = -1e9f;  // max over frames and pairs of r1 + r2 - distance
    float worstOverlapAtEnd = -1e9f;
    int arrivals = 0;
    int timeouts = 0;
};

// The test's own bookkeeping for one agent, with both times in seconds. The pointer does not own
// the agent, which belongs to the scene, so members must not outlive the world.
struct CrowdMember {
    NavMeshAgent* agent;
    float pauseLeft = 0.0f;  // standing still (stopped), like a dancing dude
    float legTime = 0.0f;
};

// Drawn in two statements so that x comes before z, which keeps runs repeatable. The ranges stay
// half a unit inside the edges of the 10 x 15 ground.
glm::vec3 RandomPoint() {
    const float x = Random::Range(-4.5f, 4.5f);
    const float z = Random::Range(-7.0f, 7.0f);
    return {x, 0.0f, z};
}

float WorstOverlap(const std::vector<CrowdMember>& crowd) {
    float worst = -1e9f;
    for (size_t i = 0; i < crowd.size(); ++i) {
        const glm::vec3 pi = crowd[i].agent->transform().position();
        // Starting at i + 1 visits each pair once and skips comparing an agent with itself.
        for (size_t j = i + 1; j < crowd.size(); ++j) {
            const glm::vec3 pj = crowd[j].agent->transform().position();
            const float distance = glm::length(glm::vec2(pi.x - pj.x, pi.z - pj.z));
            worst = std::max(worst, crowd[i].agent->radius + crowd[j].agent->radius - distance);
        }
    }
    return worst;
}

// Runs the crowd for `frames` frames from `seed`; returns every agent's final position.
std::vector<glm::vec3> RunCrowd(int32_t seed, int frames, CrowdStats& stats) {
    // Seeded before anything is drawn, as destinations, pauses and pause lengths all come from
    // this generator.
    Random::InitState(seed);
    TestWorld world;
    world.loop.AddSystem(LoopPhase::Navigation, 0, [] { NavMeshAgent::StepAll(Time::deltaTime()); });
    GameObject& groundObject = world.scene.CreateGameObject("Ground");
    groundObject.AddComponent<NavMeshSurface>().size = {10.0f, 15.0f};

    std::vector<CrowdMember> crowd;
    for (int i = 0; i < 70; ++i) {
        GameObject& go = world.scene.CreateGameObject(i < 60 ? "Dude" : "Bomb");
        // A grid of 7 columns and 10 rows: agent 0 stands at (-4.2, -6.75) and agent 69 at (4.2,
        // 6.75). The spacing of 1.4 by 1.5 exceeds the largest sum of radii, 0.6, so the crowd
        // starts without overlap. The division i / 7 has to stay an integer one to give the row.
        go.transform().SetPosition({-4.2f + 1.4f * static_cast<float>(i % 7), 0.0f,
                                    -6.75f + 1.5f * static_cast<float>(i / 7)});
        auto& agent = go.AddComponent<NavMeshAgent>();
        const bool bomb = i >= 60;
        agent.radius = bomb ? 0.3f : Radius;
        agent.speed = bomb ? 1.2f : 1.6f;
        // Bombs share priority 1 and rank above the dudes, who get 2 to 61, each a different one.
        agent.avoidancePriority = bomb ? 1 : 2 + i;  // dudes rank by arrival, as the game ranks them
        EXPECT_TRUE(agent.SetDestination(RandomPoint()));
        crowd.push_back({&agent});
    }

    const float dt = static_cast<float>(TestWorld::FrameTime);
    for (int frame = 0; frame < frames; ++frame) {
        world.Step();
        for (CrowdMember& m : crowd) {
            // A paused agent only counts down. Without the continue below, it would still be close
            // to its old point and be counted as arriving again on each frame.
            if (m.pauseLeft > 0.0f) {
                m.pauseLeft -= dt;
                if (m.pauseLeft <= 0.0f) {
                    m.agent->SetIsStopped(false);
                    EXPECT_TRUE(m.agent->SetDestination(RandomPoint()));
                    m.legTime = 0.0f;
                }
                continue;
            }
            m.legTime += dt;
            const bool arrived = m.agent->remainingDistance() <= 0.1f;
            // A leg ends on arrival or after 15 seconds, so an agent stuck in the crowd is counted
            // as a timeout and gets a new leg or a pause.
            if (!arrived && m.legTime < 15.0f) {
                continue;
            }
            (arrived ? stats.arrivals : stats.timeouts) += 1;
            if (Random::Value() < 0.3f) {
                // The agent now stands in the others' way as an obstacle. Its leg time is reset
                // when the pause ends, not here.
                m.agent->SetIsStopped(true);
                m.pauseLeft = Random::Range(1.0f, 2.5f);
            } else {
                EXPECT_TRUE(m.agent->SetDestination(RandomPoint()));
                m.legTime = 0.0f;
            }
        }
        stats.worstOverlap = std::max(stats.worstOverlap, WorstOverlap(crowd));
    }
    stats.worstOverlapAtEnd = WorstOverlap(crowd);
    std::vector<glm::vec3> positions;
    for (const CrowdMember& m : crowd) {
        EXPECT_TRUE(m.agent->isOnNavMesh());
        positions.push_back(m.agent->transform().position());
    }
    return positions;
}

TEST(NavCrowdTest, Crowd60SecondsNoOverlap) {
    // These tests do not use the fixture, so they have to turn on the switch that is shared by all
    // agents themselves.
    NavMeshAgent::SetAvoidanceEnabled(true);
    CrowdStats stats;
    RunCrowd(777, 60 * 60, stats);
    std::cout << "worst overlap " << stats.worstOverlap << " (at the end " << stats.worstOverlapAtEnd
              << "), tolerance " << OverlapTolerance << "; " << stats.arrivals << " arrivals, " << stats.timeouts
              << " timeouts\n";
    EXPECT_LE(stats.worstOverlap, OverlapTolerance);
    EXPECT_LE(stats.worstOverlapAtEnd, OverlapTolerance);
    // The crowd really walked: most legs ended at their point.
    EXPECT_GT(stats.arrivals, 70 * 6);
    // Timeouts must stay below a twentieth of the arrivals: 420 arrivals would allow 20.
    EXPECT_LT(stats.timeouts * 20, stats.arrivals);
}

TEST(NavCrowdTest, SameSeedSameRunBitForBit) {
    NavMeshAgent::SetAvoidanceEnabled(true);
    CrowdStats first, second, other;
    const std::vector<glm::vec3> a = RunCrowd(31, 600, first);
    const std::vector<glm::vec3> b = RunCrowd(31, 600, second);
    const std::vector<glm::vec3> c = RunCrowd(32, 600, other);
    // Fatal, because the comparison below reads as many bytes from b as a holds.
    ASSERT_EQ(a.size(), b.size());
    // Compares raw bytes, so even the smallest rounding difference fails, where a tolerance would
    // hide a dependence on something other than the seed.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(glm::vec3)), 0);
    EXPECT_EQ(first.arrivals, second.arrivals);
    EXPECT_NE(std::memcmp(a.data(), c.data(), a.size() * sizeof(glm::vec3)), 0);  // the seed matters
}

}  // namespace
