#include "engine/nav/CrowdSolver.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace Engine {

namespace {

using Line = CrowdSolver::Line;

constexpr float Epsilon = 1e-5f;
// The speed limit enters the program as this many tangents of the speed circle (within 2% of it); the
// result is clamped to the exact circle afterwards.
constexpr int SpeedSides = 16;
// The share of the way out of an overlap that an agent takes against a less important one.
constexpr float ContactShare = 0.5f;
// How far a blocked agent leans its preferred velocity to its right, as a share of that velocity.
constexpr float KeepRight = 0.15f;

float Det(glm::vec2 a, glm::vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// Lies right of the line (outside its half-plane) by more than `slack`.
bool Violates(const Line& line, glm::vec2 v, float slack = 0.0f) {
    return Det(line.direction, line.point - v) > slack;
}

// Best point on line `index` inside the disc of `radius` and left of every earlier line. With
// `directionOnly`, `target` is a direction to go furthest along; otherwise a point to come nearest to.
bool OnLine(std::span<const Line> lines, size_t index, float radius, glm::vec2 target, bool directionOnly,
            glm::vec2& result) {
    const Line& line = lines[index];
    const float along = glm::dot(line.point, line.direction);
    const float discriminant = along * along + radius * radius - glm::dot(line.point, line.point);
    if (discriminant < 0.0f) {
        return false;  // the line misses the disc
    }
    const float root = std::sqrt(discriminant);
    float tLeft = -along - root;
    float tRight = -along + root;
    for (size_t i = 0; i < index; ++i) {
        const float denominator = Det(line.direction, lines[i].direction);
        const float numerator = Det(lines[i].direction, line.point - lines[i].point);
        if (std::fabs(denominator) <= Epsilon) {
            if (numerator < 0.0f) {
                return false;  // parallel and wholly outside line i
            }
            continue;
        }
        const float t = numerator / denominator;
        if (denominator >= 0.0f) {
            tRight = std::min(tRight, t);
        } else {
            tLeft = std::max(tLeft, t);
        }
        if (tLeft > tRight) {
            return false;
        }
    }
    float t;
    if (directionOnly) {
        t = glm::dot(target, line.direction) > 0.0f ? tRight : tLeft;
    } else {
        t = std::clamp(glm::dot(line.direction, target - line.point), tLeft, tRight);
    }
    result = line.point + t * line.direction;
    return true;
}

// Incremental 2D program: the point of the disc inside every half-plane nearest `target`. Returns
// lines.size() on success, else the index of the line that made it infeasible (`result` then holds the
// best point for the lines before it).
size_t InDisc(std::span<const Line> lines, float radius, glm::vec2 target, bool directionOnly,
              glm::vec2& result) {
    if (directionOnly) {
        result = target * radius;
    } else if (glm::dot(target, target) > radius * radius) {
        result = glm::normalize(target) * radius;
    } else {
        result = target;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (Violates(lines[i], result)) {
            const glm::vec2 kept = result;
            if (!OnLine(lines, i, radius, target, directionOnly, result)) {
                result = kept;
                return i;
            }
        }
    }
    return lines.size();
}

// When no point satisfies every line: keeps the first `hardCount` lines and, among the rest, minimises the
// largest violation (a 3D program solved as a sequence of 2D ones).
void LeastViolation(std::span<const Line> lines, size_t hardCount, size_t firstFailed, float radius,
                    std::vector<Line>& projected, glm::vec2& result) {
    float distance = 0.0f;
    for (size_t i = firstFailed; i < lines.size(); ++i) {
        if (!Violates(lines[i], result, distance)) {
            continue;
        }
        projected.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(hardCount));
        for (size_t j = hardCount; j < i; ++j) {
            Line line;
            const float determinant = Det(lines[i].direction, lines[j].direction);
            if (std::fabs(determinant) <= Epsilon) {
                if (glm::dot(lines[i].direction, lines[j].direction) > 0.0f) {
                    continue;  // same direction: line j never binds more than line i
                }
                line.point = 0.5f * (lines[i].point + lines[j].point);
            } else {
                line.point = lines[i].point +
                             (Det(lines[j].direction, lines[i].point - lines[j].point) / determinant) *
                                 lines[i].direction;
            }
            const glm::vec2 bisector = lines[j].direction - lines[i].direction;
            const float length = glm::length(bisector);
            if (length <= Epsilon) {
                continue;
            }
            line.direction = bisector / length;
            projected.push_back(line);
        }
        const glm::vec2 kept = result;
        const glm::vec2 inward{-lines[i].direction.y, lines[i].direction.x};
        if (InDisc(projected, radius, inward, true, result) < projected.size()) {
            result = kept;  // only rounding can get here; keep the previous answer
        }
        distance = Det(lines[i].direction, lines[i].point - result);
    }
}

glm::vec2 ClampLength(glm::vec2 v, float maxLength) {
    const float lengthSq = glm::dot(v, v);
    if (lengthSq > maxLength * maxLength && lengthSq > 0.0f) {
        return v * (maxLength / std::sqrt(lengthSq));
    }
    return v;
}

// How much of the way out of a collision `self` takes against `other`; 0 = it ignores `other`.
float Responsibility(const CrowdSolver::Agent& self, const CrowdSolver::Agent& other) {
    if (other.frozen || other.priority < self.priority) {
        return 1.0f;
    }
    return other.priority == self.priority ? 0.5f : 0.0f;
}

}  // namespace

void CrowdSolver::Reserve(size_t agents) {
    // An agent's program: the speed sides and a line for each other agent; its second pass projects them.
    const size_t lines = SpeedSides + agents;
    _lines.reserve(lines);
    _projected.reserve(lines);
    _order.reserve(agents);
}

glm::vec2 CrowdSolver::Steer(const Agent& agent) {
    const glm::vec2 base = ClampLength(agent.velocity, agent.maxSpeed);
    const glm::vec2 change = ClampLength(agent.preferredVelocity - base, agent.maxSpeedChange);
    return ClampLength(base + change, agent.maxSpeed);
}

void CrowdSolver::Solve(std::span<const Agent> agents, float deltaTime, bool avoidance,
                        std::span<glm::vec2> result) {
    if (!avoidance || !(deltaTime > 0.0f)) {
        for (size_t i = 0; i < agents.size(); ++i) {
            result[i] = agents[i].frozen ? glm::vec2(0.0f) : Steer(agents[i]);
        }
        return;
    }
    // The most important first: whoever gives way to an agent then sees the velocity that agent really
    // takes this step, not the one it had (equals in the given order: a stable sort, without the buffer
    // std::stable_sort would allocate every step).
    _order.resize(agents.size());
    for (size_t i = 0; i < agents.size(); ++i) {
        _order[i] = i;
    }
    std::sort(_order.begin(), _order.end(), [agents](size_t x, size_t y) {
        return agents[x].priority < agents[y].priority || (!(agents[y].priority < agents[x].priority) && x < y);
    });
    for (size_t i : _order) {
        result[i] = agents[i].frozen ? glm::vec2(0.0f) : Avoid(agents, i, deltaTime, result);
    }
}

glm::vec2 CrowdSolver::Avoid(std::span<const Agent> agents, size_t self, float deltaTime,
                             std::span<const glm::vec2> chosen) {
    const Agent& a = agents[self];
    // The program works relative to the current velocity, so the reachable disc sits at the origin.
    // A velocity above the top speed (the speed was lowered, or set by hand) drops to it at once.
    const glm::vec2 base = ClampLength(a.velocity, a.maxSpeed);
    // What it can reach this step within its acceleration, and the whole speed disc for when that is not
    // enough to stay clear (a neighbour turned into its way, or one it yields to walks at it): ORCA only
    // keeps agents apart if each can take any velocity the half-planes leave, so then it brakes or swerves
    // harder than it accelerates.
    const float reach = std::max(a.maxSpeedChange, Epsilon);
    const float fullReach = 2.0f * a.maxSpeed + Epsilon;
    _lines.clear();

    // The speed limit, always: the second program works in a disc that reaches past it.
    for (int k = 0; k < SpeedSides; ++k) {
        const float angle = static_cast<float>(k) * (6.2831853f / SpeedSides);
        const glm::vec2 normal{std::cos(angle), std::sin(angle)};
        _lines.push_back({(a.maxSpeed - glm::dot(normal, base)) * normal, {-normal.y, normal.x}});
    }
    const size_t hardCount = _lines.size();

    const float invHorizon = 1.0f / TimeHorizon;
    const float invStep = 1.0f / deltaTime;
    for (size_t j = 0; j < agents.size(); ++j) {
        if (j == self) {
            continue;
        }
        const Agent& b = agents[j];
        const glm::vec2 relativePosition = b.position - a.position;
        const float combinedRadius = a.radius + b.radius;
        const float radiusSq = combinedRadius * combinedRadius;
        const float distSq = glm::dot(relativePosition, relativePosition);
        float share = Responsibility(a, b);
        if (share == 0.0f) {
            // It does not steer round a less important agent; but once they touch, both back off, or an
            // agent caught between two more important ones would be squeezed.
            if (distSq >= radiusSq) {
                continue;
            }
            share = ContactShare;
        }
        const float reachAhead = combinedRadius + (a.maxSpeed + (b.frozen ? 0.0f : b.maxSpeed)) * TimeHorizon;
        if (distSq >= reachAhead * reachAhead) {
            continue;
        }
        // An agent it gives way to has already chosen this step's velocity (see Solve).
        const glm::vec2 otherVelocity = (b.priority < a.priority && !b.frozen) ? chosen[j] : b.velocity;
        const glm::vec2 relativeVelocity = base - otherVelocity;

        Line line;
        glm::vec2 u;
        if (distSq > radiusSq) {
            // Apart: the velocity obstacle is a cone truncated by a disc TimeHorizon ahead.
            const glm::vec2 w = relativeVelocity - invHorizon * relativePosition;
            const float wLengthSq = glm::dot(w, w);
            const float along = glm::dot(w, relativePosition);
            if (along < 0.0f && along * along > radiusSq * wLengthSq) {
                // Nearest boundary is the truncating disc.
                const float wLength = std::sqrt(wLengthSq);
                const glm::vec2 unitW = w / wLength;
                line.direction = {unitW.y, -unitW.x};
                u = (combinedRadius * invHorizon - wLength) * unitW;
            } else {
                // Nearest boundary is one of the cone's legs.
                const float leg = std::sqrt(distSq - radiusSq);
                if (Det(relativePosition, w) > 0.0f) {
                    line.direction = glm::vec2(relativePosition.x * leg - relativePosition.y * combinedRadius,
                                               relativePosition.x * combinedRadius + relativePosition.y * leg) /
                                     distSq;
                } else {
                    line.direction = -glm::vec2(relativePosition.x * leg + relativePosition.y * combinedRadius,
                                                -relativePosition.x * combinedRadius + relativePosition.y * leg) /
                                     distSq;
                }
                u = glm::dot(relativeVelocity, line.direction) * line.direction - relativeVelocity;
            }
        } else {
            // Already overlapping: get apart within this step.
            const glm::vec2 w = relativeVelocity - invStep * relativePosition;
            const float wLength = glm::length(w);
            glm::vec2 unitW;
            if (wLength > Epsilon) {
                unitW = w / wLength;
            } else if (distSq > Epsilon * Epsilon) {
                unitW = -relativePosition / std::sqrt(distSq);
            } else {
                unitW = self < j ? glm::vec2(-1.0f, 0.0f) : glm::vec2(1.0f, 0.0f);  // on top of each other
            }
            line.direction = {unitW.y, -unitW.x};
            u = (combinedRadius * invStep - wLength) * unitW;
        }
        line.point = share * u;  // relative to base
        _lines.push_back(line);
    }

    glm::vec2 target = a.preferredVelocity - base;
    // Keep right: a neighbour dead ahead leaves the program a symmetric choice, and two agents meeting
    // head on (or one walking at a standing one) would slow to a halt face to face. Leaning the wish to
    // its right while it is blocked breaks the tie the same way for everyone.
    for (size_t i = hardCount; i < _lines.size(); ++i) {
        if (Violates(_lines[i], target)) {
            const glm::vec2 right{a.preferredVelocity.y, -a.preferredVelocity.x};
            target += KeepRight * right;
            break;
        }
    }
    glm::vec2 change;
    if (InDisc(_lines, reach, target, false, change) < _lines.size()) {
        // Out of reach within its acceleration: the velocity nearest to what plain steering would give
        // that stays clear, or the one that violates the half-planes least.
        const size_t failed = InDisc(_lines, fullReach, Steer(a) - base, false, change);
        if (failed < _lines.size()) {
            LeastViolation(_lines, hardCount, failed, fullReach, _projected, change);
        }
    }
    return ClampLength(base + change, a.maxSpeed);
}

}  // namespace Engine
