#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Random.h"
#include "engine/math/AnimationCurve.h"
#include "engine/math/Color.h"

namespace Engine {

class Texture;

// A start value drawn uniformly from [min, max] for each new particle. A single number is a constant.
struct MinMaxFloat {
    float min = 0.0f;
    float max = 0.0f;

    constexpr MinMaxFloat() = default;
    constexpr MinMaxFloat(float value) : min(value), max(value) {}  // implicit: `startSize = 0.2f` reads well
    constexpr MinMaxFloat(float min_, float max_) : min(min_), max(max_) {}

    // One step of the global generator, even for a constant, so a particle always costs the same draws.
    float Draw() const { return Random::Range(min, max); }
};

// A start colour: one colour, or a random blend between two (all four channels by the same amount).
struct MinMaxColor {
    Color min = Color::White();
    Color max = Color::White();

    constexpr MinMaxColor() = default;
    constexpr MinMaxColor(const Color& color) : min(color), max(color) {}  // implicit, like MinMaxFloat
    constexpr MinMaxColor(const Color& min_, const Color& max_) : min(min_), max(max_) {}

    // One step of the global generator, even for a single colour (which comes out exactly).
    Color Draw() const { return Color::Lerp(min, max, Random::Value()); }

    constexpr bool operator==(const MinMaxColor&) const = default;
};

// What happens to the system's object once the system has finished: emission over (a single cycle ran
// out, or Stop) and its last particle gone.
enum class ParticleSystemStopAction {
    None,
    Disable,   // the object is deactivated
    Destroy,   // the object is destroyed (at the end of the frame)
    Callback,  // ParticleSystem::stopped is raised
};

// Where live particles are kept.
enum class ParticleSystemSimulationSpace {
    Local,  // in the object's space (its position and rotation, not its scale): they follow the emitter
    World,  // in the world: they stay where they were born when the emitter moves
};

// What every particle starts with, and the system's clock.
struct ParticleMainModule {
    float duration = 5.0f;  // seconds of one emission cycle
    bool loop = true;       // false: emission stops after one cycle; live particles finish their lives
    MinMaxFloat startLifetime{5.0f};
    MinMaxFloat startSpeed{5.0f};  // world units per second along the shape's emission direction
    MinMaxFloat startSize{1.0f};   // world units
    MinMaxColor startColor{Color::White()};
    MinMaxFloat startRotation{0.0f};  // radians (see Particle::rotation)
    glm::vec3 gravity{0.0f};          // world-space acceleration, units per second squared
    int maxParticles = 1000;          // emission skips particles while this many live
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::World;
    ParticleSystemStopAction stopAction = ParticleSystemStopAction::None;
};

// `count` particles at `time` seconds into each emission cycle, repeated `cycles` times (0: for the rest
// of the cycle) every `repeatInterval` seconds. The count is drawn (and rounded) at each firing.
struct ParticleBurst {
    float time = 0.0f;
    MinMaxFloat count{30.0f};
    int cycles = 1;
    float repeatInterval = 0.01f;
};

// How many particles are born.
struct ParticleEmissionModule {
    float rateOverTime = 10.0f;  // per second of system time, spread evenly through each step
    std::vector<ParticleBurst> bursts;
};

// Every shape lies in the object's local space (moved, turned and scaled with it); directions turn with
// the object's rotation.
enum class ParticleSystemShapeType {
    Box,         // within boxSize around the origin, moving along local +y
    Point,       // at the origin, moving along local +y
    Sphere,      // within a ball of `radius`, moving outward from the centre
    Hemisphere,  // the upper (local +y) half of that ball, moving outward
    Circle,      // within a flat disc of `radius` in the local xz plane, moving outward within it
    Cone,        // within a disc of `radius` in the local xz plane, moving along local +y tilted outward:
                 // by 0 at the centre and by `angle` at the rim (a radius 0 cone tilts by up to `angle`)
};

// Where particles are born and which way they start moving.
struct ParticleShapeModule {
    ParticleSystemShapeType shapeType = ParticleSystemShapeType::Box;
    // Full extent along the object's local x, y, z. A zero y gives a flat rectangle, e.g. lying over a
    // painting.
    glm::vec3 boxSize{1.0f};
    float radius = 1.0f;   // Sphere, Hemisphere, Circle, Cone
    float angle = 25.0f;   // Cone: degrees from local +y at the rim, 0..90
};

// Particles meeting colliders: each is a sphere of radius size * radiusScale / 2 (its size now, curves
// applied), tested against every live, non-trigger collider whose layer is in `collidesWith`.
struct ParticleCollisionModule {
    bool enabled = false;
    int collidesWith = ~0;     // layer mask
    float radiusScale = 1.0f;
    float bounce = 0.0f;        // share of the speed into the surface sent back out (0: it slides along)
    float lifetimeLoss = 0.0f;  // share of its start lifetime a particle loses per hit (1: it dies)
    // Every enabled component of the system's object gets OnParticleCollision(the collider's object),
    // once per collider per frame, after all systems have stepped.
    bool sendCollisionMessages = false;
};

// Size multiplier over a particle's life (curve time 0 at birth, 1 at death).
struct ParticleSizeOverLifetimeModule {
    AnimationCurve size = AnimationCurve::Constant(0.0f, 1.0f, 1.0f);
};

// Colour over a particle's life (curve time 0 at birth, 1 at death); for now an alpha multiplier.
struct ParticleColorOverLifetimeModule {
    AnimationCurve alpha = AnimationCurve::Constant(0.0f, 1.0f, 1.0f);
};

enum class ParticleSystemRenderMode {
    Billboard,            // facing the camera, turned by the particle's rotation in the picture plane
    HorizontalBillboard,  // lying flat in the world xz plane, turned about world up by the rotation
};

// How the particles look: quads with the built-in sprite material.
struct ParticleRendererModule {
    Texture* texture = nullptr;  // not owned; null draws a white quad tinted by the particle colour
    ParticleSystemRenderMode renderMode = ParticleSystemRenderMode::Billboard;
};

}  // namespace Engine
