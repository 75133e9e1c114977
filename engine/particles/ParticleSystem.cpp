#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <glm/trigonometric.hpp>

#include "engine/math/Rect.h"
#include "engine/render/Camera.h"
#include "engine/render/RendererFeature.h"
#include "engine/render/SpriteBatch.h"
#include "engine/scene/GameObject.h"

namespace Engine {

namespace {

std::vector<ParticleSystem*> g_systems;  // enabled systems, in enabling order

// SimulateAll's place in g_systems, kept right when a system is disabled by a callback meanwhile.
struct Walk {
    bool active = false;
    std::ptrdiff_t index = 0;
    std::ptrdiff_t end = 0;
};
Walk g_walk;

// Particles due within a step are counted with this slack, so that a rate times a step that should make
// a whole number (10 per second over 60 steps of 1/60 s) does not lose one to rounding.
constexpr double EmitSlack = 1e-9;

template <class F>
void VisitSystems(GameObject& object, F& visit) {
    for (const auto& component : object.components()) {
        if (auto* system = dynamic_cast<ParticleSystem*>(component.get())) {
            visit(*system);
        }
    }
    for (Transform* child : object.transform().children()) {
        VisitSystems(child->gameObject(), visit);
    }
}

// `visit` on this system, then (with children) on every system on the objects below it, active or not:
// an inactive child that was told to play starts when it is activated.
template <class F>
void ForThisAndChildren(ParticleSystem& self, bool withChildren, F visit) {
    visit(self);
    if (withChildren) {
        for (Transform* child : self.transform().children()) {
            VisitSystems(child->gameObject(), visit);
        }
    }
}

void Unregister(ParticleSystem* system) {
    const auto it = std::find(g_systems.begin(), g_systems.end(), system);
    if (it == g_systems.end()) {
        return;
    }
    const std::ptrdiff_t at = it - g_systems.begin();
    g_systems.erase(it);
    if (g_walk.active) {
        if (at < g_walk.end) {
            --g_walk.end;
        }
        if (at <= g_walk.index) {
            --g_walk.index;
        }
    }
}

}  // namespace

ParticleSystem::ParticleSystem() = default;

ParticleSystem::~ParticleSystem() {
    Unregister(this);
}

void ParticleSystem::OnEnable() {
    g_systems.push_back(this);
}

void ParticleSystem::OnDisable() {
    Unregister(this);
    StopThis(ParticleSystemStopBehavior::StopEmittingAndClear);
}

const std::vector<ParticleSystem*>& ParticleSystem::enabledSystems() {
    return g_systems;
}

// ---- Playback

void ParticleSystem::Play(bool withChildren) {
    ForThisAndChildren(*this, withChildren, [](ParticleSystem& s) { s.PlayThis(); });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    ForThisAndChildren(*this, withChildren, [behavior](ParticleSystem& s) { s.StopThis(behavior); });
}

void ParticleSystem::Clear(bool withChildren) {
    ForThisAndChildren(*this, withChildren, [](ParticleSystem& s) { s._particles.clear(); });
}

void ParticleSystem::PlayThis() {
    if (_emitting) {
        return;
    }
    _emitting = true;
    _time = 0.0;
    _emitCarry = 0.0;
}

void ParticleSystem::StopThis(ParticleSystemStopBehavior behavior) {
    _emitting = false;
    if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) {
        _particles.clear();
    }
}

// ---- Simulation

void ParticleSystem::Simulate(float deltaTime) {
    if (!(deltaTime > 0.0f)) {
        return;
    }
    // The particles already there move first, so the ones born in this step are not moved twice.
    Age(deltaTime);
    if (_emitting) {
        EmitOverTime(deltaTime);
    }
    const auto max = static_cast<size_t>(std::max(main.maxParticles, 0));
    if (_particles.size() > max) {
        _particles.resize(max);  // the limit was lowered: the youngest go
    }
}

void ParticleSystem::Age(float deltaTime) {
    const glm::vec3 fall = main.gravity * (0.5f * deltaTime * deltaTime);
    const glm::vec3 dv = main.gravity * deltaTime;
    for (Particle& p : _particles) {
        p.remainingLifetime -= deltaTime;
        // Exact for a constant acceleration, whatever the step.
        p.position += p.velocity * deltaTime + fall;
        p.velocity += dv;
    }
    std::erase_if(_particles, [](const Particle& p) { return !(p.remainingLifetime > 0.0f); });
}

void ParticleSystem::EmitOverTime(float deltaTime) {
    // A single cycle emits up to its duration and no further.
    const double duration = main.duration;
    double window = deltaTime;
    if (!main.loop) {
        window = std::clamp(duration - _time, 0.0, window);
    }
    const double rate = emission.rateOverTime;
    if (rate > 0.0 && window > 0.0) {
        const double due = _emitCarry + rate * window;
        const auto count = static_cast<long long>(std::floor(due + EmitSlack));
        const auto room = static_cast<long long>(std::max(main.maxParticles, 0)) -
                          static_cast<long long>(_particles.size());
        const long long born = std::clamp(count, 0LL, std::max(room, 0LL));
        if (born > 0) {
            Emitter emitter;
            emitter.localToWorld = transform().localToWorldMatrix();
            emitter.direction = transform().up();
            for (long long i = 1; i <= born; ++i) {
                // The i-th particle owed falls due this far into the step; it has lived the rest of it.
                const double bornAt = (static_cast<double>(i) - _emitCarry) / rate;
                EmitOne(emitter, static_cast<float>(std::max(0.0, deltaTime - bornAt)));
            }
        }
        // Particles skipped at the limit are lost, not owed.
        _emitCarry = std::max(0.0, due - static_cast<double>(count));
    }

    _time += deltaTime;
    if (!main.loop) {
        if (_time >= duration) {
            _time = std::max(duration, 0.0);
            _emitting = false;
        }
    } else if (duration > 0.0) {
        _time = std::fmod(_time, duration);
    } else {
        _time = 0.0;
    }
}

void ParticleSystem::EmitOne(const Emitter& emitter, float age) {
    // Always the same draws in the same order (see the class comment).
    const float lifetime = main.startLifetime.Draw();
    const float speed = main.startSpeed.Draw();
    const float size = main.startSize.Draw();
    const float rotation = main.startRotation.Draw();
    const glm::vec3 local(Random::Range(-0.5f, 0.5f) * shape.boxSize.x,
                          Random::Range(-0.5f, 0.5f) * shape.boxSize.y,
                          Random::Range(-0.5f, 0.5f) * shape.boxSize.z);
    if (!(lifetime > age)) {
        return;  // its whole life fell within this step
    }
    const glm::vec3 start = glm::vec3(emitter.localToWorld * glm::vec4(local, 1.0f));
    const glm::vec3 velocity = emitter.direction * speed;
    Particle p;
    p.position = start + velocity * age + main.gravity * (0.5f * age * age);
    p.velocity = velocity + main.gravity * age;
    p.size = size;
    p.rotation = rotation;
    p.color = main.startColor;
    p.startLifetime = lifetime;
    p.remainingLifetime = lifetime - age;
    _particles.push_back(p);
}

void ParticleSystem::SimulateAll(float deltaTime) {
    if (g_walk.active) {
        return;  // a callback inside the walk asked again; the walk in progress covers it
    }
    g_walk = {true, 0, static_cast<std::ptrdiff_t>(g_systems.size())};
    struct EndWalk {
        ~EndWalk() { g_walk = {}; }
    } endWalk;
    for (; g_walk.index < g_walk.end; ++g_walk.index) {
        ParticleSystem* system = g_systems[static_cast<size_t>(g_walk.index)];
        if (system->isPlaying()) {
            system->Simulate(deltaTime);
        }
    }
}

// ---- Particles

int ParticleSystem::GetParticles(std::span<Particle> out) const {
    const size_t n = std::min(out.size(), _particles.size());
    std::copy_n(_particles.begin(), n, out.begin());
    return static_cast<int>(n);
}

void ParticleSystem::SetParticles(std::span<const Particle> particles) {
    const size_t n = std::min(particles.size(), static_cast<size_t>(std::max(main.maxParticles, 0)));
    _particles.assign(particles.begin(), particles.begin() + static_cast<std::ptrdiff_t>(n));
}

float ParticleSystem::CurrentSize(const Particle& particle) const {
    return particle.size * sizeOverLifetime.size.Evaluate(particle.NormalizedAge());
}

Color ParticleSystem::CurrentColor(const Particle& particle) const {
    Color c = particle.color;
    c.a = std::clamp(c.a * colorOverLifetime.alpha.Evaluate(particle.NormalizedAge()), 0.0f, 1.0f);
    return c;
}

// ---- Drawing

void ParticleSystem::DrawAll(RenderContext& context) {
    const CameraData& camera = context.cameraData();
    // The rows of the view's rotation are the camera's axes in the world.
    const glm::vec3 right(camera.view[0][0], camera.view[1][0], camera.view[2][0]);
    const glm::vec3 up(camera.view[0][1], camera.view[1][1], camera.view[2][1]);
    const glm::vec3 forward(camera.view[0][2], camera.view[1][2], camera.view[2][2]);
    SpriteBatch& batch = context.spriteBatch();
    bool begun = false;
    for (ParticleSystem* system : g_systems) {
        if (system->_particles.empty() || !context.camera().SeesLayer(system->gameObject().layer())) {
            continue;
        }
        if (!begun) {
            batch.BeginWorld(camera);
            begun = true;
        }
        system->Draw(batch, right, up, forward);
    }
    if (begun) {
        batch.End();
    }
}

void ParticleSystem::Draw(SpriteBatch& batch, const glm::vec3& right, const glm::vec3& up,
                          const glm::vec3& forward) const {
    static constexpr Rect Quad(-0.5f, -0.5f, 1.0f, 1.0f);
    static constexpr Rect FullUv(0.0f, 0.0f, 1.0f, 1.0f);
    for (const Particle& p : _particles) {
        const float size = CurrentSize(p);
        const Color color = CurrentColor(p);
        if (!(size > 0.0f) || !(color.a > 0.0f)) {
            continue;
        }
        const float angle = glm::radians(p.rotation);
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        // The quad's x and y turned by the particle's rotation within the camera's picture plane.
        const glm::vec3 x = (c * right + s * up) * size;
        const glm::vec3 y = (c * up - s * right) * size;
        const glm::mat4 quadToWorld(glm::vec4(x, 0.0f), glm::vec4(y, 0.0f), glm::vec4(forward, 0.0f),
                                    glm::vec4(p.position, 1.0f));
        batch.Draw(renderer.texture, quadToWorld, Quad, FullUv, color);
    }
}

}  // namespace Engine
