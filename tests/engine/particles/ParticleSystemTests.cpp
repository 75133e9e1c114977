/*
 * Checks a particle system by stepping a test world at a fixed 60 steps a second and comparing
 * what it holds with values worked out by hand. A typical test adds a system through the fixture,
 * sets its modules, calls Play, steps the world, then reads counts or copies the particles out. A
 * particle's age is the main instrument: it gives the moment of birth, and from that the expected
 * position, velocity or burst. Expected counts depend on exact step numbers, so changing a rate,
 * lifetime or step count means working out the numbers beside it again. Tests that loop over cases
 * clear or destroy each system before the next one starts.
 */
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

// Time in these tests is a step number over 60. The hand-worked counts assume this value, so it
// must match the length of one world.Step().
constexpr int StepsPerSecond = 60;

// The test world's Particles phase runs SimulateAll, as the game's frame does. Systems made here start with
// particles that stand still and live long, so a test sets only what it looks at.
class ParticleSystemTest : public ::testing::Test {
protected:
    // Declared ahead of the constructor body, so the world exists before the random state is set
    // there.
    TestWorld world;

    // The test framework builds a new fixture for each test, so every test starts from the same
    // random state whichever tests ran before it. That makes the spread checks further down
    // repeatable.
    ParticleSystemTest() {
        Random::InitState(1234);
    }

    // A null parent makes a root object. The zero box puts births exactly at the object's
    // position, and the long lifetime keeps particles from ending unless a test shortens it. The
    // scene owns the result, so the reference is good only until the object is destroyed.
    ParticleSystem& AddSystem(const std::string& name, Transform* parent = nullptr) {
        GameObject& go = world.scene.CreateGameObject(name, parent);
        auto& ps = go.AddComponent<ParticleSystem>();
        ps.main.startLifetime = 100.0f;
        ps.main.startSpeed = 0.0f;
        ps.shape.boxSize = glm::vec3(0.0f);
        return ps;
    }

    // GetParticles fills no more than the vector's size, so the vector is sized to the count
    // first. The result is a copy: later steps or moves don't alter it, and a test must call this
    // again to see newer state.
    static std::vector<Particle> ParticlesOf(const ParticleSystem& ps) {
        std::vector<Particle> out(static_cast<size_t>(ps.particleCount()));
        EXPECT_EQ(ps.GetParticles(out), ps.particleCount());
        return out;
    }

    // Works because remainingLifetime counts down from startLifetime. With 3.0 at the start and
    // 2.25 left, the age is 0.75 s.
    static float Age(const Particle& p) { return p.startLifetime - p.remainingLifetime; }
};

// Compares axis by axis, so a failure names the axis that is off as well as the quantity given in
// what.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance,
                const std::string& what) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << ", axis " << i;
    }
}

// ---- Emission and lifetime

TEST_F(ParticleSystemTest, EmitsAtTheRateStepByStepAndSpreadsBirthsThroughEachStep) {
    // The rates cover steps with no birth, with one birth, and with several. 7 and 45 don't divide
    // 60, so births fall between steps, and 150 gives two or three a step.
    for (int rate : {1, 7, 10, 45, 60, 150}) {
        SCOPED_TRACE("rate " + std::to_string(rate));
        ParticleSystem& ps = AddSystem("rate" + std::to_string(rate));
        // The highest rate makes 300 particles in two seconds, so the limit has no part in this
        // test.
        ps.main.maxParticles = 100000;
        ps.main.startLifetime = 3.0f;  // short enough that float ages stay exact to 1e-4
        ps.emission.rateOverTime = static_cast<float>(rate);
        ps.Play();
        for (int k = 1; k <= 2 * StepsPerSecond; ++k) {
            // Integer division rounds down to the births already due. At rate 7, step 8 gives 56 /
            // 60 = 0 and step 9 gives 63 / 60 = 1. At rate 10, step 6 gives exactly 1, so a birth
            // due on the step itself must already be there.
            world.Step();
            // Particle i is due at i / rate seconds: all of them up to now, none lost to rounding.
            ASSERT_EQ(ps.particleCount(), k * rate / StepsPerSecond) << "after step " << k;
        }
        // Each has lived since its own due time, not since the start of the step it fell in.
        const std::vector<Particle> particles = ParticlesOf(ps);
        for (size_t i = 0; i < particles.size(); ++i) {
            // The first particle is due after one full interval, not at time zero, hence i + 1. At
            // rate 7 the last of the 14 is born at 14 / 7 = 2 s and has age 0. Matching by index
            // relies on the oldest particle coming first.
            const double bornAt = static_cast<double>(i + 1) / rate;
            EXPECT_NEAR(Age(particles[i]), 2.0 - bornAt, 1e-4) << "particle " << i;
        }
        // The system stays in the scene after its turn, so it is stopped and emptied to keep it
        // idle while the next rate runs.
        ps.Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    }
}

TEST_F(ParticleSystemTest, ParticlesGoWhenTheirLifetimeEnds) {
    // Born at i / 10 s, each lives 0.4525 s: alive at step k while i/10 <= k/60 < i/10 + 0.4525.
    ParticleSystem& ps = AddSystem("lifetime");
    ps.emission.rateOverTime = 10.0f;
    // 0.4525 s is 27.15 steps. The fraction keeps each end of life away from a step boundary, so
    // float rounding can't decide whether a particle is still counted.
    ps.main.startLifetime = 0.4525f;
    ps.Play();
    for (int k = 1; k <= 3 * StepsPerSecond; ++k) {
        world.Step();
        int alive = 0;
        // Particle i is born on step 6 * i, so the loop visits just those born so far. The first
        // one, born on step 6, is alive while k < 33.15: still there on step 33, gone on step 34.
        for (int i = 1; 6 * i <= k; ++i) {
            alive += k < 6 * i + 27.15 ? 1 : 0;
        }
        ASSERT_EQ(ps.particleCount(), alive) << "after step " << k;
        // A particle whose time has run out must not be handed out even once, so whatever is read
        // after a step still has time left.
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
    // Read before the emitter is moved. Velocities are set at birth from this direction.
    const glm::vec3 up = t.up();
    ASSERT_LT(up.y, 0.5f) << "the emitter must be turned for this test to mean anything";
    ps.main.startLifetime = 2.0f;
    ps.main.startSpeed = 2.0f;
    ps.main.gravity = {0.0f, -3.0f, 0.5f};
    ps.emission.rateOverTime = 10.0f;
    ps.Play();
    // 45 steps are 0.75 s, so births at 0.1 to 0.7 s have happened and the one at 0.8 s has not.
    // With a 2 s lifetime none has ended.
    world.Step(45);
    ASSERT_EQ(ps.particleCount(), 7);
    // Moving the emitter afterwards leaves them where they are: they live in world space.
    t.SetPosition({50.0f, 0.0f, 0.0f});
    for (const Particle& p : ParticlesOf(ps)) {
        const float age = Age(p);
        const glm::vec3 g = ps.main.gravity;
        // Start plus v * t plus half g * t * t, the exact path under constant pull. The tolerance
        // demands that exactness: moving by the end-of-step velocity each step would put the
        // oldest particle, aged 0.65 s, off by about 3 * 0.65 / 120 = 0.016. Gravity is not turned
        // with the emitter.
        ExpectNear(p.position, glm::vec3(1, 2, 3) + up * (2.0f * age) + g * (0.5f * age * age), 1e-4f,
                   "position");
        ExpectNear(p.velocity, up * 2.0f + g * age, 1e-4f, "velocity");
    }
}

TEST_F(ParticleSystemTest, EmissionSkipsParticlesWhileAtTheLimitAndResumesAsTheyGo) {
    ParticleSystem& ps = AddSystem("limited");
    ps.main.maxParticles = 5;
    ps.main.startLifetime = 0.5f;
    // At 100 a second the five places are filled by 0.05 s, on step 3, and births keep falling due
    // for the rest of the half second while there is no room.
    ps.emission.rateOverTime = 100.0f;
    ps.Play();
    int peak = 0;
    for (int k = 1; k <= StepsPerSecond; ++k) {
        world.Step();
        // The count is sampled after every step, so the later check for exactly 5 shows both that
        // the limit was reached and that no step ended above it.
        peak = std::max(peak, ps.particleCount());
    }
    EXPECT_EQ(peak, 5);
    // The first five went by 0.55 s; new ones took their places.
    EXPECT_EQ(ps.particleCount(), 5);
    // The limit holds for living particles as well as new births: the surplus is removed in the
    // next step instead of being left to run out its lifetime.
    ps.main.maxParticles = 2;
    world.Step();
    EXPECT_EQ(ps.particleCount(), 2) << "a lowered limit applies at the next step";
}

// ---- Stop, isPlaying, duration

TEST_F(ParticleSystemTest, StopEmittingLetsParticlesFinishWhileStopAndClearRemovesThem) {
    // Both behaviours run the same timeline, so the differing numbers come from the Stop call
    // alone.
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
        // The first particle ends at 1.15 s, after the stop at 1 s, so all ten are alive when Stop
        // is called. At 1.5 s those ending at 1.15, 1.25, 1.35 and 1.45 s are gone, which leaves
        // six.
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
        // A system counts as playing while it emits or still has living particles. Stopping
        // emission alone therefore leaves it playing, and clearing ends it at once.
        EXPECT_EQ(ps.isPlaying(), c.playingAtStop);
        world.Step(StepsPerSecond / 2);
        EXPECT_EQ(ps.particleCount(), c.countHalfSecond) << "no new ones, the old ones age";
        EXPECT_EQ(ps.isPlaying(), c.countHalfSecond > 0);
        // 36 more steps reach 2.1 s, just past the end of the last particle at 1.0 + 1.05 = 2.05
        // s.
        world.Step(StepsPerSecond * 6 / 10);
        EXPECT_EQ(ps.particleCount(), 0);
        EXPECT_FALSE(ps.isPlaying()) << "over once the last particle went";
        // The object goes during the following step, so ps must not be used after it. Both cases
        // use the same object name, and this keeps them from being in the scene together.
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
    // Looping, two seconds hold two whole cycles and 2 - 1.86 = 0.14 s of a third, while births
    // keep their even spacing across the wrap: 2 * 30 = 60. Without looping, time stays at the
    // duration.
    for (const Case& c : {Case{false, 27, false, 0.93f}, Case{true, 60, true, 2.0f - 2 * 0.93f}}) {
        SCOPED_TRACE(c.loop ? "looping" : "one cycle");
        ParticleSystem& ps = AddSystem(c.loop ? "loop" : "once");
        ps.main.duration = 0.93f;
        ps.main.loop = c.loop;
        // Longer than the two seconds in which births are counted, so the counts at that point are
        // births with nothing lost.
        ps.main.startLifetime = 2.5f;
        ps.emission.rateOverTime = 30.0f;
        ps.Play();
        // Step 55 is 0.9167 s, with the 27th particle born at 0.9 s. The 28th is due at 0.9333 s,
        // on step 56, after the cycle's end at 0.93 s, so only the looping system gets it.
        world.Step(55);
        EXPECT_TRUE(ps.isEmitting());
        EXPECT_EQ(ps.particleCount(), 27);
        world.Step(1);
        EXPECT_EQ(ps.isEmitting(), c.loop);
        EXPECT_EQ(ps.particleCount(), c.loop ? 28 : 27) << "nothing due after the end of the cycle";
        // Brings the total to 120 steps, which is the two seconds the case table speaks of.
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
    // An object without a particle system in the middle of the chain. The search for systems has
    // to pass through it to reach the grandchild.
    GameObject& between = world.scene.CreateGameObject("plain", &child.transform());
    ParticleSystem& grandchild = AddSystem("grandchild", &between.transform());
    ParticleSystem& asleep = AddSystem("asleep", &parent.transform());
    // Inactive before Play is called, to show that the call reaches it anyway and is remembered
    // until it can run.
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
        // The systems keep their default rate here, which comes to ten births in the first second.
        EXPECT_EQ(ps->particleCount(), 10) << ps->gameObject().name();
    }
    EXPECT_EQ(asleep.particleCount(), 0) << "an inactive system is not simulated";
    asleep.gameObject().SetActive(true);
    // Half a second gives five births. The second spent inactive is not made up, or there would be
    // fifteen.
    world.Step(StepsPerSecond / 2);
    EXPECT_EQ(asleep.particleCount(), 5) << "it starts once active";

    // A first argument of false limits the call to this one system, so the two below go on
    // emitting.
    parent.Stop(false);
    EXPECT_FALSE(parent.isEmitting());
    EXPECT_TRUE(child.isEmitting());
    EXPECT_TRUE(grandchild.isEmitting());

    parent.Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    // The formerly inactive system is in this list too: by now it is active, and a stop with
    // children has to reach it as well.
    for (ParticleSystem* ps : {&parent, &child, &grandchild, &asleep}) {
        EXPECT_FALSE(ps->isPlaying()) << ps->gameObject().name();
    }

    parent.Play(false);
    EXPECT_TRUE(parent.isEmitting());
    EXPECT_FALSE(child.isEmitting());
    // Play(false) left the child idle, so it is started by itself to have particles for the
    // parent's Clear to remove.
    child.Play();
    world.Step(StepsPerSecond);
    parent.Clear();
    EXPECT_EQ(child.particleCount(), 0) << "Clear reaches the children too";
    EXPECT_TRUE(child.isEmitting()) << "Clear leaves emission on";
}

TEST_F(ParticleSystemTest, OnlyEnabledSystemsAreSimulatedAndDisablingStopsAndClears) {
    ParticleSystem& ps = AddSystem("toggled");
    // A reference to the live list, not a copy, so the later counts see the system leave and
    // return without fetching the list again.
    const auto& enabled = ParticleSystem::enabledSystems();
    EXPECT_EQ(std::count(enabled.begin(), enabled.end(), &ps), 1);
    ps.Play();
    world.Step(StepsPerSecond);
    ASSERT_EQ(ps.particleCount(), 10);

    ps.SetEnabled(false);
    EXPECT_EQ(std::count(enabled.begin(), enabled.end(), &ps), 0);
    EXPECT_FALSE(ps.isPlaying());
    // Play on a disabled system makes no particles but is remembered: once enabled it emits
    // without a second call. It then has ten after one second, not twenty, so the disabled second
    // is not made up.
    ps.Play();
    world.Step(StepsPerSecond);
    EXPECT_EQ(ps.particleCount(), 0) << "a disabled system is not simulated";

    ps.SetEnabled(true);
    world.Step(StepsPerSecond);
    EXPECT_EQ(ps.particleCount(), 10);
    EXPECT_EQ(std::count(enabled.begin(), enabled.end(), &ps), 1);

    GameObject::Destroy(ps.gameObject());
    world.Step();
    // Only the address is compared here. The system itself is gone after the step above, so ps
    // must not be read through any more.
    EXPECT_EQ(std::count(enabled.begin(), enabled.end(), &ps), 0) << "a destroyed system leaves the list";
}

// ---- Start values

TEST_F(ParticleSystemTest, TheBoxShapeBoundsBirthPlacesInTheObjectsSpace) {
    ParticleSystem& ps = AddSystem("box");
    Transform& t = ps.transform();
    t.SetPosition({10.0f, 1.0f, -3.0f});
    // The turn and the uneven scale make the object's space differ from the world's, so a birth
    // place computed without either one would miss the bounds below.
    t.SetEulerAngles({0.0f, 90.0f, 0.0f});
    t.SetLocalScale({2.0f, 1.0f, 1.0f});
    ps.shape.boxSize = {4.0f, 0.0f, 2.0f};  // flat: a rectangle lying in the object's xz plane
    ps.main.maxParticles = 10000;
    // 300 births in a single step: enough to judge the spread, all read straight after birth.
    ps.emission.rateOverTime = 300.0f * StepsPerSecond;
    ps.Play();
    world.Step();
    ASSERT_EQ(ps.particleCount(), 300);
    // The extremes start the wrong way round, far outside any real value, so the first particle
    // replaces both.
    glm::vec3 lo(1e9f);
    glm::vec3 hi(-1e9f);
    for (const Particle& p : ParticlesOf(ps)) {
        // Undoes position, turn and scale together, so the bounds are half the box size: 2 in x
        // and 1 in z.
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

TEST_F(ParticleSystemTest, StartValuesComeFromTheirRangesWithEightDrawsAParticle) {
    const Color low(0.2f, 0.4f, 0.6f, 0.8f);
    const Color high(1.0f, 0.4f, 0.0f, 0.4f);
    // Seeds, emits and empties the same way each time, so the two runs can be compared particle by
    // particle. Emptying matters: a first system still emitting would take draws from the second
    // one's sequence.
    auto run = [&](const std::string& name) {
        Random::InitState(99);
        ParticleSystem& ps = AddSystem(name);
        ps.main.startLifetime = {10.0f, 20.0f};
        ps.main.startSpeed = {1.0f, 3.0f};
        ps.main.startSize = {0.1f, 0.3f};
        ps.main.startRotation = {0.0f, 6.2831853f};
        ps.main.startColor = {low, high};
        ps.shape.boxSize = {1.0f, 1.0f, 1.0f};
        ps.emission.rateOverTime = 60.0f;
        ps.Play();
        // At 60 a second each step makes one particle, 50 in all, and the shortest possible
        // lifetime of 10 s keeps every one of them.
        world.Step(50);
        std::vector<Particle> particles = ParticlesOf(ps);
        ps.Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
        return particles;
    };
    const std::vector<Particle> first = run("first");
    // Must be taken before the second run, which seeds the generator again.
    const RandomState after = Random::State();
    const std::vector<Particle> second = run("second");
    ASSERT_EQ(first.size(), 50u);
    ASSERT_EQ(second.size(), first.size());

    Random::InitState(99);
    // Replays 8 * 50 = 400 bare draws from the same seed. Equal states mean emission used exactly
    // that many, so an added or dropped draw per particle fails here even if the values still look
    // right.
    for (int i = 0; i < 8 * 50; ++i) {
        Random::NextUInt();
    }
    EXPECT_EQ(Random::State(), after) << "eight draws per particle, nothing else";

    // Each low starts at or above its range's top and each high at or below its bottom, so the
    // first particle sets them.
    float sizeLo = 1.0f;
    float sizeHi = 0.0f;
    float blendLo = 1.0f;
    float blendHi = 0.0f;
    for (size_t i = 0; i < first.size(); ++i) {
        const Particle& p = first[i];
        const Particle& q = second[i];
        // Exact equality, not a tolerance: the same draws through the same steps must give the
        // same bits.
        EXPECT_EQ(p.position, q.position) << "same seed, same particles";
        EXPECT_EQ(p.startLifetime, q.startLifetime);
        EXPECT_EQ(p.rotation, q.rotation);
        EXPECT_EQ(p.color, q.color);
        EXPECT_GE(p.startLifetime, 10.0f);
        EXPECT_LE(p.startLifetime, 20.0f);
        EXPECT_GE(glm::length(p.velocity), 1.0f - 1e-4f);
        EXPECT_LE(glm::length(p.velocity), 3.0f + 1e-4f);
        EXPECT_GE(p.size, 0.1f);
        EXPECT_LE(p.size, 0.3f);
        EXPECT_GE(p.rotation, 0.0f);
        EXPECT_LE(p.rotation, 6.2831853f);
        // One blend of the two colours, the same share in every channel.
        const float t = (p.color.r - low.r) / (high.r - low.r);
        EXPECT_GE(t, 0.0f);
        EXPECT_LE(t, 1.0f);
        EXPECT_NEAR(p.color.g, 0.4f, 1e-6f);
        EXPECT_NEAR(p.color.b, low.b + (high.b - low.b) * t, 1e-5f);
        EXPECT_NEAR(p.color.a, low.a + (high.a - low.a) * t, 1e-5f);
        sizeLo = std::min(sizeLo, p.size);
        sizeHi = std::max(sizeHi, p.size);
        blendLo = std::min(blendLo, t);
        blendHi = std::max(blendHi, t);
    }
    EXPECT_GT(sizeHi - sizeLo, 0.1f) << "drawn, not the same value each time";
    EXPECT_GT(blendHi - blendLo, 0.6f) << "colours spread over the range";
}

// ---- Particles in and out, curves

TEST_F(ParticleSystemTest, SetParticlesReplacesWhatLivesAndTheyAgeLikeEmittedOnes) {
    ParticleSystem& ps = AddSystem("set");
    ps.main.maxParticles = 3;
    ps.main.gravity = {0.0f, -6.0f, 0.0f};
    // One more than maxParticles allows. The first three are kept, and x holds the index so they
    // can be told apart later.
    std::vector<Particle> given(4);
    for (size_t i = 0; i < given.size(); ++i) {
        given[i].position = {static_cast<float>(i), 0.0f, 0.0f};
        given[i].velocity = {0.0f, 0.0f, 6.0f};
        given[i].startLifetime = 1.0f;
        given[i].remainingLifetime = 1.0f;
    }
    // Less than one step of 1/60 s, so this one ends in the first step and leaves a gap between
    // its neighbours.
    given[1].remainingLifetime = 0.01f;
    ps.SetParticles(given);
    EXPECT_EQ(ps.particleCount(), 3) << "kept to maxParticles";
    // Living particles are enough to count as playing, though Play was not called and nothing is
    // emitted.
    EXPECT_TRUE(ps.isPlaying());
    EXPECT_FALSE(ps.isEmitting());
    // A vector shorter than the count receives the first particles only, and the returned number
    // says how many were written.
    std::vector<Particle> two(2);
    EXPECT_EQ(ps.GetParticles(two), 2);
    EXPECT_EQ(two[1].position, given[1].position);

    world.Step(StepsPerSecond / 2);
    const std::vector<Particle> now = ParticlesOf(ps);
    ASSERT_EQ(now.size(), 2u) << "the one with 0.01 s left went";
    // After 0.5 s: y is half of -6 * 0.25 = -0.75 and z is 6 * 0.5 = 3. The second entry has x =
    // 2, so the survivors kept their order when the one between them went.
    ExpectNear(now[0].position, {0.0f, -0.75f, 3.0f}, 1e-4f, "first");
    ExpectNear(now[1].position, {2.0f, -0.75f, 3.0f}, 1e-4f, "third");
    EXPECT_NEAR(now[1].remainingLifetime, 0.5f, 1e-4f);
    // The extra step goes past the exact end at 1 s, so rounding can't leave a particle alive.
    world.Step(StepsPerSecond / 2 + 1);
    EXPECT_FALSE(ps.isPlaying());
}

TEST_F(ParticleSystemTest, SizeAndAlphaFollowTheirCurvesOverEachLife) {
    ParticleSystem& ps = AddSystem("curves");
    // Made by hand and never given to the system: size and colour are worked out from the particle
    // passed in and the system's curves, so no step is needed.
    Particle p;
    p.size = 2.0f;
    p.color = Color(1.0f, 0.5f, 0.25f, 0.8f);
    p.startLifetime = 4.0f;
    struct Case {
        float remaining;
        float size;  // with the defaults: as born
        float alpha;
    };
    // Before any curve is set, the birth size and alpha come back unchanged at any age.
    for (const Case& c : {Case{4.0f, 2.0f, 0.8f}, Case{1.0f, 2.0f, 0.8f}}) {
        p.remainingLifetime = c.remaining;
        EXPECT_FLOAT_EQ(ps.CurrentSize(p), c.size);
        EXPECT_FLOAT_EQ(ps.CurrentColor(p).a, c.alpha);
    }
    // The curve is read at the share of life already spent and multiplies the birth size. With 3
    // of 4 s left the share is 0.25, the curve gives 0.75, and 2.0 * 0.75 = 1.5.
    ps.sizeOverLifetime.size = AnimationCurve::Linear(0.0f, 0.5f, 1.0f, 1.5f);
    // Starts at 2 to push alpha over the top. At share 0.25 the curve gives 1.5 and 1.5 * 0.8 =
    // 1.2 is cut to 1. Cutting the curve value before multiplying would give 0.8 instead, so the
    // order matters.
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

// ---- Bursts

TEST_F(ParticleSystemTest, BurstsFireAtTheirTimesForTheirCyclesAndEveryLoop) {
    struct Firing {
        float at;  // seconds since Play
        int count;
    };
    struct Case {
        const char* name;
        // Each burst is written as time, count, cycles and interval. Left out, the last two mean a
        // single firing. A cycle count of 0 repeats until the duration ends: from 0.1 s every 0.35
        // s gives 0.1, 0.45 and 0.8, as 1.15 lies beyond 1 s.
        std::vector<ParticleBurst> bursts;
        bool loop;
        float duration;
        int steps;
        std::vector<Firing> firings;  // in time order; rate particles are firings of one
        // Zero unless a row sets it, which replaces the system's default rate so that only bursts
        // make particles.
        float rate = 0.0f;
        int maxParticles = 1000;
    };
    // Where a row has four firings 0.005 s apart, the one at 0.1 s lands on step 6 and the other
    // three share step 7, so the count goes from 1 to 4 while the ages still differ. Where the
    // limit is 4, a burst of 10 is expected as 4.
    const std::vector<Case> cases = {
        {"once at the start", {{0.0f, 5.0f}}, false, 1.0f, 90, {{0.0f, 5}}},
        {"three cycles", {{0.105f, 3.0f, 3, 0.25f}}, false, 2.0f, 60, {{0.105f, 3}, {0.355f, 3}, {0.605f, 3}}},
        {"endless cycles end with the single cycle",
         {{0.1f, 1.0f, 0, 0.35f}},
         false,
         1.0f,
         120,
         {{0.1f, 1}, {0.45f, 1}, {0.8f, 1}}},
        {"again each loop", {{0.205f, 2.0f}}, true, 1.0f, 150, {{0.205f, 2}, {1.205f, 2}, {2.205f, 2}}},
        {"loops shorter than a few steps",
         {{0.005f, 1.0f}},
         true,
         0.1f,
         30,
         {{0.005f, 1}, {0.105f, 1}, {0.205f, 1}, {0.305f, 1}, {0.405f, 1}}},
        {"several firings in one step, each its own age",
         {{0.1f, 1.0f, 4, 0.005f}},
         false,
         1.0f,
         20,
         {{0.1f, 1}, {0.105f, 1}, {0.11f, 1}, {0.115f, 1}}},
        {"in list order or not, by time",
         {{0.405f, 2.0f}, {0.055f, 4.0f}},
         false,
         1.0f,
         40,
         {{0.055f, 4}, {0.405f, 2}}},
        {"between the rate's particles",
         {{0.255f, 3.0f}},
         true,
         5.0f,
         27,
         {{0.1f, 1}, {0.2f, 1}, {0.255f, 3}, {0.3f, 1}, {0.4f, 1}},
         10.0f},
        {"no more than the limit", {{0.0f, 10.0f}}, false, 1.0f, 10, {{0.0f, 4}}, 0.0f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem& ps = AddSystem(c.name);
        ps.main.loop = c.loop;
        ps.main.duration = c.duration;
        ps.main.maxParticles = c.maxParticles;
        ps.main.startLifetime = 4.0f;  // short enough that float ages stay exact to 1e-4
        ps.emission.rateOverTime = c.rate;
        ps.emission.bursts = c.bursts;
        ps.Play();
        for (int k = 1; k <= c.steps; ++k) {
            world.Step();
            int due = 0;
            for (const Firing& f : c.firings) {
                // A firing exactly on a step counts as due in that step, hence <= and not <. The
                // longest row lasts 2.5 s, under the 4 s lifetime, so the sum never has to drop.
                due += f.at <= static_cast<float>(k) / StepsPerSecond ? f.count : 0;
            }
            ASSERT_EQ(ps.particleCount(), due) << "after step " << k;
        }
        // Oldest first, each aged from its own firing time.
        const std::vector<Particle> particles = ParticlesOf(ps);
        const float now = static_cast<float>(c.steps) / StepsPerSecond;
        size_t i = 0;
        for (const Firing& f : c.firings) {
            // The index i runs on across firings, so the table must be in time order even where
            // the bursts are not. The ASSERT stops the test before a missing particle could be
            // read.
            for (int n = 0; n < f.count; ++n, ++i) {
                ASSERT_LT(i, particles.size());
                EXPECT_NEAR(Age(particles[i]), now - f.at, 1e-4f) << "particle " << i;
            }
        }
        ps.Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    }
}

TEST_F(ParticleSystemTest, ABurstCountIsDrawnAtEachFiring) {
    ParticleSystem& ps = AddSystem("drawn");
    ps.main.loop = false;
    ps.main.duration = 2.0f;
    ps.emission.rateOverTime = 0.0f;
    // Twenty firings of two to five particles, at 0, 0.05 and so on up to 0.95 s, all inside the
    // duration.
    ps.emission.bursts = {{0.0f, {2.0f, 5.0f}, 20, 0.05f}};
    ps.Play();
    // 72 steps, or 1.2 s: past the last firing and before the 2 s cycle ends. The value of now
    // below must agree with this.
    world.Step(StepsPerSecond * 6 / 5);
    // Firing i is 0.05 * i s old: count the particles of each.
    std::vector<int> perFiring(20, 0);
    const float now = 1.2f;
    for (const Particle& p : ParticlesOf(ps)) {
        // Now less the age is the time of birth, and dividing by the interval gives the firing's
        // number. An age of 0.7 s means birth at 0.5 s, which is firing 10.
        const float firing = (now - Age(p)) / 0.05f;
        const int index = static_cast<int>(std::lround(firing));
        // A result far from a whole number would be a birth outside the schedule. It is caught
        // here, before rounding hides it and the index is used.
        ASSERT_NEAR(firing, static_cast<float>(index), 1e-2f);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 20);
        ++perFiring[static_cast<size_t>(index)];
    }
    for (int count : perFiring) {
        EXPECT_GE(count, 2);
        EXPECT_LE(count, 5);
    }
    // A count drawn once and reused would make all twenty equal, so the largest must exceed the
    // smallest.
    EXPECT_GT(*std::max_element(perFiring.begin(), perFiring.end()),
              *std::min_element(perFiring.begin(), perFiring.end()))
        << "a new count each firing";
}

// ---- Shapes

TEST_F(ParticleSystemTest, EachShapeGivesBirthWhereItSaysAndSendsParticlesItsWay) {
    using Check = void (*)(const glm::vec3& at, const glm::vec3& dir);
    // Stays constexpr so that the checks can use it without capturing it.
    constexpr float R = 0.8f;
    struct Case {
        const char* name;
        ParticleSystemShapeType type;
        Check check;
        float reach;  // the farthest birth place from the centre should come this near the edge
    };
    const Case cases[] = {
        {"box", ParticleSystemShapeType::Box,
         [](const glm::vec3& at, const glm::vec3& dir) {
             // Half the box size set in the loop below: 2, 1 and 0.5 give 1, 0.5 and 0.25.
             EXPECT_LE(std::abs(at.x), 1.0f + 1e-3f);
             EXPECT_LE(std::abs(at.y), 0.5f + 1e-3f);
             EXPECT_LE(std::abs(at.z), 0.25f + 1e-3f);
             ExpectNear(dir, {0.0f, 1.0f, 0.0f}, 1e-3f, "along up");
         },
         0.9f},
        {"point", ParticleSystemShapeType::Point,
         [](const glm::vec3& at, const glm::vec3& dir) {
             ExpectNear(at, glm::vec3(0.0f), 1e-3f, "at the centre");
             ExpectNear(dir, {0.0f, 1.0f, 0.0f}, 1e-3f, "along up");
         },
         0.0f},
        {"sphere", ParticleSystemShapeType::Sphere,
         [](const glm::vec3& at, const glm::vec3& dir) {
             EXPECT_LE(glm::length(at), R + 1e-3f);
             // Very near the centre the outward direction comes from a tiny vector, where rounding
             // outweighs the value, so it is not compared there.
             if (glm::length(at) > 1e-2f) {
                 ExpectNear(dir, glm::normalize(at), 2e-3f, "outward");
             }
         },
         0.7f},
        {"hemisphere", ParticleSystemShapeType::Hemisphere,
         [](const glm::vec3& at, const glm::vec3& dir) {
             EXPECT_LE(glm::length(at), R + 1e-3f);
             EXPECT_GE(at.y, -1e-3f) << "the upper half";
             if (glm::length(at) > 1e-2f) {
                 ExpectNear(dir, glm::normalize(at), 2e-3f, "outward");
             }
         },
         0.7f},
        {"circle", ParticleSystemShapeType::Circle,
         [](const glm::vec3& at, const glm::vec3& dir) {
             EXPECT_NEAR(at.y, 0.0f, 1e-3f) << "flat in xz";
             EXPECT_LE(glm::length(at), R + 1e-3f);
             EXPECT_NEAR(dir.y, 0.0f, 1e-3f);
             if (glm::length(at) > 1e-2f) {
                 ExpectNear(dir, glm::normalize(at), 2e-3f, "outward");
             }
         },
         0.7f},
        {"cone", ParticleSystemShapeType::Cone,
         [](const glm::vec3& at, const glm::vec3& dir) {
             EXPECT_NEAR(at.y, 0.0f, 1e-3f) << "its base lies in xz";
             EXPECT_LE(glm::length(at), R + 1e-3f);
             // Tilted from up by the angle times the share of the radius, outward.
             const float tilt = glm::degrees(std::acos(std::clamp(dir.y, -1.0f, 1.0f)));
             // Halfway out, at 0.4 of 0.8, the tilt is 15 degrees. At the rim it reaches the full
             // 30.
             EXPECT_NEAR(tilt, 30.0f * glm::length(at) / R, 0.2f);
             // At 0.1 from the centre the tilt is 3.75 degrees. Closer in, the sideways part of
             // the direction is too small to compare reliably.
             if (glm::length(at) > 0.1f) {
                 const glm::vec2 out = glm::normalize(glm::vec2(at.x, at.z));
                 const glm::vec2 lean = glm::normalize(glm::vec2(dir.x, dir.z));
                 EXPECT_GT(glm::dot(out, lean), 0.999f) << "leaning outward";
             }
         },
         0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem& ps = AddSystem(c.name);
        Transform& t = ps.transform();
        t.SetPosition({1.0f, 2.0f, 3.0f});
        // Turned about all three axes, so a shape or direction left in world space would fail the
        // checks, which are made in the object's space.
        t.SetEulerAngles({30.0f, 45.0f, 10.0f});
        ps.shape.shapeType = c.type;
        ps.shape.radius = R;
        ps.shape.angle = 30.0f;
        ps.shape.boxSize = {2.0f, 1.0f, 0.5f};
        // A direction can be read only from a moving particle. Dividing the velocity by this same
        // 2 further down gives a unit vector.
        ps.main.startSpeed = 2.0f;
        ps.main.startColor = Color(0.1f, 0.7f, 0.3f, 0.9f);
        ps.main.maxParticles = 10000;
        ps.emission.rateOverTime = 300.0f * StepsPerSecond;
        ps.Play();
        world.Step();
        ASSERT_EQ(ps.particleCount(), 300);
        float reach = 0.0f;
        glm::vec3 lo(1e9f);
        glm::vec3 hi(-1e9f);
        for (const Particle& p : ParticlesOf(ps)) {
            // Back along its path to where it was born; then into the object's space.
            const glm::vec3 at = t.InverseTransformPoint(p.position - p.velocity * Age(p));
            const glm::vec3 dir = t.InverseTransformDirection(p.velocity) / 2.0f;
            ASSERT_NEAR(glm::length(dir), 1.0f, 1e-3f);
            c.check(at, dir);
            EXPECT_EQ(p.color, Color(0.1f, 0.7f, 0.3f, 0.9f)) << "a single start colour comes out exactly";
            // The box is judged along x alone, where its half size is 1, because distances to its
            // corners would be larger than that. The round shapes use the distance from the
            // centre.
            reach = std::max(reach, c.type == ParticleSystemShapeType::Box ? at.x : glm::length(at));
            lo = glm::min(lo, at);
            hi = glm::max(hi, at);
        }
        // For the round shapes the reach is a share of the radius, so 0.7 means 0.7 * 0.8 = 0.56.
        // For the point it is 0 and asks nothing.
        EXPECT_GE(reach, c.reach * (c.type == ParticleSystemShapeType::Box ? 1.0f : R));
        if (c.type != ParticleSystemShapeType::Point) {
            EXPECT_LT(lo.x, -0.3f) << "spread on both sides";
            EXPECT_GT(hi.x, 0.3f);
        }
        if (c.type == ParticleSystemShapeType::Sphere) {
            // A hemisphere would pass the sphere's other checks. Only births well below the centre
            // tell the two apart.
            EXPECT_LT(lo.y, -0.4f) << "the whole ball, not half of it";
        }
        ps.Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    }
}

// ---- Simulation space

TEST_F(ParticleSystemTest, LocalParticlesFollowTheEmitterWhileWorldOnesStayWhereTheyWereBorn) {
    for (ParticleSystemSimulationSpace space :
         {ParticleSystemSimulationSpace::World, ParticleSystemSimulationSpace::Local}) {
        const bool local = space == ParticleSystemSimulationSpace::Local;
        SCOPED_TRACE(local ? "local" : "world");
        ParticleSystem& ps = AddSystem(local ? "local" : "world");
        Transform& t = ps.transform();
        t.SetPosition({1.0f, 2.0f, 3.0f});
        t.SetEulerAngles({0.0f, 0.0f, 90.0f});
        const glm::vec3 up = t.up();
        ps.main.simulationSpace = space;
        ps.main.startLifetime = 5.0f;
        ps.main.startSpeed = 2.0f;
        ps.main.gravity = {0.0f, -3.0f, 0.0f};
        ps.emission.rateOverTime = 10.0f;
        ps.Play();
        world.Step(StepsPerSecond / 2);
        // Half a second gives five births, and stopping keeps those five as the fixed set to
        // compare before and after the move.
        ps.Stop();
        std::vector<Particle> particles = ParticlesOf(ps);
        ASSERT_EQ(particles.size(), 5u);
        // Gravity pulls along world down in either space.
        std::vector<glm::vec3> before;
        for (const Particle& p : particles) {
            const float age = Age(p);
            // WorldPosition gives a world place in either space, so one formula serves both. The
            // local name hides the fixture's world inside this loop.
            const glm::vec3 world = ps.WorldPosition(p);
            ExpectNear(world, glm::vec3(1, 2, 3) + up * (2.0f * age) + ps.main.gravity * (0.5f * age * age), 1e-4f,
                       "in the world");
            before.push_back(world);
        }
        // Has to be read before the emitter is turned, as the old rotation is needed to take the
        // recorded offsets back into its space.
        const glm::quat oldTurn = t.rotation();
        t.SetPosition({5.0f, 0.0f, -1.0f});
        t.SetEulerAngles({0.0f, 90.0f, 0.0f});
        // No step runs between the move and this read, so ages are unchanged and any difference
        // comes from the move alone.
        particles = ParticlesOf(ps);
        for (size_t i = 0; i < particles.size(); ++i) {
            const glm::vec3 expected =
                local ? t.position() + t.rotation() * (glm::inverse(oldTurn) * (before[i] - glm::vec3(1, 2, 3)))
                      : before[i];
            ExpectNear(ps.WorldPosition(particles[i]), expected, 1e-4f, "after the emitter moved");
        }
        ps.Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    }
}

// ---- Stop actions

TEST_F(ParticleSystemTest, TheStopActionAppliesOnceInTheFrameTheLastParticleGoes) {
    for (ParticleSystemStopAction action : {ParticleSystemStopAction::None, ParticleSystemStopAction::Disable,
                                            ParticleSystemStopAction::Destroy, ParticleSystemStopAction::Callback}) {
        const std::string name = "action" + std::to_string(static_cast<int>(action));
        SCOPED_TRACE(name);
        ParticleSystem& ps = AddSystem(name);
        GameObject& go = ps.gameObject();
        // One cycle of 0.3 s: particles at 0.1, 0.2, 0.3 s; the last goes at 0.805 s, in step 49.
        ps.main.loop = false;
        ps.main.duration = 0.3f;
        ps.main.startLifetime = 0.505f;
        ps.main.stopAction = action;
        ps.emission.rateOverTime = 10.0f;
        // The handler refers to this local, so the system must be gone before the iteration ends.
        // The clean-up at the bottom, or the Destroy action itself, sees to that.
        int calls = 0;
        ps.stopped += [&calls, &ps](ParticleSystem& s) {
            ++calls;
            EXPECT_EQ(&s, &ps);
        };
        ps.Play();
        // Step 48 is 0.8 s, just short of the last particle's end at 0.805 s. Emission is over,
        // yet the action must wait.
        world.Step(48);
        ASSERT_TRUE(ps.isPlaying());
        EXPECT_FALSE(ps.isEmitting());
        EXPECT_TRUE(go.activeSelf());
        EXPECT_EQ(calls, 0) << "not while a particle lives";
        world.Step();
        switch (action) {
            case ParticleSystemStopAction::None:
                EXPECT_TRUE(go.activeSelf());
                EXPECT_TRUE(ps.isActiveAndEnabled());
                EXPECT_FALSE(ps.isPlaying());
                break;
            case ParticleSystemStopAction::Disable:
                EXPECT_FALSE(go.activeSelf());
                break;
            case ParticleSystemStopAction::Destroy:
                // Looked up by name because ps and go no longer refer to anything here. This is
                // why each action gets its own object name.
                EXPECT_EQ(world.scene.FindRoot(name), nullptr) << "gone at the end of the frame";
                break;
            case ParticleSystemStopAction::Callback:
                EXPECT_EQ(calls, 1);
                EXPECT_TRUE(go.activeSelf());
                break;
        }
        // A further second with the system idle shows that the action is not repeated. The event
        // is raised for Callback only, so the other actions must leave the counter at 0.
        world.Step(StepsPerSecond);
        EXPECT_EQ(calls, action == ParticleSystemStopAction::Callback ? 1 : 0) << "once";
        // With the Destroy action the object is already gone, and go must not be touched again.
        if (action != ParticleSystemStopAction::Destroy) {
            GameObject::Destroy(go);
            world.Step();
        }
    }
}

TEST_F(ParticleSystemTest, AStoppedSystemFinishesButADisabledOneDoesNot) {
    ParticleSystem& ps = AddSystem("stopped");
    ps.main.stopAction = ParticleSystemStopAction::Callback;
    ps.main.startLifetime = 0.505f;
    ps.emission.rateOverTime = 10.0f;
    int calls = 0;
    ps.stopped += [&calls](ParticleSystem&) { ++calls; };

    // Looping: it finishes only when stopped, once its particles are gone.
    ps.Play();
    world.Step(StepsPerSecond);
    ps.Stop();
    // The last particle, born at 1.0 s, ends at 1.505 s, or 90.3 steps. 60 + 29 = 89 steps is
    // still before that, and the two steps after it go past.
    world.Step(StepsPerSecond / 2 - 1);
    EXPECT_TRUE(ps.isPlaying());
    EXPECT_EQ(calls, 0);
    world.Step(2);
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_EQ(calls, 1);

    // Cleared at once: the next frame.
    ps.Play();
    world.Step(10);
    // Clearing leaves nothing alive, but the handler is not run from within the call. It comes
    // with the next step, so the caller of Stop is not re-entered.
    ps.Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(calls, 1) << "never inside Stop";
    world.Step();
    EXPECT_EQ(calls, 2);

    // Put away while playing: no action, neither now nor when enabled again.
    ps.Play();
    world.Step(10);
    // Disabling also stops and clears, yet it doesn't count as finishing. The count of 2 at the
    // end shows that no finish is left pending to be raised once the system is enabled again.
    ps.SetEnabled(false);
    world.Step(StepsPerSecond);
    ps.SetEnabled(true);
    world.Step(StepsPerSecond);
    EXPECT_EQ(calls, 2);
}

}  // namespace
