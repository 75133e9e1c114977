#pragma once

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

// What every particle starts with, and the system's clock.
struct ParticleMainModule {
    float duration = 5.0f;  // seconds of one emission cycle
    bool loop = true;       // false: emission stops after one cycle; live particles finish their lives
    MinMaxFloat startLifetime{5.0f};
    MinMaxFloat startSpeed{5.0f};  // world units per second along the shape's emission direction
    MinMaxFloat startSize{1.0f};   // world units
    Color startColor = Color::White();
    MinMaxFloat startRotation{0.0f};  // degrees
    glm::vec3 gravity{0.0f};          // world-space acceleration, units per second squared
    int maxParticles = 1000;          // emission skips particles while this many live
};

// How many particles are born.
struct ParticleEmissionModule {
    float rateOverTime = 10.0f;  // per second of system time, spread evenly through each step
};

enum class ParticleSystemShapeType {
    Box,  // a box centred on the object, in its local space
};

// Where particles are born and which way they start moving.
struct ParticleShapeModule {
    ParticleSystemShapeType shapeType = ParticleSystemShapeType::Box;
    // Full extent along the object's local x, y, z (scaled with the object). A zero y gives a flat
    // rectangle, e.g. lying over a painting. Box particles start moving along the object's up (+y).
    glm::vec3 boxSize{1.0f};
};

// Size multiplier over a particle's life (curve time 0 at birth, 1 at death).
struct ParticleSizeOverLifetimeModule {
    AnimationCurve size = AnimationCurve::Constant(0.0f, 1.0f, 1.0f);
};

// Colour over a particle's life (curve time 0 at birth, 1 at death); for now an alpha multiplier.
struct ParticleColorOverLifetimeModule {
    AnimationCurve alpha = AnimationCurve::Constant(0.0f, 1.0f, 1.0f);
};

// How the particles look: camera-facing quads with the built-in sprite material.
struct ParticleRendererModule {
    Texture* texture = nullptr;  // not owned; null draws a white quad tinted by the particle colour
};

}  // namespace Engine
