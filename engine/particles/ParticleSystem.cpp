#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>
#include <glm/trigonometric.hpp>

#include "engine/math/Rect.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Intersections.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/RendererFeature.h"
#include "engine/render/SpriteBatch.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace Engine {

namespace {

constexpr glm::vec3 Up(0.0f, 1.0f, 0.0f);
constexpr float TwoPi = 6.28318530717958647692f;

std::vector<ParticleSystem*> g_systems;  // enabled systems, in enabling order
// The systems that exist. The lists of enabled and finished systems have room for all of them, made when
// a system is built (with its object, at set-up or a pool's growth), so enabling one in play allocates
// nothing.
size_t g_alive = 0;
std::vector<ParticleSystem*> g_finished;  // SimulateAll's systems due a stop action

// SimulateAll's place in g_systems, kept right when a system is disabled by a callback meanwhile.
struct Walk {
    bool active = false;
    std::ptrdiff_t index = 0;
    std::ptrdiff_t end = 0;
};
Walk g_walk;
bool g_inFrame = false;  // inside SimulateAll, stepping or delivering

// Particles due within a step are counted with this slack, so that a rate times a step that should make
// a whole number (10 per second over 60 steps of 1/60 s) does not lose one to rounding.
constexpr double EmitSlack = 1e-9;
// Burst repeats closer than this would flood a step.
constexpr double MinRepeatInterval = 1e-3;

// One birth of a step: a rate particle (burst < 0) or a burst firing, `at` seconds into the step.
struct Birth {
    double at;
    int burst;
};
std::vector<Birth> g_births;
// Where each particle was before the step (lockstep with the stepping system's particles), for sweeps.
std::vector<glm::vec3> g_previous;

// A collider as particles see it during one frame: its shape in the world, read once.
struct Target {
    enum class Kind { Sphere, Capsule, Plane, Box, Other };
    Collider* collider = nullptr;
    int layer = 0;
    Kind kind = Kind::Other;
    glm::vec3 p{0.0f};  // sphere centre, capsule segment start, plane point, box centre (local)
    glm::vec3 q{0.0f};  // capsule segment end, plane normal, box size (local)
    float radius = 0.0f;
    glm::mat4 toWorld{1.0f};    // box
    glm::mat4 fromWorld{1.0f};  // box
};

// The frame's targets per scene, gathered at the first colliding system of that scene into one list kept
// from frame to frame (only `used` is reset). A collider is in one scene, so the list never holds more
// than the live colliders: it keeps room for every collider built (see ReserveCollisionTargets).
struct SceneTargets {
    const Scene* scene = nullptr;
    size_t begin = 0;
    size_t count = 0;
};
constexpr size_t ScenesColliding = 4;  // room for this many scenes' entries from the start
std::vector<SceneTargets> g_targets;
size_t g_targetsUsed = 0;
std::vector<Target> g_targetList;

struct Message {
    ParticleSystem* system;
    const Collider* collider;
    GameObject* other;
};
std::vector<Message> g_messages;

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

bool IsEnabled(const ParticleSystem* system) {
    return std::find(g_systems.begin(), g_systems.end(), system) != g_systems.end();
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

bool InMask(int layer, int mask) {
    return ((static_cast<uint32_t>(mask) >> layer) & 1u) != 0;
}

// ---- Shapes

// A birth place in the shape's local space and the unit direction it leaves in; always three draws.
void ShapePoint(const ParticleShapeModule& shape, glm::vec3& local, glm::vec3& direction) {
    const float u = Random::Value();
    const float v = Random::Value();
    const float w = Random::Value();
    const float radius = shape.radius;
    switch (shape.shapeType) {
        case ParticleSystemShapeType::Box:
            local = (glm::vec3(u, v, w) - 0.5f) * shape.boxSize;
            direction = Up;
            return;
        case ParticleSystemShapeType::Point:
            local = glm::vec3(0.0f);
            direction = Up;
            return;
        case ParticleSystemShapeType::Sphere:
        case ParticleSystemShapeType::Hemisphere: {
            // A uniform height gives a uniform spread over the sphere (Archimedes); the cube root fills
            // the ball evenly.
            const float y = shape.shapeType == ParticleSystemShapeType::Sphere ? 2.0f * u - 1.0f : u;
            const float ring = std::sqrt(std::max(0.0f, 1.0f - y * y));
            const float phi = TwoPi * v;
            direction = glm::vec3(ring * std::cos(phi), y, ring * std::sin(phi));
            local = direction * (radius * std::cbrt(w));
            return;
        }
        case ParticleSystemShapeType::Circle: {
            const float phi = TwoPi * u;
            direction = glm::vec3(std::cos(phi), 0.0f, std::sin(phi));
            local = direction * (radius * std::sqrt(v));  // the square root fills the disc evenly
            return;
        }
        case ParticleSystemShapeType::Cone: {
            const float phi = TwoPi * u;
            const float f = std::sqrt(v);
            const glm::vec3 rim(std::cos(phi), 0.0f, std::sin(phi));
            const float tilt = glm::radians(std::clamp(shape.angle, 0.0f, 90.0f)) * f;
            local = rim * (radius * f);
            direction = rim * std::sin(tilt) + Up * std::cos(tilt);
            return;
        }
    }
    local = glm::vec3(0.0f);
    direction = Up;
}

// ---- Collisions

glm::vec3 Direction(const glm::vec3& v, const glm::vec3& fallback) {
    const float length = glm::length(v);
    return length > 1e-6f ? v / length : fallback;
}

glm::vec3 ClosestOnSegment(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 ab = b - a;
    const float lengthSquared = glm::dot(ab, ab);
    if (!(lengthSquared > 0.0f)) {
        return a;
    }
    return a + ab * glm::clamp(glm::dot(p - a, ab) / lengthSquared, 0.0f, 1.0f);
}

Target MakeTarget(Collider& collider) {
    Target t;
    t.collider = &collider;
    t.layer = collider.gameObject().layer();
    if (auto* sphere = dynamic_cast<SphereCollider*>(&collider)) {
        t.kind = Target::Kind::Sphere;
        t.p = sphere->worldCenter();
        t.q = t.p;
        t.radius = sphere->worldRadius();
    } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(&collider)) {
        t.kind = Target::Kind::Capsule;
        capsule->WorldSegment(t.p, t.q);
        t.radius = capsule->worldRadius();
    } else if (dynamic_cast<PlaneCollider*>(&collider) != nullptr) {
        t.kind = Target::Kind::Plane;
        t.p = collider.transform().position();
        t.q = collider.transform().up();
    } else if (auto* box = dynamic_cast<BoxCollider*>(&collider)) {
        t.kind = Target::Kind::Box;
        t.p = box->center();
        t.q = box->size();
        t.toWorld = box->transform().localToWorldMatrix();
        t.fromWorld = glm::inverse(t.toWorld);
    }
    return t;
}

// Live, solid colliders of the scene (triggers only detect) that are not on their way out, read once a frame
// and only when some system collides.
std::span<const Target> TargetsOf(const Scene& scene) {
    for (size_t i = 0; i < g_targetsUsed; ++i) {
        if (g_targets[i].scene == &scene) {
            return std::span<const Target>(g_targetList).subspan(g_targets[i].begin, g_targets[i].count);
        }
    }
    if (g_targetsUsed == 0) {
        g_targetList.clear();
    }
    if (g_targetsUsed == g_targets.size()) {
        g_targets.emplace_back();
    }
    SceneTargets& entry = g_targets[g_targetsUsed++];
    entry.scene = &scene;
    entry.begin = g_targetList.size();
    for (Collider* collider : Physics::LiveColliders()) {
        const GameObject& object = collider->gameObject();
        if (!collider->isTrigger() && &object.scene() == &scene && !object.IsDestroyed()) {
            g_targetList.push_back(MakeTarget(*collider));
        }
    }
    entry.count = g_targetList.size() - entry.begin;
    return std::span<const Target>(g_targetList).subspan(entry.begin, entry.count);
}

void ForgetTargets() {
    g_targetsUsed = 0;
}

// A particle of radius `r` swept from `a` to `b` against everything within `reach` of the segment p..q
// (a sphere when they meet): the first touch, at `t` along the sweep, with the surface normal `n`.
bool SweepRound(const glm::vec3& a, const glm::vec3& b, const glm::vec3& p, const glm::vec3& q, float reach,
                float& t, glm::vec3& n) {
    const glm::vec3 axis = ClosestOnSegment(a, p, q);
    if (glm::distance(a, axis) <= reach) {
        t = 0.0f;
        n = Direction(a - axis, Up);
        return true;
    }
    const float length = glm::distance(a, b);
    if (!(length > 0.0f)) {
        return false;
    }
    Ray ray;
    ray.origin = a;
    ray.direction = (b - a) / length;
    float distance = 0.0f;
    const bool hit = p == q ? Intersect::RaySphere(ray, p, reach, distance, n)
                            : Intersect::RayCapsule(ray, p, q, reach, distance, n);
    if (!hit || distance > length) {
        return false;
    }
    t = distance / length;
    return true;
}

// The box's nearest point to `point`, in the world; `inside` when the point is within it.
glm::vec3 ClosestOnBox(const Target& box, const glm::vec3& point, bool& inside, glm::vec3& local) {
    local = glm::vec3(box.fromWorld * glm::vec4(point, 1.0f));
    const glm::vec3 clamped = glm::clamp(local, box.p - box.q * 0.5f, box.p + box.q * 0.5f);
    inside = clamped == local;
    return glm::vec3(box.toWorld * glm::vec4(clamped, 1.0f));
}

// Out through the nearest face, for a point inside the box.
glm::vec3 BoxExitNormal(const Target& box, const glm::vec3& local) {
    int best = 0;
    float bestGap = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const float axisLength = glm::length(glm::vec3(box.toWorld[k]));
        const float gap = (box.q[k] * 0.5f - std::abs(local[k] - box.p[k])) * axisLength;
        if (k == 0 || gap < bestGap) {
            best = k;
            bestGap = gap;
        }
    }
    glm::vec3 face(0.0f);
    face[best] = local[best] < box.p[best] ? -1.0f : 1.0f;
    return Direction(glm::transpose(glm::mat3(box.fromWorld)) * face, Up);
}

bool SweepBox(const Target& box, const glm::vec3& a, const glm::vec3& b, float r, float& t, glm::vec3& n) {
    bool inside = false;
    glm::vec3 local;
    glm::vec3 nearest = ClosestOnBox(box, a, inside, local);
    if (inside || glm::distance(a, nearest) <= r) {
        t = 0.0f;
        n = inside ? BoxExitNormal(box, local) : Direction(a - nearest, Up);
        return true;
    }
    const float length = glm::distance(a, b);
    if (length > 0.0f) {
        RaycastHit hit;
        if (box.collider->Raycast(Ray(a, b - a), length, hit)) {
            // Close enough: the sphere touches a little before its centre would enter.
            t = std::max(0.0f, hit.distance - r) / length;
            n = hit.normal;
            return true;
        }
    }
    nearest = ClosestOnBox(box, b, inside, local);
    if (glm::distance(b, nearest) <= r) {
        t = 1.0f;
        n = Direction(b - nearest, Up);
        return true;
    }
    return false;
}

bool Sweep(const Target& target, const glm::vec3& a, const glm::vec3& b, float r, float& t, glm::vec3& n) {
    switch (target.kind) {
        case Target::Kind::Sphere:
        case Target::Kind::Capsule:
            return SweepRound(a, b, target.p, target.q, target.radius + r, t, n);
        case Target::Kind::Plane: {
            // One-sided like the collider: a particle below the ground passes.
            const float da = glm::dot(a - target.p, target.q);
            const float db = glm::dot(b - target.p, target.q);
            n = target.q;
            if (da < -r) {
                return false;
            }
            if (da <= r) {
                t = 0.0f;
                return true;
            }
            if (db > r) {
                return false;
            }
            t = (da - r) / (da - db);
            return true;
        }
        case Target::Kind::Box:
            return SweepBox(target, a, b, r, t, n);
        case Target::Kind::Other:
            break;
    }
    // A collider of another kind: its own ray test along the particle's path.
    const float length = glm::distance(a, b);
    RaycastHit hit;
    if (!target.collider->Raycast(length > 0.0f ? Ray(a, b - a) : Ray(a, Up), length, hit)) {
        return false;
    }
    t = length > 0.0f ? hit.distance / length : 0.0f;
    n = hit.normal;
    return true;
}

void QueueMessage(ParticleSystem& system, const Collider& collider) {
    for (const Message& m : g_messages) {
        if (m.system == &system && m.collider == &collider) {
            return;
        }
    }
    g_messages.push_back({&system, &collider, &collider.gameObject()});
}

// Handlers may disable or destroy anything, and may step systems themselves (queueing more).
void DeliverMessages() {
    std::vector<Message> batch;
    // The queue's storage goes back to it afterwards, so the next frame's messages need no allocation.
    struct GiveBack {
        std::vector<Message>& batch;
        ~GiveBack() {
            if (g_messages.empty() && batch.capacity() > g_messages.capacity()) {
                batch.clear();
                g_messages.swap(batch);
            }
        }
    } giveBack{batch};
    while (!g_messages.empty()) {
        batch.swap(g_messages);
        for (const Message& m : batch) {
            if (!IsEnabled(m.system) || m.system->gameObject().IsDestroyed()) {
                continue;  // disabled or destroyed by an earlier handler
            }
            const auto& components = m.system->gameObject().components();
            for (size_t i = 0; i < components.size(); ++i) {
                Component* component = components[i].get();
                if (component->isActiveAndEnabled()) {
                    component->OnParticleCollision(*m.other);
                }
            }
        }
        batch.clear();
    }
}

}  // namespace

ParticleSystem::ParticleSystem() {
    ++g_alive;
    if (g_systems.capacity() < g_alive) {
        const size_t room = std::max<size_t>(16, 2 * g_systems.capacity());
        g_systems.reserve(room);
        g_finished.reserve(room);
        g_messages.reserve(room);  // a system's hits of a frame mostly fall on one collider
    }
    ReserveCollisionTargets();
}

ParticleSystem::~ParticleSystem() {
    --g_alive;
    Unregister(this);
    std::erase_if(g_messages, [this](const Message& m) { return m.system == this; });
}

void ParticleSystem::OnEnable() {
    g_systems.push_back(this);
    Reserve();
}

void ParticleSystem::ReserveCollisionTargets() {
    g_targets.reserve(ScenesColliding);
    g_targetList.reserve(Physics::ColliderRoom());
}

void ParticleSystem::Reserve() {
    ReserveCollisionTargets();
    const auto max = static_cast<size_t>(std::max(main.maxParticles, 0));
    _particles.reserve(max);
    if (g_previous.capacity() < max) {
        g_previous.reserve(max);
    }
    // A step's births: at most the room left by rate, and a firing or a few per burst.
    const size_t births = max + 4 * emission.bursts.size();
    if (g_births.capacity() < births) {
        g_births.reserve(births);
    }
}

void ParticleSystem::OnDisable() {
    Unregister(this);
    StopThis(ParticleSystemStopBehavior::StopEmittingAndClear);
    _finishPending = false;  // a disabled system has not finished; it was put away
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
    _finishPending = true;
    if (_emitting) {
        return;
    }
    Reserve();  // the limit may have been raised since the system was enabled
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

void ParticleSystem::ApplyStopAction() {
    switch (main.stopAction) {
        case ParticleSystemStopAction::None:
            break;
        case ParticleSystemStopAction::Disable:
            gameObject().SetActive(false);
            break;
        case ParticleSystemStopAction::Destroy:
            GameObject::Destroy(gameObject());
            break;
        case ParticleSystemStopAction::Callback:
            stopped.Invoke(*this);
            break;
    }
}

// ---- Simulation

glm::mat4 ParticleSystem::SpaceToWorld() const {
    if (main.simulationSpace == ParticleSystemSimulationSpace::World) {
        return glm::mat4(1.0f);
    }
    return glm::translate(glm::mat4(1.0f), transform().position()) * glm::mat4_cast(transform().rotation());
}

ParticleSystem::Emitter ParticleSystem::CurrentEmitter() const {
    Emitter emitter;
    if (main.simulationSpace == ParticleSystemSimulationSpace::World) {
        emitter.shapeToSpace = transform().localToWorldMatrix();
        emitter.rotation = transform().rotation();
        emitter.gravity = main.gravity;
    } else {
        emitter.shapeToSpace = glm::inverse(SpaceToWorld()) * transform().localToWorldMatrix();
        emitter.gravity = glm::inverse(transform().rotation()) * main.gravity;
    }
    return emitter;
}

glm::vec3 ParticleSystem::WorldPosition(const Particle& particle) const {
    if (main.simulationSpace == ParticleSystemSimulationSpace::World) {
        return particle.position;
    }
    return transform().position() + transform().rotation() * particle.position;
}

void ParticleSystem::Simulate(float deltaTime) {
    if (!(deltaTime > 0.0f)) {
        return;
    }
    const Emitter emitter = CurrentEmitter();
    // The particles already there move first, so the ones born in this step are not moved twice.
    Age(deltaTime, emitter.gravity);
    if (_emitting) {
        Emit(deltaTime, emitter);
    }
    const auto max = static_cast<size_t>(std::max(main.maxParticles, 0));
    if (_particles.size() > max) {
        _particles.resize(max);  // the limit was lowered: the youngest go
        g_previous.resize(max);
    }
    Collide();
    if (!g_inFrame) {
        // Stepped on its own: it delivers its own messages.
        ForgetTargets();
        DeliverMessages();
    }
}

void ParticleSystem::Age(float deltaTime, const glm::vec3& gravity) {
    const glm::vec3 fall = gravity * (0.5f * deltaTime * deltaTime);
    const glm::vec3 dv = gravity * deltaTime;
    g_previous.resize(_particles.size());
    size_t kept = 0;
    for (size_t i = 0; i < _particles.size(); ++i) {
        Particle p = _particles[i];
        const glm::vec3 before = p.position;
        p.remainingLifetime -= deltaTime;
        if (!(p.remainingLifetime > 0.0f)) {
            continue;
        }
        // Exact for a constant acceleration, whatever the step.
        p.position += p.velocity * deltaTime + fall;
        p.velocity += dv;
        _particles[kept] = p;
        g_previous[kept] = before;
        ++kept;
    }
    _particles.resize(kept);
    g_previous.resize(kept);
}

void ParticleSystem::Emit(float deltaTime, const Emitter& emitter) {
    const double step = deltaTime;
    const double duration = main.duration;
    const auto max = static_cast<long long>(std::max(main.maxParticles, 0));
    g_births.clear();

    // A single cycle emits up to its duration and no further.
    double window = step;
    if (!main.loop) {
        window = std::clamp(duration - _time, 0.0, window);
    }
    const double rate = emission.rateOverTime;
    if (rate > 0.0 && window > 0.0) {
        const double due = _emitCarry + rate * window;
        const auto count = static_cast<long long>(std::floor(due + EmitSlack));
        const long long room = max - static_cast<long long>(_particles.size());
        const long long listed = std::clamp(count, 0LL, std::max(room, 0LL));
        for (long long i = 1; i <= listed; ++i) {
            // The i-th particle owed falls due this far into the step.
            g_births.push_back({(static_cast<double>(i) - _emitCarry) / rate, -1});
        }
        // Particles skipped at the limit are lost, not owed.
        _emitCarry = std::max(0.0, due - static_cast<double>(count));
    }

    if (!emission.bursts.empty()) {
        // Burst firings due in the cycle times [from, to) (or [from, to] at the end of a single cycle), the
        // piece beginning `offset` seconds into the step.
        auto collect = [this](double from, double to, double offset, bool closed) {
            const double lo = from - EmitSlack;
            const double hi = closed ? to + EmitSlack : to - EmitSlack;
            for (size_t j = 0; j < emission.bursts.size(); ++j) {
                const ParticleBurst& burst = emission.bursts[j];
                const double first = std::max(0.0, static_cast<double>(burst.time));
                const double interval = std::max(MinRepeatInterval, static_cast<double>(burst.repeatInterval));
                const auto k0 = static_cast<long long>(std::max(0.0, std::floor((lo - first) / interval)));
                for (long long k = k0; burst.cycles <= 0 || k < burst.cycles; ++k) {
                    const double at = first + static_cast<double>(k) * interval;
                    if (closed ? at > hi : at >= hi) {
                        break;
                    }
                    if (at >= lo) {
                        g_births.push_back({offset + std::max(0.0, at - from), static_cast<int>(j)});
                    }
                }
            }
        };
        if (!main.loop) {
            const bool last = _time + step >= duration;
            collect(_time, last ? _time + window : _time + step, 0.0, last);
        } else if (duration > 0.0) {
            // A step may run over the end of a cycle into the next (or through several).
            double from = std::fmod(_time, duration);
            double offset = 0.0;
            for (;;) {
                const double rest = duration - from;
                if (step - offset <= rest) {
                    collect(from, from + (step - offset), offset, false);
                    break;
                }
                collect(from, duration, offset, false);
                offset += rest;
                from = 0.0;
            }
        }
        // In time order, keeping the order of equal times; an insertion sort, since the list is mostly in
        // order already and std::stable_sort takes a buffer from the heap.
        for (size_t i = 1; i < g_births.size(); ++i) {
            const Birth birth = g_births[i];
            size_t k = i;
            for (; k > 0 && birth.at < g_births[k - 1].at; --k) {
                g_births[k] = g_births[k - 1];
            }
            g_births[k] = birth;
        }
    }

    for (const Birth& birth : g_births) {
        const auto age = static_cast<float>(std::max(0.0, step - birth.at));
        long long count = 1;
        if (birth.burst >= 0) {
            const float drawn = emission.bursts[static_cast<size_t>(birth.burst)].count.Draw();
            count = static_cast<long long>(std::max(0.0f, std::floor(drawn + 0.5f)));
        }
        for (long long n = 0; n < count && static_cast<long long>(_particles.size()) < max; ++n) {
            EmitOne(emitter, age);
        }
    }

    _time += step;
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
    const Color color = main.startColor.Draw();
    glm::vec3 local;
    glm::vec3 direction;
    ShapePoint(shape, local, direction);
    if (!(lifetime > age)) {
        return;  // its whole life fell within this step
    }
    const glm::vec3 start = glm::vec3(emitter.shapeToSpace * glm::vec4(local, 1.0f));
    const glm::vec3 velocity = emitter.rotation * direction * speed;
    Particle p;
    p.position = start + velocity * age + emitter.gravity * (0.5f * age * age);
    p.velocity = velocity + emitter.gravity * age;
    p.size = size;
    p.rotation = rotation;
    p.color = color;
    p.startLifetime = lifetime;
    p.remainingLifetime = lifetime - age;
    _particles.push_back(p);
    g_previous.push_back(start);
}

void ParticleSystem::Collide() {
    if (!collision.enabled || _particles.empty()) {
        return;
    }
    const std::span<const Target> targets = TargetsOf(gameObject().scene());
    bool any = false;
    for (const Target& target : targets) {
        any = any || InMask(target.layer, collision.collidesWith);
    }
    if (!any) {
        return;
    }
    const bool local = main.simulationSpace == ParticleSystemSimulationSpace::Local;
    const glm::mat4 toWorld = SpaceToWorld();
    const glm::mat4 fromWorld = glm::inverse(toWorld);
    const glm::quat turn = local ? transform().rotation() : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    const float bounce = std::max(0.0f, collision.bounce);
    bool anyDied = false;
    for (size_t i = 0; i < _particles.size(); ++i) {
        Particle& p = _particles[i];
        const glm::vec3 a = glm::vec3(toWorld * glm::vec4(g_previous[i], 1.0f));
        glm::vec3 b = glm::vec3(toWorld * glm::vec4(p.position, 1.0f));
        const float r = std::max(0.0f, CurrentSize(p) * collision.radiusScale * 0.5f);
        for (const Target& target : targets) {
            if (!InMask(target.layer, collision.collidesWith)) {
                continue;
            }
            float t = 0.0f;
            glm::vec3 n(0.0f);
            if (!Sweep(target, a, b, r, t, n)) {
                continue;
            }
            if (collision.sendCollisionMessages) {
                QueueMessage(*this, *target.collider);
            }
            p.remainingLifetime -= collision.lifetimeLoss * p.startLifetime;
            if (!(p.remainingLifetime > 0.0f)) {
                anyDied = true;
                break;
            }
            // Stopped where it touched; the speed into the surface goes, `bounce` of it comes back out.
            b = a + (b - a) * t;
            glm::vec3 velocity = turn * p.velocity;
            const float into = glm::dot(velocity, n);
            if (into < 0.0f) {
                velocity -= (1.0f + bounce) * into * n;
            }
            p.position = glm::vec3(fromWorld * glm::vec4(b, 1.0f));
            p.velocity = glm::inverse(turn) * velocity;
        }
    }
    if (anyDied) {
        std::erase_if(_particles, [](const Particle& p) { return !(p.remainingLifetime > 0.0f); });
    }
}

void ParticleSystem::SimulateAll(float deltaTime) {
    if (g_inFrame) {
        return;  // a callback inside the frame's step asked again; the step in progress covers it
    }
    g_inFrame = true;
    struct EndFrame {
        ~EndFrame() {
            g_walk = {};
            g_inFrame = false;
            ForgetTargets();
        }
    } endFrame;

    g_walk = {true, 0, static_cast<std::ptrdiff_t>(g_systems.size())};
    for (; g_walk.index < g_walk.end; ++g_walk.index) {
        ParticleSystem* system = g_systems[static_cast<size_t>(g_walk.index)];
        if (system->isPlaying()) {
            system->Simulate(deltaTime);
        }
    }
    g_walk = {};
    ForgetTargets();

    DeliverMessages();

    // Stop actions last, each on a system still enabled and still finished when its turn comes.
    // A stop action cannot come back here (SimulateAll refuses to nest).
    std::vector<ParticleSystem*>& finished = g_finished;
    finished.clear();
    for (ParticleSystem* system : g_systems) {
        if (system->_finishPending && !system->isPlaying()) {
            finished.push_back(system);
        }
    }
    for (ParticleSystem* system : finished) {
        if (IsEnabled(system) && system->_finishPending && !system->isPlaying()) {
            system->_finishPending = false;
            system->ApplyStopAction();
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
    if (n > 0) {
        _finishPending = true;
    }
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

void ParticleSystem::QuadAxes(ParticleSystemRenderMode mode, float rotation, float size,
                              const glm::vec3& cameraRight, const glm::vec3& cameraUp, glm::vec3& x,
                              glm::vec3& y) {
    const float c = std::cos(rotation);
    const float s = std::sin(rotation);
    if (mode == ParticleSystemRenderMode::HorizontalBillboard) {
        // What a yaw of `rotation` makes of an object's right and forward.
        x = glm::vec3(c, 0.0f, -s) * size;
        y = glm::vec3(s, 0.0f, c) * size;
        return;
    }
    // The quad's x and y turned by the rotation within the camera's picture plane.
    x = (c * cameraRight + s * cameraUp) * size;
    y = (c * cameraUp - s * cameraRight) * size;
}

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
    const ParticleSystemRenderMode mode = renderer.renderMode;
    const glm::vec3 normal = mode == ParticleSystemRenderMode::HorizontalBillboard ? Up : forward;
    const bool local = main.simulationSpace == ParticleSystemSimulationSpace::Local;
    const glm::mat4 toWorld = SpaceToWorld();
    for (const Particle& p : _particles) {
        const float size = CurrentSize(p);
        const Color color = CurrentColor(p);
        if (!(size > 0.0f) || !(color.a > 0.0f)) {
            continue;
        }
        glm::vec3 x;
        glm::vec3 y;
        QuadAxes(mode, p.rotation, size, right, up, x, y);
        const glm::vec3 position = local ? glm::vec3(toWorld * glm::vec4(p.position, 1.0f)) : p.position;
        const glm::mat4 quadToWorld(glm::vec4(x, 0.0f), glm::vec4(y, 0.0f), glm::vec4(normal, 0.0f),
                                    glm::vec4(position, 1.0f));
        batch.Draw(renderer.texture, quadToWorld, Quad, FullUv, color);
    }
}

}  // namespace Engine
