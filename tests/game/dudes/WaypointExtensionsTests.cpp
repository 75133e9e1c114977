/*
 * Checks the random point that PositionInsideWaypoint picks around a waypoint, with the generator
 * seeded by the fixture so that the draws can be predicted. Radii of 0, 1 and 5 cover the bare
 * centre, a length below 1 and the limit of one unit, and the height stays that of the centre.
 */
#include "game/dudes/WaypointExtensions.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "engine/core/Random.h"
#include "foundation/RandomFixture.h"

namespace {

using CoreMechanic::Dudes::Waypoint;
using CoreMechanic::Dudes::WaypointExtensions;
using Engine::Random;

using PositionInsideWaypointTest = SeededRandomTest;

constexpr glm::vec3 Centre{1.5f, -2.0f, 3.0f};

TEST_F(PositionInsideWaypointTest, ZeroRadiusGivesTheCentre) {
    const Waypoint point{Centre, 0.0f, {1, 0, 0, 1}};
    for (int round = 0; round < 20; ++round) {
        const Engine::RandomState before = Random::State();
        EXPECT_EQ(WaypointExtensions::PositionInsideWaypoint(point), Centre);
        // The result is fixed, yet the angle and length draws are still spent; skipping them would
        // shift later random results.
        EXPECT_EQ(Random::State(), Advanced(before, 2));
    }
}

// Draws the angle first, then the length, and scales the direction by the length below 1.
TEST_F(PositionInsideWaypointTest, SmallDiscUsesAngleThenLength) {
    const Waypoint disc{Centre, 1.0f, {1, 0, 0, 1}};
    for (int round = 0; round < 20; ++round) {
        float angle = 0.0f;
        float length = 0.0f;
        {
            // The scope puts the generator back at the end of the block, so the call below repeats
            // the draws predicted here.
            const Random::Scope keep;
            angle = Random::Range(0.0f, 6.2831855f);
            length = Random::Range(0.0f, 0.9f);
        }
        const glm::vec3 p = WaypointExtensions::PositionInsideWaypoint(disc);
        EXPECT_NEAR(p.x, Centre.x + std::cos(angle) * length, 1e-6f);
        EXPECT_EQ(p.y, Centre.y);
        EXPECT_NEAR(p.z, Centre.z + std::sin(angle) * length, 1e-6f);
    }
}

TEST_F(PositionInsideWaypointTest, BigDiscStaysWithinOneUnit) {
    const Waypoint disc{Centre, 5.0f, {1, 0, 0, 1}};
    float farthest = 0.0f;
    for (int round = 0; round < 200; ++round) {
        const glm::vec3 p = WaypointExtensions::PositionInsideWaypoint(disc);
        EXPECT_EQ(p.y, Centre.y);
        const float distance = glm::length(p - Centre);
        EXPECT_LE(distance, 1.0f + 1e-6f);
        // The maximum shows that points reach the limit and do not merely stay under it.
        farthest = std::max(farthest, distance);
    }
    EXPECT_GT(farthest, 0.99f) << "lengths of 1 or more give the unit direction itself";
}

}  // namespace
