/*
 * Flies the particles of the object's ParticleSystem to an end point and hands out a reward in
 * parts as they arrive. MoveItemLerp() ends any earlier flight, plays the emitter and starts
 * MoveItemLerpRoutine(), which copies the particles once, moves the copies every frame and writes
 * them back. The per-particle vectors share one index and belong to the component, so just one
 * flight may use them at a time. m_flight holds the cancellation source by which StopFlight() ends
 * the routine.
 */
#include "effects/CollectEffect.h"

#include <algorithm>
#include <span>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include "engine/core/Awaitables.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace Corvane::Core::Effects {

namespace {
// Lands on the target instead of stepping past it: from 0 towards 1 by 0.3 gives 0.3, 0.6, 0.9, 1.
float MoveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) {
        return target;
    }
    return current + (target > current ? maxDelta : -maxDelta);
}
}  // namespace

CollectEffect::CollectEffect()
    : m_curvePosition(Engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f)),
      m_curveSize(Engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f)) {}

// The routine works on this object's members, so it must not go on after them.
CollectEffect::~CollectEffect() { StopFlight(); }

Engine::ParticleSystem* CollectEffect::System() const { return gameObject().GetComponent<Engine::ParticleSystem>(); }

void CollectEffect::SetEndPointFlying(Engine::Transform* endPoint) {
    m_endPointFlying = endPoint;
    // The token is kept beside the pointer so that EndPosition() can learn that the end point is
    // gone before it touches the pointer.
    m_endPointGone = endPoint != nullptr ? endPoint->gameObject().GetCancellationTokenOnDestroy()
                                         : Engine::CancellationToken();
    if (endPoint != nullptr) {
        m_lastEnd = endPoint->position();
    }
}

void CollectEffect::MoveItemLerp(int reward, Engine::Transform* endPoint, std::function<void()> onComplete,
                                 std::function<void()> onFirstCompleted, std::function<void(int)> onReturnPartItem) {
    SetEndPointFlying(endPoint);
    if (endPoint == nullptr) {
        // With no end point the particles gather at the emitter's own position.
        m_lastEnd = transform().position();
    }
    // Two flights over one emitter would fight over the same particles: the new one takes over.
    StopFlight();
    if (Engine::ParticleSystem* system = System()) {
        system->Play();
    }
    // Linked to the object's own token, so the flight ends on StopFlight() as well as when the
    // object is destroyed.
    m_flight = std::make_unique<Engine::CancellationTokenSource>(
        Engine::CancellationTokenSource::CreateLinkedTokenSource(gameObject().GetCancellationTokenOnDestroy()));
    MoveItemLerpRoutine(reward, {std::move(onComplete), std::move(onFirstCompleted), std::move(onReturnPartItem)},
                        m_flight->Token())
        .Forget();
}

void CollectEffect::StopEffects() {
    if (Engine::ParticleSystem* system = System()) {
        system->Stop(true, Engine::ParticleSystemStopBehavior::StopEmittingAndClear);
    }
    StopFlight();
}

// A flight cut short hands out no further parts after its next wait and does not call onComplete;
// parts already handed out stay with the caller.
void CollectEffect::StopFlight() {
    if (m_flight != nullptr) {
        // The routine sees it at its next wait and ends there without touching anything.
        m_flight->Cancel();
        m_flight.reset();
    }
    m_isPlaying = false;
}

// If the end point goes during a flight, the particles carry on to the last position seen, in
// m_lastEnd.
glm::vec3 CollectEffect::EndPosition(const Engine::ParticleSystem& system) {
    if (m_endPointFlying != nullptr && !m_endPointGone.IsCancellationRequested() &&
        !m_endPointFlying->gameObject().IsDestroyed()) {
        m_lastEnd = m_endPointFlying->position();
    }
    if (system.main.simulationSpace == Engine::ParticleSystemSimulationSpace::Local) {
        // Local particles live in the emitter's position and rotation (not its scale).
        const Engine::Transform& self = transform();
        // An unrotated emitter at (10, 0, 0) sees an end at (12, 0, 0) as (2, 0, 0).
        return glm::inverse(self.rotation()) * (m_lastEnd - self.position());
    }
    return m_lastEnd;
}

Engine::Task<> CollectEffect::MoveItemLerpRoutine(int reward, Callbacks callbacks, Engine::CancellationToken ct) {
    m_isPlaying = true;
    co_await Engine::Delay(m_delayFlying, ct);

    Engine::ParticleSystem* system = System();
    size_t n = 0;
    if (system != nullptr) {
        // Sized for the largest possible count so that every live particle fits, then cut to the
        // number really copied. Particles born later do not join the flight.
        m_particles.resize(static_cast<size_t>(std::max(0, system->main.maxParticles)));
        n = static_cast<size_t>(system->GetParticles(std::span<Engine::Particle>(m_particles)));
        m_particles.resize(n);
    }
    // Our particle renderer draws plain quads: there is no velocity stretching to switch off.
    if (n > 0) {
        const glm::vec3 end = EndPosition(*system);
        m_startPositions.resize(n);
        m_pathLengths.resize(n);
        m_progress.assign(n, 0.0f);
        m_arrived.assign(n, false);
        for (size_t i = 0; i < n; ++i) {
            m_startPositions[i] = m_particles[i].position;
            // The random factor alters the pace, not the route: a shorter length makes progress
            // rise faster. At distance 10 and speed 5, a factor of 0.6 gives 5/6 of progress per
            // second and a factor of 1 gives 1/2, so the arrivals are spread out.
            m_pathLengths[i] = glm::distance(m_particles[i].position, end) * Engine::Random::Range(0.6f, 1.0f);
        }
        const float baseSize = m_particles[0].size;
        // Whole-number division: a reward of 10 over 4 particles gives parts of 2, and the
        // remaining 2 are paid after the loop.
        const int part = reward / static_cast<int>(n);
        size_t arrivedCount = 0;
        while (arrivedCount < n) {
            // Read anew each frame so that the particles follow a moving end point.
            const glm::vec3 end = EndPosition(*system);
            const float dt = Engine::Time::deltaTime();
            for (size_t i = 0; i < n; ++i) {
                Engine::Particle& p = m_particles[i];
                // Arrival counts from progress 0.9 and is noticed one pass later: a step from 0.85
                // to 0.95 is still drawn, and the next frame takes the other branch.
                if (m_progress[i] < 0.9f) {
                    // A particle already at the end point has no way to go: it is there.
                    m_progress[i] = m_pathLengths[i] > 0.0f ? m_progress[i] + dt * m_speedMove / m_pathLengths[i] : 1.0f;
                    p.velocity = glm::vec3(0.0f);
                    const float along = std::clamp(m_curvePosition.Evaluate(m_progress[i]), 0.0f, 1.0f);
                    p.position = m_startPositions[i] + (end - m_startPositions[i]) * along;
                    const float grow = std::clamp(m_curveSize.Evaluate(m_progress[i]), 0.0f, 1.0f);
                    p.size = baseSize + (m_endSize - baseSize) * grow;
                    p.rotation = MoveTowards(p.rotation, glm::radians(m_endRotation),
                                             glm::radians(m_curvePosition.Evaluate(m_progress[i]) * dt));
                } else {
                    p.remainingLifetime = 0.0f;
                    // An arrived particle comes through this branch on every later frame, so the
                    // flag keeps it from being counted and paid twice.
                    if (!m_arrived[i]) {
                        m_arrived[i] = true;
                        ++arrivedCount;
                        if (callbacks.onReturnPartItem) {
                            callbacks.onReturnPartItem(part);
                        }
                        if (arrivedCount == 1 && callbacks.onFirstCompleted) {
                            callbacks.onFirstCompleted();
                        }
                    }
                }
            }
            system->SetParticles(std::span<const Engine::Particle>(m_particles));
            co_await Engine::WaitForEndOfFrame(ct);
        }
    }
    // The rest of the reward; with no particle at all that is the whole of it.
    if (callbacks.onReturnPartItem) {
        // Called even when the division leaves no rest, so the receiver must accept 0. For 10 over
        // 4 the calls are 2, 2, 2, 2 and then 2.
        callbacks.onReturnPartItem(n > 0 ? reward % static_cast<int>(n) : reward);
    }
    if (system != nullptr) {
        system->Stop(true, Engine::ParticleSystemStopBehavior::StopEmittingAndClear);
    }
    // A flight cancelled during this wait has already paid the full reward but never reports
    // completion.
    co_await Engine::Delay(m_delayOnComplete, ct);
    if (callbacks.onComplete) {
        callbacks.onComplete();
    }
    m_isPlaying = false;
    m_flight.reset();
}

}  // namespace Corvane::Core::Effects
