#pragma once

#include <span>
#include <vector>

#include <glm/vec2.hpp>

namespace Engine {

// Optimal reciprocal collision avoidance (ORCA) in the ground plane. Each agent turns every neighbour into
// a half-plane of velocities that keep them apart for TimeHorizon seconds, and picks the velocity nearest
// to its preferred one that it can reach this step (within maxSpeedChange of its current velocity, at most
// maxSpeed) and that lies in every half-plane. When no such velocity is within its acceleration, it takes
// the one within its top speed nearest to its plainly steered velocity (it brakes or swerves harder than
// it accelerates); when none lies in every half-plane at all, the one that violates them least.
//
// The share of the effort goes by priority (lower = more important): an agent takes all of it against a
// more important neighbour or a frozen one, half against an equal, none against a less important one (it
// walks on as if that one were not there) until the two touch: then both take half of getting apart.
// Frozen agents keep still and are only obstacles.
//
// Agents are solved from the most important down (the given order among equals), so that an agent sees
// the velocity that the ones it gives way to take this step. Nothing depends on container order or on
// chance: the same input gives the same output bit for bit.
class CrowdSolver {
public:
    struct Agent {
        glm::vec2 position{0.0f};
        glm::vec2 velocity{0.0f};
        glm::vec2 preferredVelocity{0.0f};
        float radius = 0.0f;
        float maxSpeed = 0.0f;
        float maxSpeedChange = 0.0f;  // acceleration times the step
        int priority = 0;
        bool frozen = false;
    };

    // How far ahead agents look for collisions, in seconds.
    // Shorter is less timid in a crowd (fewer agents wait for gaps that would have stayed open); longer
    // makes the give-way agent leave earlier.
    static constexpr float TimeHorizon = 1.0f;

    // The velocity of every agent for the next `deltaTime` seconds, into `result` (same size as `agents`).
    // Without avoidance each agent only steers towards its preferred velocity within its limits.
    void Solve(std::span<const Agent> agents, float deltaTime, bool avoidance, std::span<glm::vec2> result);

    // Room for a step of `agents` agents, so that solving one allocates nothing.
    void Reserve(size_t agents);

    // The preferred velocity approached within the agent's limits, ignoring everyone else.
    static glm::vec2 Steer(const Agent& agent);

    struct Line {
        glm::vec2 point{0.0f};
        glm::vec2 direction{0.0f};  // the permitted side is on its left
    };

private:
    // `chosen` holds the velocities already solved this step (those of the more important agents).
    glm::vec2 Avoid(std::span<const Agent> agents, size_t self, float deltaTime, std::span<const glm::vec2> chosen);

    // Scratch, kept between calls so that a warm step allocates nothing.
    std::vector<Line> _lines;
    std::vector<Line> _projected;
    std::vector<size_t> _order;
};

}  // namespace Engine
