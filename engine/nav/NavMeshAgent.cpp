#include "engine/nav/NavMeshAgent.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/nav/CrowdSolver.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/scene/Transform.h"

namespace Engine {

namespace {

struct Participant {
    NavMeshAgent* agent;
    NavMeshSurface* surface;
    glm::vec3 position;
};

std::vector<NavMeshAgent*> g_agents;  // enable order
// The agents that exist: the step's lists have room for all of them, made as each is built, so that
// enabling one and stepping a bigger crowd than ever allocate nothing.
size_t g_alive = 0;
bool g_avoidance = true;
// Reused every step: a warm step allocates nothing.
CrowdSolver g_solver;
std::vector<Participant> g_participants;
std::vector<CrowdSolver::Agent> g_crowd;
std::vector<glm::vec2> g_velocities;

// Below this speed an agent is standing: it keeps its heading.
constexpr float TurnSpeedSq = 1e-6f;

float YawTowards(float currentDegrees, float targetDegrees, float maxStep) {
    float delta = std::fmod(targetDegrees - currentDegrees, 360.0f);
    if (delta > 180.0f) {
        delta -= 360.0f;
    } else if (delta < -180.0f) {
        delta += 360.0f;
    }
    return currentDegrees + std::clamp(delta, -maxStep, maxStep);
}

// The fastest speed from which braking at `deceleration` still stops within `distance`. Stepped by
// `deltaTime`, it is exact for the steps: the speed drops by at most deceleration·dt a step and the last
// step lands on the stop, neither short of it nor past it (which would turn the agent round at the end).
float BrakingSpeed(float distance, float deceleration, float deltaTime) {
    if (!(deltaTime > 0.0f)) {
        return std::sqrt(2.0f * deceleration * distance);
    }
    const float perStep = deceleration * deltaTime;  // the speed it can lose in one step
    const float d = distance / deltaTime;            // the distance in speed·step units
    if (!(perStep > 0.0f) || d <= perStep) {
        return d;  // one step lands on it
    }
    // With n more braking steps after this one, the steps cover (n+1)·v - perStep·n(n+1)/2; n is the
    // largest count whose full-decrement run ends short of the distance.
    auto ramp = [perStep](float n) { return perStep * n * (n + 1.0f) * 0.5f; };
    float n = std::floor((std::sqrt(1.0f + 8.0f * d / perStep) - 1.0f) * 0.5f);
    // The closed form can be one off; past 2^24 a float no longer counts in ones (n + 1 is n: the loops would
    // never end, as on a frozen frame's tiny step), and one step more or less changes nothing there.
    constexpr float ExactCount = 16777216.0f;
    while (n > 0.0f && n < ExactCount && ramp(n) >= d) {
        n -= 1.0f;
    }
    while (n < ExactCount && ramp(n + 1.0f) < d) {
        n += 1.0f;
    }
    return d / (n + 1.0f) + perStep * n * 0.5f;
}

}  // namespace

NavMeshAgent::NavMeshAgent() {
    ++g_alive;
    if (g_agents.capacity() < g_alive) {
        const size_t room = std::max<size_t>(16, 2 * g_agents.capacity());
        g_agents.reserve(room);
        g_participants.reserve(room);
        g_crowd.reserve(room);
        g_velocities.reserve(room);
        g_solver.Reserve(room);
    }
}

NavMeshAgent::~NavMeshAgent() {
    --g_alive;
    std::erase(g_agents, this);
}

void NavMeshAgent::OnEnable() {
    g_agents.push_back(this);
}

// Each activation starts a fresh walk: a pooled object must not pick up its last life's path.
void NavMeshAgent::OnDisable() {
    std::erase(g_agents, this);
    _hasPath = false;
    _isStopped = false;
    _velocity = glm::vec3(0.0f);
}

bool NavMeshAgent::SetDestination(glm::vec3 target) {
    if (!isOnNavMesh()) {
        return false;
    }
    NavMeshSurface* surface = NavMeshSurface::Find(target);
    if (surface == nullptr) {
        return false;
    }
    _destination = surface->ClosestPoint(target);
    _hasPath = true;
    return true;
}

float NavMeshAgent::remainingDistance() const {
    if (!_hasPath) {
        return 0.0f;
    }
    const glm::vec3 p = transform().position();
    return glm::length(glm::vec2(_destination.x - p.x, _destination.z - p.z));
}

glm::vec3 NavMeshAgent::PreferredVelocity(glm::vec3 position, float deltaTime) const {
    if (!_hasPath || _isStopped) {
        return glm::vec3(0.0f);
    }
    const glm::vec2 toTarget{_destination.x - position.x, _destination.z - position.z};
    const float distance = glm::length(toTarget);
    const float slack = distance - std::max(stoppingDistance, 0.0f);
    if (slack <= 0.0f) {
        return glm::vec3(0.0f);
    }
    const float wanted = std::min(std::max(speed, 0.0f), BrakingSpeed(slack, std::max(acceleration, 0.0f), deltaTime));
    const glm::vec2 v = toTarget * (wanted / distance);
    return {v.x, 0.0f, v.y};
}

glm::vec3 NavMeshAgent::desiredVelocity() const {
    if (!isOnNavMesh()) {
        return glm::vec3(0.0f);
    }
    return PreferredVelocity(transform().position(), 0.0f);
}

glm::vec3 NavMeshAgent::velocity() const {
    return _velocity;
}

void NavMeshAgent::SetVelocity(glm::vec3 velocity) {
    _velocity = {velocity.x, 0.0f, velocity.z};
}

void NavMeshAgent::SetIsStopped(bool stopped) {
    _isStopped = stopped;
    if (stopped) {
        _velocity = glm::vec3(0.0f);
    }
}

bool NavMeshAgent::isOnNavMesh() const {
    return isActiveAndEnabled() && NavMeshSurface::Find(transform().position()) != nullptr;
}

void NavMeshAgent::Warp(glm::vec3 position) {
    if (NavMeshSurface* surface = NavMeshSurface::Find(position)) {
        position.y = surface->Height();
    }
    transform().SetPosition(position);
    ResetPath();
    _velocity = glm::vec3(0.0f);
}

void NavMeshAgent::ResetPath() {
    _hasPath = false;
}

void NavMeshAgent::SetAvoidanceEnabled(bool enabled) {
    g_avoidance = enabled;
}

bool NavMeshAgent::AvoidanceEnabled() {
    return g_avoidance;
}

const std::vector<NavMeshAgent*>& NavMeshAgent::enabledAgents() {
    return g_agents;
}

void NavMeshAgent::StepAll(float deltaTime) {
    if (!(deltaTime > 0.0f)) {
        return;
    }
    g_participants.clear();
    g_crowd.clear();
    for (NavMeshAgent* agent : g_agents) {
        const glm::vec3 position = agent->transform().position();
        NavMeshSurface* surface = NavMeshSurface::Find(position);
        if (surface == nullptr) {
            agent->_velocity = glm::vec3(0.0f);  // off the mesh: it stands, and nobody avoids it
            continue;
        }
        const glm::vec3 preferred = agent->PreferredVelocity(position, deltaTime);
        CrowdSolver::Agent a;
        a.position = {position.x, position.z};
        a.velocity = {agent->_velocity.x, agent->_velocity.z};
        a.preferredVelocity = {preferred.x, preferred.z};
        a.radius = std::max(agent->radius, 0.0f);
        a.maxSpeed = std::max(agent->speed, 0.0f);
        a.maxSpeedChange = std::max(agent->acceleration, 0.0f) * deltaTime;
        a.priority = std::clamp(agent->avoidancePriority, 0, 99);
        a.frozen = agent->_isStopped;
        g_crowd.push_back(a);
        g_participants.push_back({agent, surface, position});
    }
    g_velocities.resize(g_crowd.size());
    g_solver.Solve(g_crowd, deltaTime, g_avoidance, g_velocities);

    for (size_t i = 0; i < g_participants.size(); ++i) {
        auto [agent, surface, position] = g_participants[i];
        const glm::vec2 v = g_velocities[i];
        agent->_velocity = {v.x, 0.0f, v.y};
        if (g_crowd[i].frozen || (v.x == 0.0f && v.y == 0.0f && position.y == surface->Height())) {
            continue;
        }
        glm::vec3 next{position.x + v.x * deltaTime, surface->Height(), position.z + v.y * deltaTime};
        if (NavMeshSurface::Find(next) == nullptr) {
            // Pushed over the edge: it slides along it instead.
            next = surface->ClosestPoint(next);
            agent->_velocity = {(next.x - position.x) / deltaTime, 0.0f, (next.z - position.z) / deltaTime};
        }
        Transform& transform = agent->transform();
        transform.SetPosition(next);
        if (agent->updateRotation && v.x * v.x + v.y * v.y > TurnSpeedSq) {
            const glm::vec3 forward = transform.forward();
            const float current = glm::degrees(std::atan2(forward.x, forward.z));
            const float target = glm::degrees(std::atan2(v.x, v.y));
            const float yaw = YawTowards(current, target, std::max(agent->angularSpeed, 0.0f) * deltaTime);
            transform.SetRotation(glm::angleAxis(glm::radians(yaw), glm::vec3(0.0f, 1.0f, 0.0f)));
        }
    }
}

}  // namespace Engine
