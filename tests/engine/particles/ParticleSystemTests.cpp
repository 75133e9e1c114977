#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "support/TestWorld.h"

using namespace Engine;

namespace {

constexpr int StepsPerSecond = 60;

// The test world's Particles phase runs SimulateAll, as the game's frame does. Systems made here start with
// particles that stand still and live long, so a test sets only what it looks at.
class ParticleSystemTest : public ::testing::Test {
protected:
    TestWorld world;

    ParticleSystemTest() {
        Random::InitState(1234);
    }

    ParticleSystem& AddSystem(const std::string& name, Transform* parent = nullptr) {
        GameObject& go = world.scene.CreateGameObject(name, parent);
        auto& ps = go.AddComponent<ParticleSystem>();
        ps.main.startLifetime = 100.0f;
        ps.main.startSpeed = 0.0f;
        ps.shape.boxSize = glm::vec3(0.0f);
        return ps;
    }

    static std::vector<Particle> ParticlesOf(const ParticleSystem& ps) {
        std::vector<Particle> out(static_cast<size_t>(ps.particleCount()));
        EXPECT_EQ(ps.GetParticles(out), ps.particleCount());
        return out;
    }

    static float Age(const Particle& p) { return p.startLifetime - p.remainingLifetime; }
};

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance,
                const std::string& what) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << ", axis " << i;
    }
}

// ---- Emission and lifetime

TEST_F(ParticleSystemTest, EmitsAtTheRateStepByStepAndSpreadsBirthsThroughEachStep) {
    for (int rate : {1, 7, 10, 45, 60, 150}) {
        SCOPED_TRACE("rate " + std::to_string(rate));
        ParticleSystem& ps = AddSystem("rate" + std::to_string(rate));
        ps.main.maxParticles = 100000;
        ps.main.startLifetime = 3.0f;  // short enough that float ages stay exact to 1e-4
        ps.emission.rateOverTime = static_cast<float>(rate);
        ps.Play();
        for (int k = 1; k <= 2 * StepsPerSecond; ++k) {
            world.Step();
            // Particle i is due at i / rate seconds: all of them up to now, none lost to rounding.
            ASSERT_EQ(ps.particleCount(), k * rate / StepsPerSecond) << "after step " << k;
        }
        // Each has lived since its own due time, not since the start of the step it fell in.
        const std::vector<Particle> particles = ParticlesOf(ps);
        for (size_t i = 0; i < particles.size(); ++i) {
            const double bornAt = static_cast<double>(i + 1) / rate;
            EXPECT_NEAR(Age(particles[i]), 2.0 - bornAt, 1e-4) << "particle " << i;
        }
        ps.Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    }
}

TEST_F(ParticleSystemTest, ParticlesGoWhenTheirLifetimeEnds) {
    // Born at i / 10 s, each lives 0.4525 s: alive at step k while i/10 <= k/60 < i/10 + 0.4525.
    ParticleSystem& ps = AddSystem("lifetime");
    ps.emission.rateOverTime = 10.0f;
    ps.main.startLifetime = 0.4525f;
    ps.Play();
    for (int k = 1; k <= 3 * StepsPerSecond; ++k) {
        world.Step();
        int alive = 0;
        for (int i = 1; 6 * i <= k; ++i) {
            alive += k < 6 * i + 27.15 ? 1 : 0;
        }
        ASSERT_EQ(ps.particleCount(), alive) << "after step " << k;
        for (const Particle& p : ParticlesOf(ps)) {
            EXPECT_GT(p.remainingLifetime, 0.0f);
            EXPECT_FLOAT_EQ(p.startLifetime, 0.4525f);
        }
    }
}

TEST_F(ParticleSystemTest, ParticlesLeaveAlongTheEmitterUpAndFallWithGravity) {
    ParticleSystem& ps = AddSystem("moving");
    Transform& t = ps.transform();
    t.SetPosition({1.0f, 2.0f, 3.0f});
    t.SetEulerAngles({0.0f, 0.0f, 90.0f});
    const glm::vec3 up = t.up();
    ASSERT_LT(up.y, 0.5f) << "the emitter must be turned for this test to mean anything";
    ps.main.startLifetime = 2.0f;
    ps.main.startSpeed = 2.0f;
    ps.main.gravity = {0.0f, -3.0f, 0.5f};
    ps.emission.rateOverTime = 10.0f;
    ps.Play();
    world.Step(45);
    ASSERT_EQ(ps.particleCount(), 7);
    // Moving the emitter afterwards leaves them where they are: they live in world space.
    t.SetPosition({50.0f, 0.0f, 0.0f});
    for (const Particle& p : ParticlesOf(ps)) {
        const float age = Age(p);
        const glm::vec3 g = ps.main.gravity;
        ExpectNear(p.position, glm::vec3(1, 2, 3) + up * (2.0f * age) + g * (0.5f * age * age), 1e-4f,
                   "position");
        ExpectNear(p.velocity, up * 2.0f + g * age, 1e-4f, "velocity");
    }
}

TEST_F(ParticleSystemTest, EmissionSkipsParticlesWhileAtTheLimitAndResumesAsTheyGo) {
    ParticleSystem& ps = AddSystem("limited");
    ps.main.maxParticles = 5;
    ps.main.startLifetime = 0.5f;
    ps.emission.rateOverTime = 100.0f;
    ps.Play();
    int peak = 0;
    for (int k = 1; k <= StepsPerSecond; ++k) {
        world.Step();
        peak = std::max(peak, ps.particleCount());
    }
    EXPECT_EQ(peak, 5);
    // The first five went by 0.55 s; new ones took their places.
    EXPECT_EQ(ps.particleCount(), 5);
    ps.main.maxParticles = 2;
    world.Step();
    EXPECT_EQ(ps.particleCount(), 2) << "a lowered limit applies at the next step";
}

// ---- Stop, isPlaying, duration

TEST_F(ParticleSystemTest, StopEmittingLetsParticlesFinishWhileStopAndClearRemovesThem) {
    struct Case {
        ParticleSystemStopBehavior behavior;
        int countAtStop;      // right after Stop
        int countHalfSecond;  // 0.5 s later
        bool playingAtStop;
    };
    // Born at 0.1 .. 1.0 s, each lives 1.05 s; stopped at 1 s.
    const Case cases[] = {
        {ParticleSystemStopBehavior::StopEmitting, 10, 6, true},
        {ParticleSystemStopBehavior::StopEmittingAndClear, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behavior == ParticleSystemStopBehavior::StopEmitting ? "StopEmitting" : "AndClear");
        ParticleSystem& ps = AddSystem("stopped");
        ps.main.startLifetime = 1.05f;
        ps.emission.rateOverTime = 10.0f;
        EXPECT_FALSE(ps.isPlaying());
        EXPECT_FALSE(ps.isEmitting());
        ps.Play();
        EXPECT_TRUE(ps.isPlaying()) << "playing from Play on, before any particle";
        EXPECT_TRUE(ps.isEmitting());
        world.Step(StepsPerSecond);
        ASSERT_EQ(ps.particleCount(), 10);

        ps.Stop(true, c.behavior);
        EXPECT_FALSE(ps.isEmitting());
        EXPECT_EQ(ps.particleCount(), c.countAtStop);
        EXPECT_EQ(ps.isPlaying(), c.playingAtStop);
        world.Step(StepsPerSecond / 2);
        EXPECT_EQ(ps.particleCount(), c.countHalfSecond) << "no new ones, the old ones age";
        EXPECT_EQ(ps.isPlaying(), c.countHalfSecond > 0);
        world.Step(StepsPerSecond * 6 / 10);
        EXPECT_EQ(ps.particleCount(), 0);
        EXPECT_FALSE(ps.isPlaying()) << "over once the last particle went";
        GameObject::Destroy(ps.gameObject());
        world.Step();
    }
}

TEST_F(ParticleSystemTest, ANonLoopingSystemStopsEmittingAfterItsDuration) {
    // 30 a second, due at i / 30 s; a cycle of 0.93 s ends inside the 56th step, after the 27th particle.
    struct Case {
        bool loop;
        int countAfterTwoSeconds;
        bool emittingAfterTwoSeconds;
        float timeAfterTwoSeconds;
    };
    for (const Case& c : {Case{false, 27, false, 0.93f}, Case{true, 60, true, 2.0f - 2 * 0.93f}}) {
        SCOPED_TRACE(c.loop ? "looping" : "one cycle");
        ParticleSystem& ps = AddSystem(c.loop ? "loop" : "once");
        ps.main.duration = 0.93f;
        ps.main.loop = c.loop;
        ps.main.startLifetime = 2.5f;
        ps.emission.rateOverTime = 30.0f;
        ps.Play();
        world.Step(55);
        EXPECT_TRUE(ps.isEmitting());
        EXPECT_EQ(ps.particleCount(), 27);
        world.Step(1);
        EXPECT_EQ(ps.isEmitting(), c.loop);
        EXPECT_EQ(ps.particleCount(), c.loop ? 28 : 27) << "nothing due after the end of the cycle";
        world.Step(2 * StepsPerSecond - 56);
        EXPECT_EQ(ps.particleCount(), c.countAfterTwoSeconds);
        EXPECT_EQ(ps.isEmitting(), c.emittingAfterTwoSeconds);
        EXPECT_NEAR(ps.time(), c.timeAfterTwoSeconds, 1e-4f);
        EXPECT_TRUE(ps.isPlaying());
        if (!c.loop) {
            // The last one, born at 0.9 s, goes at 3.4 s.
            world.Step(83);
            EXPECT_TRUE(ps.isPlaying());
            world.Step(2);
            EXPECT_FALSE(ps.isPlaying());
            // Play starts a fresh cycle.
            ps.Play();
            world.Step(StepsPerSecond / 4);
            EXPECT_EQ(ps.particleCount(), 7);
            EXPECT_NEAR(ps.time(), 0.25f, 1e-4f);
        }
        ps.Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    }
}

// ---- Children and the frame

TEST_F(ParticleSystemTest, PlayAndStopReachTheSystemsBelowUnlessToldNot) {
    ParticleSystem& parent = AddSystem("parent");
    ParticleSystem& child = AddSystem("child", &parent.transform());
    GameObject& between = world.scene.CreateGameObject("plain", &child.transform());
    ParticleSystem& grandchild = AddSystem("grandchild", &between.transform());
    ParticleSystem& asleep = AddSystem("asleep", &parent.transform());
    asleep.gameObject().SetActive(false);
    ParticleSystem& other = AddSystem("other");
    const std::vector<ParticleSystem*> family = {&parent, &child, &grandchild};

    parent.Play();
    for (ParticleSystem* ps : family) {
        EXPECT_TRUE(ps->isEmitting()) << ps->gameObject().name();
    }
    EXPECT_TRUE(asleep.isEmitting()) << "told to play while inactive";
    EXPECT_FALSE(other.isEmitting());
    world.Step(StepsPerSecond);
    for (ParticleSystem* ps : family) {
        EXPECT_EQ(ps->particleCount(), 10) << ps->gameObject().name();
    }
    EXPECT_EQ(asleep.particleCount(), 0) << "an inactive system is not simulated";
    asleep.gameObject().SetActive(true);
    world.Step(StepsPerSecond / 2);
    EXPECT_EQ(asleep.particleCount(), 5) << "it starts once active";

    parent.Stop(false);
    EXPECT_FALSE(parent.isEmitting());
    EXPECT_TRUE(child.isEmitting());
    EXPECT_TRUE(grandchild.isEmitting());

    parent.Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    for (ParticleSystem* ps : {&parent, &child, &grandchild, &asleep}) {
        EXPECT_FALSE(ps->isPlaying()) << ps->gameObject().name();
    }

    parent.Play(false);
    EXPECT_TRUE(parent.isEmitting());
    EXPECT_FALSE(child.isEmitting());
    child.Play();
    world.Step(StepsPerSecond);
    parent.Clear();
    EXPECT_EQ(child.particleCount(), 0) << "Clear reaches the children too";
    EXPECT_TRUE(child.isEmitting()) << "Clear leaves emission on";
}

TEST_F(ParticleSystemTest, OnlyEnabledSystemsAreSimulatedAndDisablingStopsAndClears) {
    ParticleSystem& ps = AddSystem("toggled");
    const auto& enabled = ParticleSystem::enabledSystems();
    EXPECT_EQ(std::count(enabled.begin(), enabled.end(), &ps), 1);
    ps.Play();
    world.Step(StepsPerSecond);
    ASSERT_EQ(ps.particleCount(), 10);

    ps.SetEnabled(false);
    EXPECT_EQ(std::count(enabled.begin(), enabled.end(), &ps), 0);
    EXPECT_FALSE(ps.isPlaying());
    ps.Play();
    world.Step(StepsPerSecond);
    EXPECT_EQ(ps.particleCount(), 0) << "a disabled system is not simulated";

    ps.SetEnabled(true);
    world.Step(StepsPerSecond);
    EXPECT_EQ(ps.particleCount(), 10);
    EXPECT_EQ(std::count(enabled.begin(), enabled.end(), &ps), 1);

    GameObject::Destroy(ps.gameObject());
    world.Step();
    EXPECT_EQ(std::count(enabled.begin(), enabled.end(), &ps), 0) << "a destroyed system leaves the list";
}

// ---- Start values

TEST_F(ParticleSystemTest, TheBoxShapeBoundsBirthPlacesInTheObjectsSpace) {
    ParticleSystem& ps = AddSystem("box");
    Transform& t = ps.transform();
    t.SetPosition({10.0f, 1.0f, -3.0f});
    t.SetEulerAngles({0.0f, 90.0f, 0.0f});
    t.SetLocalScale({2.0f, 1.0f, 1.0f});
    ps.shape.boxSize = {4.0f, 0.0f, 2.0f};  // flat: a rectangle lying in the object's xz plane
    ps.main.maxParticles = 10000;
    ps.emission.rateOverTime = 300.0f * StepsPerSecond;
    ps.Play();
    world.Step();
    ASSERT_EQ(ps.particleCount(), 300);
    glm::vec3 lo(1e9f);
    glm::vec3 hi(-1e9f);
    for (const Particle& p : ParticlesOf(ps)) {
        const glm::vec3 local = t.InverseTransformPoint(p.position);
        EXPECT_LE(std::abs(local.x), 2.0f + 1e-4f);
        EXPECT_NEAR(local.y, 0.0f, 1e-4f);
        EXPECT_LE(std::abs(local.z), 1.0f + 1e-4f);
        EXPECT_NEAR(p.position.y, 1.0f, 1e-4f) << "flat in the world too, for an upright object";
        lo = glm::min(lo, local);
        hi = glm::max(hi, local);
    }
    // Spread over the whole box (scaled with the object), not bunched in its middle.
    EXPECT_LT(lo.x, -1.6f);
    EXPECT_GT(hi.x, 1.6f);
    EXPECT_LT(lo.z, -0.8f);
    EXPECT_GT(hi.z, 0.8f);
}

TEST_F(ParticleSystemTest, StartValuesComeFromTheirRangesWithSevenDrawsAParticle) {
    auto run = [this](const std::string& name) {
        Random::InitState(99);
        ParticleSystem& ps = AddSystem(name);
        ps.main.startLifetime = {10.0f, 20.0f};
        ps.main.startSpeed = {1.0f, 3.0f};
        ps.main.startSize = {0.1f, 0.3f};
        ps.main.startRotation = {0.0f, 360.0f};
        ps.main.startColor = Color(0.2f, 0.4f, 0.6f, 0.8f);
        ps.shape.boxSize = {1.0f, 1.0f, 1.0f};
        ps.emission.rateOverTime = 60.0f;
        ps.Play();
        world.Step(50);
        std::vector<Particle> particles = ParticlesOf(ps);
        ps.Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
        return particles;
    };
    const std::vector<Particle> first = run("first");
    const RandomState after = Random::State();
    const std::vector<Particle> second = run("second");
    ASSERT_EQ(first.size(), 50u);
    ASSERT_EQ(second.size(), first.size());

    Random::InitState(99);
    for (int i = 0; i < 7 * 50; ++i) {
        Random::NextUInt();
    }
    EXPECT_EQ(Random::State(), after) << "seven draws per particle, nothing else";

    float sizeLo = 1.0f;
    float sizeHi = 0.0f;
    for (size_t i = 0; i < first.size(); ++i) {
        const Particle& p = first[i];
        const Particle& q = second[i];
        EXPECT_EQ(p.position, q.position) << "same seed, same particles";
        EXPECT_EQ(p.startLifetime, q.startLifetime);
        EXPECT_EQ(p.rotation, q.rotation);
        EXPECT_GE(p.startLifetime, 10.0f);
        EXPECT_LE(p.startLifetime, 20.0f);
        EXPECT_GE(glm::length(p.velocity), 1.0f - 1e-4f);
        EXPECT_LE(glm::length(p.velocity), 3.0f + 1e-4f);
        EXPECT_GE(p.size, 0.1f);
        EXPECT_LE(p.size, 0.3f);
        EXPECT_GE(p.rotation, 0.0f);
        EXPECT_LE(p.rotation, 360.0f);
        EXPECT_EQ(p.color, Color(0.2f, 0.4f, 0.6f, 0.8f));
        sizeLo = std::min(sizeLo, p.size);
        sizeHi = std::max(sizeHi, p.size);
    }
    EXPECT_GT(sizeHi - sizeLo, 0.1f) << "drawn, not the same value each time";
}

// ---- Particles in and out, curves

TEST_F(ParticleSystemTest, SetParticlesReplacesWhatLivesAndTheyAgeLikeEmittedOnes) {
    ParticleSystem& ps = AddSystem("set");
    ps.main.maxParticles = 3;
    ps.main.gravity = {0.0f, -6.0f, 0.0f};
    std::vector<Particle> given(4);
    for (size_t i = 0; i < given.size(); ++i) {
        given[i].position = {static_cast<float>(i), 0.0f, 0.0f};
        given[i].velocity = {0.0f, 0.0f, 6.0f};
        given[i].startLifetime = 1.0f;
        given[i].remainingLifetime = 1.0f;
    }
    given[1].remainingLifetime = 0.01f;
    ps.SetParticles(given);
    EXPECT_EQ(ps.particleCount(), 3) << "kept to maxParticles";
    EXPECT_TRUE(ps.isPlaying());
    EXPECT_FALSE(ps.isEmitting());
    std::vector<Particle> two(2);
    EXPECT_EQ(ps.GetParticles(two), 2);
    EXPECT_EQ(two[1].position, given[1].position);

    world.Step(StepsPerSecond / 2);
    const std::vector<Particle> now = ParticlesOf(ps);
    ASSERT_EQ(now.size(), 2u) << "the one with 0.01 s left went";
    ExpectNear(now[0].position, {0.0f, -0.75f, 3.0f}, 1e-4f, "first");
    ExpectNear(now[1].position, {2.0f, -0.75f, 3.0f}, 1e-4f, "third");
    EXPECT_NEAR(now[1].remainingLifetime, 0.5f, 1e-4f);
    world.Step(StepsPerSecond / 2 + 1);
    EXPECT_FALSE(ps.isPlaying());
}

TEST_F(ParticleSystemTest, SizeAndAlphaFollowTheirCurvesOverEachLife) {
    ParticleSystem& ps = AddSystem("curves");
    Particle p;
    p.size = 2.0f;
    p.color = Color(1.0f, 0.5f, 0.25f, 0.8f);
    p.startLifetime = 4.0f;
    struct Case {
        float remaining;
        float size;  // with the defaults: as born
        float alpha;
    };
    for (const Case& c : {Case{4.0f, 2.0f, 0.8f}, Case{1.0f, 2.0f, 0.8f}}) {
        p.remainingLifetime = c.remaining;
        EXPECT_FLOAT_EQ(ps.CurrentSize(p), c.size);
        EXPECT_FLOAT_EQ(ps.CurrentColor(p).a, c.alpha);
    }
    ps.sizeOverLifetime.size = AnimationCurve::Linear(0.0f, 0.5f, 1.0f, 1.5f);
    ps.colorOverLifetime.alpha = AnimationCurve::Linear(0.0f, 2.0f, 1.0f, 0.0f);
    // Normalised age 0, 0.25, 0.75, 1.
    for (const Case& c :
         {Case{4.0f, 1.0f, 1.0f}, Case{3.0f, 1.5f, 1.0f}, Case{1.0f, 2.5f, 0.4f}, Case{0.0f, 3.0f, 0.0f}}) {
        SCOPED_TRACE("remaining " + std::to_string(c.remaining));
        p.remainingLifetime = c.remaining;
        EXPECT_FLOAT_EQ(ps.CurrentSize(p), c.size);
        const Color color = ps.CurrentColor(p);
        EXPECT_FLOAT_EQ(color.a, c.alpha) << "alpha is kept within 0..1";
        EXPECT_EQ(color.r, 1.0f);
        EXPECT_EQ(color.g, 0.5f);
        EXPECT_EQ(color.b, 0.25f);
    }
}

}  // namespace
