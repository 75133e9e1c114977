/*
 * Gives the navigation tests a ready world: seeded random numbers, avoidance switched on, a loop
 * that steps the agents and one ground to walk on. A test adds agents or further surfaces through
 * the helpers, sets destinations and then steps the world, which moves the agents in its
 * Navigation phase.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "engine/core/PlayerLoop.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/scene/GameObject.h"
#include "support/TestWorld.h"

// A test world whose Navigation phase steps the agents, over one 20 x 20 ground at height 0.
class NavTest : public ::testing::Test {
protected:
    TestWorld world;
    // Points into the scene and owns nothing, so it is valid only as long as world is.
    Engine::NavMeshSurface* ground = nullptr;

    NavTest() {
        Engine::Random::InitState(4242);
        Engine::NavMeshAgent::SetAvoidanceEnabled(true);
        world.loop.AddSystem(Engine::LoopPhase::Navigation, 0,
                             [] { Engine::NavMeshAgent::StepAll(Engine::Time::deltaTime()); });
        ground = &AddSurface("Ground", glm::vec3(0.0f), glm::vec2(20.0f, 20.0f));
    }
    // The switch is static and outlives the test, so a test that turns it off must not affect the
    // next one.
    ~NavTest() override { Engine::NavMeshAgent::SetAvoidanceEnabled(true); }

    Engine::NavMeshSurface& AddSurface(const std::string& name, glm::vec3 centre, glm::vec2 size) {
        Engine::GameObject& go = world.scene.CreateGameObject(name);
        go.transform().SetPosition(centre);
        auto& surface = go.AddComponent<Engine::NavMeshSurface>();
        surface.size = size;
        return surface;
    }

    Engine::NavMeshAgent& AddAgent(const std::string& name, glm::vec3 position, int priority = 50,
                                   float radius = 0.25f, float speed = 3.5f) {
        Engine::GameObject& go = world.scene.CreateGameObject(name);
        go.transform().SetPosition(position);
        auto& agent = go.AddComponent<Engine::NavMeshAgent>();
        agent.avoidancePriority = priority;
        agent.radius = radius;
        agent.speed = speed;
        return agent;
    }

    static glm::vec3 PositionOf(const Engine::NavMeshAgent& agent) { return agent.transform().position(); }

    // XZ distance between two agents' centres.
    static float Gap(const Engine::NavMeshAgent& a, const Engine::NavMeshAgent& b) {
        // Height is left out, so the result can be compared with sums of agent radii.
        const glm::vec3 d = PositionOf(a) - PositionOf(b);
        return glm::length(glm::vec2(d.x, d.z));
    }
};
