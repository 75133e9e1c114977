#pragma once

#include <span>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Event.h"
#include "engine/math/Color.h"
#include "engine/particles/Particle.h"
#include "engine/particles/ParticleSystemModules.h"
#include "engine/scene/Component.h"

namespace Engine {

class RenderContext;
class SpriteBatch;

enum class ParticleSystemStopBehavior {
    StopEmitting,          // no new particles; the live ones finish their lifetime
    StopEmittingAndClear,  // no new particles, and the live ones go at once
};

// Emits particles from a shape on its object and moves them, in the world (they keep their place when the
// emitter moves) or in the object's space (main.simulationSpace). Settings are grouped in modules (main,
// emission, shape, ...) and may change at any time: start values and the shape count for particles born
// afterwards; gravity, the particle limit, collisions, the over-lifetime curves and the renderer apply to
// the live ones at once.
//
// A system does nothing until Play. While it is enabled on an active object, SimulateAll advances it
// every frame and DrawAll draws it; disabling it stops it and clears its particles (no stop action).
//
// Random draws come from the global generator, eight per particle in this order: lifetime, speed, size,
// rotation, colour, then three for the shape (the box's x, y, z; see EmitOne for the others), plus one per
// burst firing for its count. A run with the same seed and steps repeats.
class ParticleSystem : public Component {
public:
    ParticleSystem();
    ~ParticleSystem() override;

    ParticleMainModule main;
    ParticleEmissionModule emission;
    ParticleShapeModule shape;
    ParticleCollisionModule collision;
    ParticleSizeOverLifetimeModule sizeOverLifetime;
    ParticleColorOverLifetimeModule colorOverLifetime;
    ParticleRendererModule renderer;

    // Raised once each time the system finishes (see ParticleSystemStopAction) when main.stopAction is
    // Callback, after the frame's particle step.
    Event<ParticleSystem&> stopped;

    // Starts emitting from time 0 (a system already emitting goes on as it was). With children, the
    // systems on every object below this one start too.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true,
              ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    // Removes every live particle; emission goes on if it was on.
    void Clear(bool withChildren = true);
    // Advances this system alone by `deltaTime` seconds: ages and moves its particles, removes those whose
    // life ended, and emits what the rate and the bursts ask for in that time while emitting. Collisions,
    // their messages and the stop action belong to SimulateAll.
    void Simulate(float deltaTime);

    // Emitting, or any particle still alive.
    bool isPlaying() const { return _emitting || !_particles.empty(); }
    bool isEmitting() const { return _emitting; }
    int particleCount() const { return static_cast<int>(_particles.size()); }
    // Seconds into the current emission cycle.
    float time() const { return static_cast<float>(_time); }

    // Copies up to out.size() live particles, oldest first, in the simulation space; returns how many were
    // copied.
    int GetParticles(std::span<Particle> out) const;
    // Replaces the live particles (at most main.maxParticles of them are kept). A particle whose remaining
    // lifetime is not above zero goes at the next step.
    void SetParticles(std::span<const Particle> particles);

    // Makes room for main.maxParticles live particles, so that emitting up to the limit allocates nothing.
    // Done when the system is enabled; a pool calls it for copies it keeps inactive until their first use.
    void Reserve();
    // Makes room for every collider built so far in the frame's list of what particles may hit. Systems
    // do it when built and reserved; a pool that builds colliders calls it too.
    static void ReserveCollisionTargets();

    // A particle's size and colour now, with the over-lifetime curves applied (what is drawn).
    float CurrentSize(const Particle& particle) const;
    Color CurrentColor(const Particle& particle) const;
    // A particle's position in the world (the same as its own for a World system).
    glm::vec3 WorldPosition(const Particle& particle) const;

    // The world-space edges of a particle's quad, each as long as its side: `x` runs along the texture's
    // width, `y` up its height. `cameraRight` and `cameraUp` are the camera's axes (billboards only).
    static void QuadAxes(ParticleSystemRenderMode mode, float rotation, float size, const glm::vec3& cameraRight,
                         const glm::vec3& cameraUp, glm::vec3& x, glm::vec3& y);

    // The frame's Particles phase: advances every enabled system that is playing, in the order they were
    // enabled (a system enabled meanwhile starts next frame); then collides their particles; then sends
    // the collision messages and applies the stop actions of systems that finished.
    static void SimulateAll(float deltaTime);
    // A particle drawer of the render pipeline: draws the particles of every enabled system whose layer
    // the context's camera sees.
    static void DrawAll(RenderContext& context);
    // Systems enabled on active objects, in the order they were enabled.
    static const std::vector<ParticleSystem*>& enabledSystems();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    // Where this step's particles are born, read from the transform once per step.
    struct Emitter {
        glm::mat4 shapeToSpace{1.0f};  // the shape's local space to the simulation space
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // the shape's directions to the simulation space
        glm::vec3 gravity{0.0f};                     // in the simulation space
    };

    void PlayThis();
    void StopThis(ParticleSystemStopBehavior behavior);
    Emitter CurrentEmitter() const;
    // The simulation space to the world: identity for World.
    glm::mat4 SpaceToWorld() const;
    void Age(float deltaTime, const glm::vec3& gravity);
    void Emit(float deltaTime, const Emitter& emitter);
    // `count` particles born `age` seconds before the end of the step (those that fit under the limit).
    void EmitBurst(const Emitter& emitter, long long count, float age);
    // One particle born `age` seconds before the end of the step.
    void EmitOne(const Emitter& emitter, float age);
    // Sweeps each particle from where it was before this step to where it is now against the colliders
    // it may hit, applying the hits and queueing the messages to send.
    void Collide();
    void Draw(SpriteBatch& batch, const glm::vec3& right, const glm::vec3& up,
              const glm::vec3& forward) const;
    void ApplyStopAction();

    std::vector<Particle> _particles;  // oldest first
    double _time = 0.0;                // double: a cycle's emission window must add up to its duration
    double _emitCarry = 0.0;           // the fraction of a particle owed from previous steps
    bool _emitting = false;
    bool _finishPending = false;       // played since the last stop action
};

}  // namespace Engine
