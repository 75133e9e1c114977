/*
 * Walks navigation agents over flat rectangular surfaces and checks their motion frame by frame. A
 * test adds agents to the fixture's ground, sets a destination, steps the world and then reads
 * position, velocity and remaining distance back from the agent. Surfaces and enabled agents are
 * also found through static functions, so switching an object off changes what later lookups
 * return. Exact comparisons mark values that must be left untouched or snapped; tolerances mark
 * values reached by integration.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "NavFixture.h"

using namespace Engine;

namespace {

// One frame's length, used to turn limits per second into limits per step.
constexpr float Dt = static_cast<float>(TestWorld::FrameTime);

// Heading in degrees, measured from +z towards +x: a forward of (1, 0, 0) gives 90. The result
// jumps from 180 to -180, so two headings must be compared with YawDifference.
float Yaw(const NavMeshAgent& agent) {
    const glm::vec3 f = agent.transform().forward();
    return glm::degrees(std::atan2(f.x, f.z));
}

// The shorter way round between two headings, from 0 to 180: for 179 and -179 the raw difference
// is 358 and the result 2.
float YawDifference(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

// ---- Surface

TEST_F(NavTest, SurfaceContainsItsRectangleNearItsPlaneAndClampsOntoIt) {
    // Centred on x 30 with size 4 by 2, it spans x 28 to 32 and z -1 to 1 on the plane y = 2.
    NavMeshSurface& raised = AddSurface("Raised", glm::vec3(30.0f, 2.0f, 0.0f), glm::vec2(4.0f, 2.0f));
    struct Case {
        glm::vec3 p;
        bool inside;
        glm::vec3 closest;
    };
    // Each axis is clamped on its own and y always becomes the plane's: in the last case x 20 goes
    // to 28, y -4 to 2 and z 9 to 1.
    const Case cases[] = {
        {{30.0f, 2.0f, 0.0f}, true, {30.0f, 2.0f, 0.0f}},
        {{32.0f, 2.5f, -1.0f}, true, {32.0f, 2.0f, -1.0f}},    // corner, within the vertical tolerance
        {{32.01f, 2.0f, 0.0f}, false, {32.0f, 2.0f, 0.0f}},    // just past the x edge
        {{30.0f, 2.0f, 1.5f}, false, {30.0f, 2.0f, 1.0f}},     // past the z edge (size.y is the z extent)
        {{30.0f, 3.5f, 0.0f}, false, {30.0f, 2.0f, 0.0f}},     // too far above
        {{20.0f, -4.0f, 9.0f}, false, {28.0f, 2.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << "," << c.p.z);
        EXPECT_EQ(raised.Contains(c.p), c.inside);
        EXPECT_EQ(raised.ClosestPoint(c.p), c.closest);
        // Holds for clamped points too, so the edges themselves count as inside.
        EXPECT_TRUE(raised.Contains(raised.ClosestPoint(c.p)));
    }
    // Adding a second surface does not replace the active one; Find goes by position instead.
    EXPECT_EQ(NavMeshSurface::Active(), ground);
    EXPECT_EQ(NavMeshSurface::Find({31.0f, 2.0f, 0.0f}), &raised);
    ground->SetEnabled(false);
    EXPECT_EQ(NavMeshSurface::Active(), &raised);
    // The origin lies on the ground, but a disabled surface is not found.
    EXPECT_EQ(NavMeshSurface::Find(glm::vec3(0.0f)), nullptr);
}

// ---- Walking alone

TEST_F(NavTest, ReachesItsDestinationStopsThereAndFacesWhereItWent) {
    for (float stoppingDistance : {0.0f, 0.5f}) {
        SCOPED_TRACE("stoppingDistance " + std::to_string(stoppingDistance));
        NavMeshAgent& agent = AddAgent("Walker", {-3.0f, 0.0f, -2.0f});
        agent.stoppingDistance = stoppingDistance;
        const glm::vec3 target{4.0f, 0.0f, 3.0f};
        ASSERT_TRUE(agent.SetDestination(target));
        EXPECT_TRUE(agent.hasPath());
        EXPECT_EQ(agent.destination(), target);
        // The way is 7 along x and 5 along z, so the distance is the root of 74, about 8.6.
        const float start = agent.remainingDistance();
        EXPECT_NEAR(start, std::sqrt(49.0f + 25.0f), 1e-4f);
        // Far from the target it wants full speed straight at it.
        const glm::vec3 wanted = agent.desiredVelocity();
        EXPECT_NEAR(glm::length(wanted), agent.speed, 1e-4f);
        EXPECT_NEAR(glm::dot(glm::normalize(wanted), glm::normalize(target - PositionOf(agent))), 1.0f, 1e-5f);

        // Accelerating, cruising and braking take about start / speed + speed / acceleration seconds.
        const int budget = static_cast<int>((start / agent.speed + agent.speed / agent.acceleration + 0.5f) * 60.0f);
        int frames = 0;
        // Both conditions are needed: velocity alone is zero before the first step, and distance
        // alone could be met while still moving.
        while (frames < budget && (agent.remainingDistance() > stoppingDistance + 1e-3f ||
                                   glm::length(agent.velocity()) > 1e-3f)) {
            world.Step();
            ++frames;
        }
        EXPECT_LT(frames, budget);
        EXPECT_NEAR(agent.remainingDistance(), stoppingDistance, 2e-3f);
        EXPECT_GE(agent.remainingDistance(), stoppingDistance - 0.05f);
        EXPECT_EQ(agent.desiredVelocity(), glm::vec3(0.0f));
        // Seven along x and five along z is a heading of about 54.5 degrees.
        EXPECT_NEAR(YawDifference(Yaw(agent), glm::degrees(std::atan2(7.0f, 5.0f))), 0.0f, 0.01f);
        const glm::vec3 settled = PositionOf(agent);
        // Having arrived, it must neither drift nor jitter around the target.
        world.Step(30);
        EXPECT_NEAR(glm::length(PositionOf(agent) - settled), 0.0f, 1e-4f);
        EXPECT_LE(glm::length(agent.velocity()), 1e-3f);
        // The next pass starts a new agent on the same route, which this one would otherwise stand
        // in.
        agent.gameObject().SetActive(false);
    }
}

// A frozen frame (the store screenshots freeze time with a step of 2^-31 s) moves nobody and returns: the
// braking speed's step count is past what a float counts in ones.
TEST_F(NavTest, AFrameOfAlmostNoTimeLeavesAWalkingAgentWhereItIs) {
    NavMeshAgent& agent = AddAgent("Walker", {-3.0f, 0.0f, 0.0f});
    ASSERT_TRUE(agent.SetDestination({1.5f, 0.0f, 0.0f}));
    // Gets the agent moving first, so that the tiny steps act on a real velocity.
    world.Step(10);
    // At 2^-31 s, braking from speed 2 at acceleration 5 spans about 860 million steps, far beyond
    // 2^24, where a float stops holding every whole number. The smaller values push further: the
    // square of 1e-30 is zero in a float.
    for (const float tiny : {std::ldexp(1.0f, -31), std::ldexp(1.0f, -40), 1e-30f}) {
        SCOPED_TRACE(tiny);
        const glm::vec3 before = PositionOf(agent);
        // Called directly, as a world step would use the normal frame time.
        NavMeshAgent::StepAll(tiny);
        EXPECT_NEAR(glm::length(PositionOf(agent) - before), 0.0f, 1e-5f);
        EXPECT_LE(glm::length(agent.desiredVelocity()), agent.speed + 1e-4f);
    }
}

TEST_F(NavTest, KeepsToItsSpeedAccelerationAndTurnRate) {
    NavMeshAgent& agent = AddAgent("Walker", {0.0f, 0.0f, 0.0f});
    agent.speed = 2.0f;
    agent.acceleration = 5.0f;
    // At 60 steps a second this is 2 degrees a frame, so half a turn takes 90 frames and the limit
    // is really reached.
    agent.angularSpeed = 120.0f;
    agent.transform().SetRotation(glm::angleAxis(0.0f, glm::vec3(0, 1, 0)));  // facing +z
    // Behind it and to the side, then a turn back: the velocity has to swing round.
    const glm::vec3 legs[] = {{3.0f, 0.0f, -6.0f}, {-3.0f, 0.0f, 2.0f}};
    glm::vec3 previousVelocity = agent.velocity();
    glm::vec3 previousPosition = PositionOf(agent);
    float previousYaw = Yaw(agent);
    float topSpeed = 0.0f;
    for (const glm::vec3& leg : legs) {
        ASSERT_TRUE(agent.SetDestination(leg));
        // The longer leg is 10 units: 5 seconds at speed 2 plus 0.4 for speeding up and braking,
        // about 324 frames.
        for (int frame = 0; frame < 420; ++frame) {
            world.Step();
            const glm::vec3 v = agent.velocity();
            EXPECT_LE(glm::length(v), agent.speed + 1e-4f);
            // Limits the change of the whole vector, so swinging the direction round costs
            // acceleration just as speeding up does.
            EXPECT_LE(glm::length(v - previousVelocity), agent.acceleration * Dt + 1e-4f);
            // The reported velocity must be the one that moved the agent in this very frame; a
            // snap or a push not shown in it would fail here.
            EXPECT_NEAR(glm::length(PositionOf(agent) - previousPosition - v * Dt), 0.0f, 1e-5f);
            EXPECT_LE(YawDifference(Yaw(agent), previousYaw), agent.angularSpeed * Dt + 1e-3f);
            topSpeed = std::max(topSpeed, glm::length(v));
            previousVelocity = v;
            previousPosition = PositionOf(agent);
            previousYaw = Yaw(agent);
        }
    }
    // The checks above are upper bounds, which an agent that hardly moved would also meet.
    EXPECT_NEAR(topSpeed, agent.speed, 1e-4f);
    EXPECT_NEAR(agent.remainingDistance(), 0.0f, 1e-3f);

    // Without updateRotation the heading stays whatever it was.
    agent.updateRotation = false;
    const glm::quat heading = agent.transform().rotation();
    ASSERT_TRUE(agent.SetDestination({5.0f, 0.0f, 5.0f}));
    world.Step(60);
    EXPECT_EQ(agent.transform().rotation(), heading);
}

TEST_F(NavTest, StoppedAgentStandsStillAtOnceAndWalksOnWhenReleased) {
    NavMeshAgent& agent = AddAgent("Walker", {-5.0f, 0.0f, 0.0f});
    ASSERT_TRUE(agent.SetDestination({5.0f, 0.0f, 0.0f}));
    world.Step(30);
    // Makes sure there is speed to lose, or the zero velocity below would prove nothing.
    ASSERT_GT(glm::length(agent.velocity()), 1.0f);
    agent.SetIsStopped(true);
    EXPECT_TRUE(agent.isStopped());
    // Checked before any step: stopping skips braking and takes effect inside the call.
    EXPECT_EQ(agent.velocity(), glm::vec3(0.0f));
    EXPECT_EQ(agent.desiredVelocity(), glm::vec3(0.0f));
    const glm::vec3 held = PositionOf(agent);
    const float remaining = agent.remainingDistance();
    world.Step(60);
    EXPECT_EQ(PositionOf(agent), held);
    // Stopping only pauses the walk; the path and its distance are kept.
    EXPECT_TRUE(agent.hasPath());
    EXPECT_EQ(agent.remainingDistance(), remaining);

    // No new destination is set, so arriving shows that the old one survived the stop.
    agent.SetIsStopped(false);
    world.Step(240);
    EXPECT_NEAR(agent.remainingDistance(), 0.0f, 1e-3f);
}

// ---- Off the mesh, warps and lifetimes

TEST_F(NavTest, OffTheMeshItNeitherTakesADestinationNorMoves) {
    NavMeshAgent& outside = AddAgent("Outside", {15.0f, 0.0f, 0.0f});  // the ground ends at x = 10
    // Over the ground in x and z, but too high above its plane to count as on it.
    NavMeshAgent& above = AddAgent("Above", {0.0f, 3.0f, 0.0f});
    NavMeshAgent& inactive = AddAgent("Inactive", {1.0f, 0.0f, 1.0f});
    inactive.gameObject().SetActive(false);
    NavMeshAgent& disabled = AddAgent("Disabled", {2.0f, 0.0f, 2.0f});
    // Switches off the component alone, where the agent before it has its whole object inactive.
    disabled.SetEnabled(false);
    for (NavMeshAgent* agent : {&outside, &above, &inactive, &disabled}) {
        SCOPED_TRACE(agent->gameObject().name());
        EXPECT_FALSE(agent->isOnNavMesh());
        const glm::vec3 before = PositionOf(*agent);
        // The target itself is on the ground, so the refusal comes from the agent's own state.
        EXPECT_FALSE(agent->SetDestination({0.0f, 0.0f, 5.0f}));
        EXPECT_FALSE(agent->hasPath());
        // A velocity given by hand must not carry it either.
        agent->SetVelocity({1.0f, 0.0f, 0.0f});
        world.Step(10);
        EXPECT_EQ(PositionOf(*agent), before);
        EXPECT_EQ(agent->desiredVelocity(), glm::vec3(0.0f));
    }

    // On the mesh, a destination over no surface is refused and the walk in progress goes on.
    NavMeshAgent& walker = AddAgent("Walker", {0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(walker.isOnNavMesh());
    ASSERT_TRUE(walker.SetDestination({9.0f, 0.5f, 9.0f}));
    EXPECT_EQ(walker.destination(), glm::vec3(9.0f, 0.0f, 9.0f));  // onto the plane
    // One unit past the edge. The refused call returns false and leaves the earlier destination as
    // it was.
    EXPECT_FALSE(walker.SetDestination({11.0f, 0.0f, 0.0f}));
    EXPECT_EQ(walker.destination(), glm::vec3(9.0f, 0.0f, 9.0f));
    world.Step(300);
    EXPECT_NEAR(walker.remainingDistance(), 0.0f, 1e-3f);
}

TEST_F(NavTest, WarpPlacesItAtOnceAndDropsThePath) {
    NavMeshAgent& agent = AddAgent("Walker", {0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(agent.SetDestination({8.0f, 0.0f, 0.0f}));
    world.Step(20);
    // The height of 0.3 is within the vertical tolerance, so the agent lands on the plane at y =
    // 0.
    agent.Warp({-4.0f, 0.3f, 6.0f});
    EXPECT_EQ(PositionOf(agent), glm::vec3(-4.0f, 0.0f, 6.0f));
    EXPECT_FALSE(agent.hasPath());
    // Without a path the distance reads zero, so zero alone does not mean a destination was
    // reached; hasPath tells the two apart.
    EXPECT_EQ(agent.remainingDistance(), 0.0f);
    EXPECT_EQ(agent.velocity(), glm::vec3(0.0f));
    world.Step(30);
    EXPECT_EQ(PositionOf(agent), glm::vec3(-4.0f, 0.0f, 6.0f));

    // Moving the object by hand moves the agent: it walks on from there.
    agent.transform().SetPosition({2.0f, 0.0f, -2.0f});
    ASSERT_TRUE(agent.SetDestination({2.0f, 0.0f, 2.0f}));
    // Measured from the hand-set position, z -2 to 2, not from where the warp had put it.
    EXPECT_NEAR(agent.remainingDistance(), 4.0f, 1e-5f);
    world.Step(180);
    EXPECT_NEAR(glm::length(PositionOf(agent) - glm::vec3(2.0f, 0.0f, 2.0f)), 0.0f, 1e-3f);

    // No surface lies here: the warp is neither refused nor clamped, and the agent ends up off the
    // mesh.
    agent.Warp({40.0f, 0.0f, 0.0f});
    EXPECT_EQ(PositionOf(agent), glm::vec3(40.0f, 0.0f, 0.0f));
    EXPECT_FALSE(agent.isOnNavMesh());
}

TEST_F(NavTest, ReactivatedAgentStartsWithoutItsOldPath) {
    NavMeshAgent& agent = AddAgent("Pooled", {0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(agent.SetDestination({6.0f, 0.0f, 0.0f}));
    // Set so that the check below can show the flag is cleared along with the path.
    agent.SetIsStopped(true);
    agent.gameObject().SetActive(false);
    // The list drops an agent as soon as its object goes inactive, without waiting for a step.
    EXPECT_TRUE(NavMeshAgent::enabledAgents().empty());
    agent.gameObject().SetActive(true);
    // A reused object therefore needs a new SetDestination before it walks.
    EXPECT_FALSE(agent.hasPath());
    EXPECT_FALSE(agent.isStopped());
    world.Step(30);
    EXPECT_EQ(PositionOf(agent), glm::vec3(0.0f));
}

TEST_F(NavTest, SlidesAlongTheEdgeInsteadOfLeavingTheSurface) {
    // Two agents meet at a corner: the one that gives way is pushed against the ground's edge.
    NavMeshAgent& important = AddAgent("Important", {9.8f, 0.0f, -6.0f}, 0);
    // Both walk the line x = 9.8 towards each other, with only 0.2 left to the edge at x = 10.
    NavMeshAgent& yielding = AddAgent("Yielding", {9.8f, 0.0f, 6.0f}, 90);
    ASSERT_TRUE(important.SetDestination({9.8f, 0.0f, 6.0f}));
    ASSERT_TRUE(yielding.SetDestination({9.8f, 0.0f, -6.0f}));
    for (int frame = 0; frame < 400; ++frame) {
        world.Step();
        // Checked after every step, since an agent could leave the surface and be back on it by
        // the end.
        ASSERT_TRUE(important.isOnNavMesh());
        ASSERT_TRUE(yielding.isOnNavMesh());
        EXPECT_LE(PositionOf(yielding).x, 10.0f);
    }
    // Each ends where the other began, so they must have got past one another and not just stayed
    // inside.
    EXPECT_NEAR(important.remainingDistance(), 0.0f, 1e-3f);
    EXPECT_NEAR(yielding.remainingDistance(), 0.0f, 1e-3f);
}

}  // namespace
