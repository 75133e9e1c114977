#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"
#include "engine/math/AnimationCurve.h"
#include "engine/particles/Particle.h"
#include "engine/scene/Component.h"

namespace Engine {
class ParticleSystem;
class Transform;
}  // namespace Engine

namespace Corvane::Core::Effects {

// Bursts the particle system on its object, then pulls each live particle to an end point, paying a
// reward out in equal parts as they arrive.
class CollectEffect : public Engine::Component {
public:
    CollectEffect();
    ~CollectEffect() override;

    // Plays the emitter and, `DelayFlying` seconds later, flies its live particles to `endPoint`. Each
    // arrival calls `onReturnPartItem(reward / n)` (n particles; the first arrival also calls
    // `onFirstCompleted`); once all are in, `onReturnPartItem(reward % n)` pays the rest, the emitter is
    // stopped and cleared and, `DelayOnComplete` seconds later, `onComplete` runs. With no live particle
    // the whole reward is paid at once as the rest. A flight still running is stopped first.
    void MoveItemLerp(int reward, Engine::Transform* endPoint, std::function<void()> onComplete,
                      std::function<void()> onFirstCompleted, std::function<void(int)> onReturnPartItem);
    // Stops and clears the emitter and ends the flight: callbacks that had not run do not run.
    void StopEffects();

    bool IsPlaying() const { return m_isPlaying; }

    // Template data.
    Engine::Transform* EndPointFlying() const { return m_endPointFlying; }
    void SetEndPointFlying(Engine::Transform* endPoint);
    float DelayFlying() const { return m_delayFlying; }
    void SetDelayFlying(float seconds) { m_delayFlying = seconds; }
    float SpeedMove() const { return m_speedMove; }
    void SetSpeedMove(float speed) { m_speedMove = speed; }
    float EndSize() const { return m_endSize; }
    void SetEndSize(float size) { m_endSize = size; }
    // Degrees.
    float EndRotation() const { return m_endRotation; }
    void SetEndRotation(float degrees) { m_endRotation = degrees; }
    float DelayOnComplete() const { return m_delayOnComplete; }
    void SetDelayOnComplete(float seconds) { m_delayOnComplete = seconds; }
    const Engine::AnimationCurve& CurvePosition() const { return m_curvePosition; }
    void SetCurvePosition(Engine::AnimationCurve curve) { m_curvePosition = std::move(curve); }
    const Engine::AnimationCurve& CurveSize() const { return m_curveSize; }
    void SetCurveSize(Engine::AnimationCurve curve) { m_curveSize = std::move(curve); }

    // The emitter on this object (null without one).
    Engine::ParticleSystem* System() const;

private:
    struct Callbacks {
        std::function<void()> onComplete;
        std::function<void()> onFirstCompleted;
        std::function<void(int)> onReturnPartItem;
    };

    Engine::Task<> MoveItemLerpRoutine(int reward, Callbacks callbacks, Engine::CancellationToken ct);
    // The end point in the particles' simulation space, or its last place once it has gone.
    glm::vec3 EndPosition(const Engine::ParticleSystem& system);
    void StopFlight();

    Engine::Transform* m_endPointFlying = nullptr;
    Engine::CancellationToken m_endPointGone;
    glm::vec3 m_lastEnd{0.0f};
    float m_delayFlying = 0.3f;
    float m_speedMove = 1.0f;
    float m_endSize = 0.0f;
    float m_endRotation = 0.0f;
    float m_delayOnComplete = 0.0f;
    Engine::AnimationCurve m_curvePosition;
    Engine::AnimationCurve m_curveSize;
    bool m_isPlaying = false;
    // The running flight: cancelled by StopEffects, a new flight, or this object going.
    std::unique_ptr<Engine::CancellationTokenSource> m_flight;

    // Reused from flight to flight.
    std::vector<Engine::Particle> m_particles;
    std::vector<glm::vec3> m_startPositions;
    std::vector<float> m_pathLengths;
    std::vector<float> m_progress;
    std::vector<bool> m_arrived;
};

}  // namespace Corvane::Core::Effects
