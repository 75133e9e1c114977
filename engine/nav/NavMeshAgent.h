#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"

namespace Engine {

class NavMeshSurface;

// Walks its object over the enabled NavMeshSurfaces: straight towards its destination, limited by speed
// and acceleration, slowing down to stop at it, turning to face where it goes. Agents steer around each
// other with reciprocal velocity obstacles (see CrowdSolver): a lower avoidancePriority is more
// important; an agent gives way fully to more important ones, shares the effort with equals and ignores
// less important ones. Stopped agents do not move but stay in the way of the others.
//
// The object's transform is the agent's position: moving the object by hand moves the agent. Agents are
// stepped by StepAll in the order they were enabled; a run with the same inputs repeats bit for bit.
class NavMeshAgent : public Component {
public:
    NavMeshAgent();
    ~NavMeshAgent() override;

    // Template fields.
    //
    // Top speed (units/s), how fast the velocity may change (units/s²), how fast it turns (degrees/s).
    float speed = 3.5f;
    float acceleration = 8.0f;
    float angularSpeed = 720.0f;
    // Its footprint for avoidance, and its height (kept for the template; not used by the flat walk).
    float radius = 0.25f;
    float height = 1.0f;
    // It stops this far (XZ) before its destination.
    float stoppingDistance = 0.0f;
    // 0..99; lower is more important.
    int avoidancePriority = 50;
    // Turn the object's yaw towards the direction it moves.
    bool updateRotation = true;

    // Sets where to walk (projected onto the surface plane). False, with nothing changed, when the agent
    // is not on the navigation mesh or the point is over no surface.
    bool SetDestination(glm::vec3 target);
    glm::vec3 destination() const { return _destination; }
    bool hasPath() const { return _hasPath; }
    // Straight-line XZ distance from the object to its destination; 0 without a path.
    float remainingDistance() const;
    // The velocity it wants before avoidance: towards the destination, slowing near it; zero when
    // stopped, without a path or off the mesh.
    glm::vec3 desiredVelocity() const;
    // The velocity it moved with in the last step (XZ).
    glm::vec3 velocity() const;
    // Replaces the current velocity; the next step starts from it (within the agent's limits).
    void SetVelocity(glm::vec3 velocity);

    bool isStopped() const { return _isStopped; }
    // A stopped agent keeps its path but stands still, at once (its velocity drops to zero).
    void SetIsStopped(bool stopped);
    // Enabled on an active object and over a surface.
    bool isOnNavMesh() const;

    // Puts the object at `position` at once (onto the surface plane when over one); drops the path and the
    // velocity. A position over no surface leaves the agent off the mesh.
    void Warp(glm::vec3 position);
    void ResetPath();

    // The frame's Navigation phase: preferred velocities, avoidance, integration and the transforms of
    // every enabled agent on an active object.
    static void StepAll(float deltaTime);
    // Global switch of the avoidance between agents (on by default); without it agents walk through each
    // other.
    static void SetAvoidanceEnabled(bool enabled);
    static bool AvoidanceEnabled();
    // Enabled agents on active objects, in the order they were enabled.
    static const std::vector<NavMeshAgent*>& enabledAgents();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    // Where it wants to go now; `deltaTime` > 0 also keeps it from passing the destination in one step.
    glm::vec3 PreferredVelocity(glm::vec3 position, float deltaTime) const;

    glm::vec3 _destination{0.0f};
    glm::vec3 _velocity{0.0f};
    bool _hasPath = false;
    bool _isStopped = false;
};

}  // namespace Engine
