#pragma once

#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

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

// Emits particles from a shape on its object and moves them in world space: they keep their place when
// the emitter moves. Settings are grouped in modules (main, emission, shape, ...) and may change at any
// time: start values and the shape count for particles born afterwards; gravity, the particle limit, the
// over-lifetime curves and the renderer apply to the live ones at once.
//
// A system does nothing until Play. While it is enabled on an active object, SimulateAll advances it
// every frame and DrawAll draws it; disabling it stops it and clears its particles.
//
// Random draws come from the global generator, seven per particle in this order: lifetime, speed, size,
// rotation, then the position in the box along x, y and z. A run with the same seed and steps repeats.
class ParticleSystem : public Component {
public:
    ParticleSystem();
    ~ParticleSystem() override;

    ParticleMainModule main;
    ParticleEmissionModule emission;
    ParticleShapeModule shape;
    ParticleSizeOverLifetimeModule sizeOverLifetime;
    ParticleColorOverLifetimeModule colorOverLifetime;
    ParticleRendererModule renderer;

    // Starts emitting from time 0 (a system already emitting goes on as it was). With children, the
    // systems on every object below this one start too.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true,
              ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    // Removes every live particle; emission goes on if it was on.
    void Clear(bool withChildren = true);
    // Advances this system alone by `deltaTime` seconds: ages and moves its particles, removes those whose
    // life ended, and emits what the rate asks for in that time while emitting.
    void Simulate(float deltaTime);

    // Emitting, or any particle still alive.
    bool isPlaying() const { return _emitting || !_particles.empty(); }
    bool isEmitting() const { return _emitting; }
    int particleCount() const { return static_cast<int>(_particles.size()); }
    // Seconds into the current emission cycle.
    float time() const { return static_cast<float>(_time); }

    // Copies up to out.size() live particles, oldest first; returns how many were copied.
    int GetParticles(std::span<Particle> out) const;
    // Replaces the live particles (at most main.maxParticles of them are kept). A particle whose remaining
    // lifetime is not above zero goes at the next step.
    void SetParticles(std::span<const Particle> particles);

    // A particle's size and colour now, with the over-lifetime curves applied (what is drawn).
    float CurrentSize(const Particle& particle) const;
    Color CurrentColor(const Particle& particle) const;

    // The frame's Particles phase: advances every enabled system that is playing, in the order they were
    // enabled. A system enabled meanwhile starts next frame.
    static void SimulateAll(float deltaTime);
    // A particle drawer of the render pipeline: draws the particles of every enabled system whose layer
    // the context's camera sees, as quads facing the camera.
    static void DrawAll(RenderContext& context);
    // Systems enabled on active objects, in the order they were enabled.
    static const std::vector<ParticleSystem*>& enabledSystems();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    // Where this step's particles are born, read from the transform once per step.
    struct Emitter {
        glm::mat4 localToWorld{1.0f};
        glm::vec3 direction{0.0f, 1.0f, 0.0f};  // unit, world space
    };

    void PlayThis();
    void StopThis(ParticleSystemStopBehavior behavior);
    void Age(float deltaTime);
    void EmitOverTime(float deltaTime);
    // One particle born `age` seconds before the end of the step.
    void EmitOne(const Emitter& emitter, float age);
    void Draw(SpriteBatch& batch, const glm::vec3& right, const glm::vec3& up,
              const glm::vec3& forward) const;

    std::vector<Particle> _particles;  // oldest first
    double _time = 0.0;                // double: a cycle's emission window must add up to its duration
    double _emitCarry = 0.0;           // the fraction of a particle owed from previous steps
    bool _emitting = false;
};

}  // namespace Engine
