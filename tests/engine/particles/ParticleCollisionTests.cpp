/*
 * Puts particles by hand beside, inside or on course for colliders, steps the world and checks two
 * outcomes: the messages recorded on the emitter's object and the particles read back afterwards.
 * A test builds its colliders and emitter first, then sets the particles, steps, and only then
 * reads. Tests that run through several cases in one world destroy the emitter and the collider
 * and step once more, so that nothing from one case can be hit in the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "support/TestWorld.h"

using namespace Engine;

namespace {

// A layer index, not a mask: SetLayer takes it as it is, while collidesWith needs 1 << Tappable,
// which is 256.
constexpr int Tappable = 8;

// Writes down the collision messages its object gets.
class HitRecorder : public Component {
public:
    std::vector<std::string> hits;  // the other object's name, per message
    // Optional; lets a test act from inside the delivery of a message, for example to destroy the
    // object that was hit.
    std::function<void(GameObject&)> onHit;

    // The name is stored before the callback runs, so the record stays complete whatever the
    // callback does to the other object.
    void OnParticleCollision(GameObject& other) override {
        hits.push_back(other.name());
        if (onHit) {
            onHit(other);
        }
    }
};

// Emitters here make no particles of their own: each test sets them where it wants them. They collide
// with the tappable layer and report it.
class ParticleCollisionTest : public ::testing::Test {
protected:
    TestWorld world;

    // A fixed seed makes each test draw the same random numbers on every run.
    ParticleCollisionTest() { Random::InitState(7); }

    // The recorder goes on the emitter's own object because that is where the messages arrive.
    // Play is not called here: particles handed over with SetParticles age, move and collide on
    // each step without it.
    ParticleSystem& AddEmitter(const std::string& name) {
        GameObject& go = world.scene.CreateGameObject(name);
        auto& ps = go.AddComponent<ParticleSystem>();
        ps.emission.rateOverTime = 0.0f;
        ps.collision.enabled = true;
        ps.collision.collidesWith = 1 << Tappable;
        ps.collision.sendCollisionMessages = true;
        go.AddComponent<HitRecorder>();
        return ps;
    }

    // Works for emitters made by AddEmitter, which are sure to have a recorder to dereference.
    static HitRecorder& Recorder(ParticleSystem& ps) { return *ps.gameObject().GetComponent<HitRecorder>(); }

    // The size is a diameter, so the default 0.4 gives a radius of 0.2. Ten seconds of life keep
    // age from killing a particle during these short tests, and make a lifetime loss of 0.25 cost
    // 2.5 seconds.
    static Particle At(const glm::vec3& position, const glm::vec3& velocity = glm::vec3(0.0f),
                       float size = 0.4f) {
        Particle p;
        p.position = position;
        p.velocity = velocity;
        p.size = size;
        p.startLifetime = 10.0f;
        p.remainingLifetime = 10.0f;
        return p;
    }

    // The collider type cannot be deduced from the arguments and has to be named in the call, as
    // in AddCollider<SphereCollider>("wall").
    template <class C>
    C& AddCollider(const std::string& name, const glm::vec3& position = glm::vec3(0.0f), int layer = Tappable) {
        GameObject& go = world.scene.CreateGameObject(name);
        go.SetLayer(layer);
        go.transform().SetPosition(position);
        return go.AddComponent<C>();
    }

    // Returns a copy taken now; a later step does not change it. The vector is sized first because
    // GetParticles fills the storage it is given.
    static std::vector<Particle> ParticlesOf(const ParticleSystem& ps) {
        std::vector<Particle> out(static_cast<size_t>(ps.particleCount()));
        ps.GetParticles(out);
        return out;
    }
};

// ---- What touches

TEST_F(ParticleCollisionTest, EveryColliderKindIsTouchedWithinTheParticlesRadius) {
    enum class Kind { Sphere, Capsule, TurnedBox, Plane, TriggerSphere };
    struct Case {
        const char* name;
        Kind kind;
        glm::vec3 particle;  // a resting particle of size 0.4: radius 0.2
        bool hit;
        float radiusScale = 1.0f;
        bool local = false;  // the emitter at (5, 0, 0) turned 90 degrees about up, simulating locally
    };
    // The pairs sit just either side of the contact distance, shape plus particle radius. For the
    // sphere that is 0.5 + 0.2 = 0.7, or 0.9 with the radius doubled; for the capsule 0.25 + 0.2 =
    // 0.45 at the side and 0.75 + 0.2 = 0.95 at the top; for the turned box 0.707 + 0.2 = 0.907.
    // In the local cases a 90 degree turn carries (0, 0, -5) to (-5, 0, 0), and the emitter's x =
    // 5 brings it to the origin, while (0, 0, 5) lands at x = 10.
    const Case cases[] = {
        {"sphere, touching", Kind::Sphere, {0.69f, 0.0f, 0.0f}, true},
        {"sphere, just apart", Kind::Sphere, {0.71f, 0.0f, 0.0f}, false},
        {"sphere, a doubled radius reaches", Kind::Sphere, {0.89f, 0.0f, 0.0f}, true, 2.0f},
        {"sphere, inside", Kind::Sphere, {0.1f, 0.1f, 0.0f}, true},
        {"capsule side, touching", Kind::Capsule, {0.44f, 0.3f, 0.0f}, true},
        {"capsule side, apart", Kind::Capsule, {0.46f, 0.3f, 0.0f}, false},
        {"capsule top, touching", Kind::Capsule, {0.0f, 0.94f, 0.0f}, true},
        {"capsule top, apart", Kind::Capsule, {0.0f, 0.96f, 0.0f}, false},
        {"turned box, at its edge", Kind::TurnedBox, {0.9f, 0.0f, 0.0f}, true},
        {"turned box, off its edge", Kind::TurnedBox, {0.92f, 0.0f, 0.0f}, false},
        {"turned box, inside", Kind::TurnedBox, {0.0f, 0.5f, 0.0f}, true},
        {"plane, just above", Kind::Plane, {3.0f, 0.19f, -4.0f}, true},
        {"plane, above", Kind::Plane, {3.0f, 0.21f, -4.0f}, false},
        {"plane, well below: one-sided", Kind::Plane, {0.0f, -0.5f, 0.0f}, false},
        {"trigger: only detects", Kind::TriggerSphere, {0.0f, 0.0f, 0.0f}, false},
        {"local space, on the sphere", Kind::Sphere, {0.0f, 0.0f, -5.0f}, true, 1.0f, true},
        {"local space, away from it", Kind::Sphere, {0.0f, 0.0f, 5.0f}, false, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* target = nullptr;
        switch (c.kind) {
            case Kind::Sphere:
            // Both kinds share one shape, and the trigger case puts the particle at its centre, so
            // a miss there can come only from the trigger flag.
            case Kind::TriggerSphere: {
                auto& sphere = AddCollider<SphereCollider>("target");
                sphere.SetIsTrigger(c.kind == Kind::TriggerSphere);
                target = &sphere.gameObject();
                break;
            }
            case Kind::Capsule: {
                auto& capsule = AddCollider<CapsuleCollider>("target");
                capsule.SetRadius(0.25f);
                capsule.SetHeight(1.5f);
                target = &capsule.gameObject();
                break;
            }
            case Kind::TurnedBox: {
                auto& box = AddCollider<BoxCollider>("target");
                box.SetSize({1.0f, 2.0f, 1.0f});
                box.transform().SetEulerAngles({0.0f, 45.0f, 0.0f});  // a corner 0.707 out along x
                target = &box.gameObject();
                break;
            }
            case Kind::Plane:
                target = &AddCollider<PlaneCollider>("target").gameObject();
                break;
        }
        ParticleSystem& ps = AddEmitter("emitter");
        ps.collision.radiusScale = c.radiusScale;
        // Must be set before the step, as the particle's position is then read in the emitter's
        // space instead of the world's.
        if (c.local) {
            ps.main.simulationSpace = ParticleSystemSimulationSpace::Local;
            ps.transform().SetPosition({5.0f, 0.0f, 0.0f});
            ps.transform().SetEulerAngles({0.0f, 90.0f, 0.0f});
        }
        const std::vector<Particle> one = {At(c.particle)};
        ps.SetParticles(one);
        world.Step();
        // Comparing the whole list also catches a second message for the same contact.
        EXPECT_EQ(Recorder(ps).hits, c.hit ? std::vector<std::string>{"target"} : std::vector<std::string>{});
        // Destroyed objects go at the end of a frame, so the step below is what clears the scene
        // for the next case.
        GameObject::Destroy(ps.gameObject());
        GameObject::Destroy(*target);
        world.Step();
    }
}

TEST_F(ParticleCollisionTest, FastParticlesAreSweptAlongTheirStepAndStopWhereTheyTouch) {
    // One unit a step across a thin shape: neither end of the step touches it.
    enum class Kind { Sphere, Capsule, Box, Plane };
    struct Case {
        const char* name;
        Kind kind;
        glm::vec3 from;
        glm::vec3 velocity;
        glm::vec3 stop;  // the centre where a particle of radius 0.05 first touches
    };
    // At 60 units a second one step covers 1 unit, from 0.5 before the centre to 0.5 beyond it.
    // Contact starts at 0.1 + 0.05 = 0.15, so testing the end points alone would miss it. For the
    // plane the stop is one particle radius above the surface.
    const Case cases[] = {
        {"sphere", Kind::Sphere, {-0.5f, 0.0f, 0.0f}, {60.0f, 0.0f, 0.0f}, {-0.15f, 0.0f, 0.0f}},
        {"capsule", Kind::Capsule, {0.0f, 0.2f, -0.5f}, {0.0f, 0.0f, 60.0f}, {0.0f, 0.2f, -0.15f}},
        {"box", Kind::Box, {-0.5f, 0.0f, 0.0f}, {60.0f, 0.0f, 0.0f}, {-0.15f, 0.0f, 0.0f}},
        {"plane", Kind::Plane, {0.0f, 0.5f, 0.0f}, {0.0f, -60.0f, 0.0f}, {0.0f, 0.05f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* target = nullptr;
        switch (c.kind) {
            case Kind::Sphere: {
                auto& sphere = AddCollider<SphereCollider>("target");
                sphere.SetRadius(0.1f);
                target = &sphere.gameObject();
                break;
            }
            case Kind::Capsule: {
                auto& capsule = AddCollider<CapsuleCollider>("target");
                // With height 1 and radius 0.1 the straight part reaches 0.4 up and down, so the
                // particle at y = 0.2 meets the side and not a cap.
                capsule.SetRadius(0.1f);
                capsule.SetHeight(1.0f);
                target = &capsule.gameObject();
                break;
            }
            case Kind::Box: {
                auto& box = AddCollider<BoxCollider>("target");
                box.SetSize(glm::vec3(0.2f));
                target = &box.gameObject();
                break;
            }
            case Kind::Plane:
                target = &AddCollider<PlaneCollider>("target").gameObject();
                break;
        }
        ParticleSystem& ps = AddEmitter("emitter");
        const std::vector<Particle> one = {At(c.from, c.velocity, 0.1f)};
        ps.SetParticles(one);
        world.Step();
        EXPECT_EQ(Recorder(ps).hits.size(), 1u);
        const std::vector<Particle> after = ParticlesOf(ps);
        // Has to stop the test on failure, because the loop below indexes the first particle.
        ASSERT_EQ(after.size(), 1u);
        // The particle rests at the point of contact; what was left of the step after the touch is
        // not travelled.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(after[0].position[i], c.stop[i], 1e-3f) << "axis " << i;
            EXPECT_NEAR(after[0].velocity[i], 0.0f, 1e-3f) << "head-on, no bounce: it stops, axis " << i;
        }
        GameObject::Destroy(ps.gameObject());
        GameObject::Destroy(*target);
        world.Step();
    }
}

TEST_F(ParticleCollisionTest, BounceSendsBackItsShareOfTheSpeedIntoTheSurface) {
    for (float bounce : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE("bounce " + std::to_string(bounce));
        PlaneCollider& ground = AddCollider<PlaneCollider>("ground");
        ParticleSystem& ps = AddEmitter("emitter");
        ps.collision.bounce = bounce;
        // Size 0.2 is a radius of 0.1, so 0.4 lies between the particle and the ground. Falling 3
        // / 60 = 0.05 a step, it touches after about eight steps, well within the limit of 30.
        const std::vector<Particle> one = {At({0.0f, 0.5f, 0.0f}, {1.0f, -3.0f, 0.0f}, 0.2f)};
        ps.SetParticles(one);
        int steps = 0;
        // Stops on the step of the first contact, so that the velocity read below is the one the
        // bounce left, before further steps can bring another touch.
        while (Recorder(ps).hits.empty() && steps < 30) {
            world.Step();
            ++steps;
        }
        ASSERT_EQ(Recorder(ps).hits.size(), 1u);
        const Particle p = ParticlesOf(ps).at(0);
        EXPECT_NEAR(p.velocity.x, 1.0f, 1e-4f) << "along the ground, untouched";
        // Only the part of the velocity into the surface is scaled and reversed: -3 becomes 0, 1.5
        // or 3.
        EXPECT_NEAR(p.velocity.y, 3.0f * bounce, 1e-4f);
        EXPECT_GE(p.position.y, 0.1f - 1e-4f) << "never through the ground";
        GameObject::Destroy(ps.gameObject());
        GameObject::Destroy(ground.gameObject());
        world.Step();
    }
}

// ---- Layers, lifetime, messages

TEST_F(ParticleCollisionTest, OnlyMaskedLayersAreHitAndLifetimeLossCanKill) {
    AddCollider<SphereCollider>("dude", {0.0f, 0.0f, 0.0f});
    AddCollider<SphereCollider>("wall", {3.0f, 0.0f, 0.0f}, 3);
    ParticleSystem& ps = AddEmitter("explosion");
    // A loss of 1 takes the whole start lifetime, which kills the particle at its first hit; its
    // message is still delivered.
    ps.collision.lifetimeLoss = 1.0f;
    const std::vector<Particle> two = {At({0.0f, 0.0f, 0.0f}), At({3.0f, 0.0f, 0.0f})};
    ps.SetParticles(two);
    world.Step();
    EXPECT_EQ(Recorder(ps).hits, std::vector<std::string>{"dude"}) << "layer 3 is not in the mask";
    std::vector<Particle> left = ParticlesOf(ps);
    ASSERT_EQ(left.size(), 1u) << "the one that hit died";
    EXPECT_FLOAT_EQ(left[0].position.x, 3.0f);

    // All mask bits are set now, so the wall on layer 3 is hit as well. The survivor has then aged
    // two steps and lost 0.25 * 10 = 2.5 seconds.
    ps.collision.collidesWith = ~0;
    ps.collision.lifetimeLoss = 0.25f;
    world.Step();
    EXPECT_EQ(Recorder(ps).hits, (std::vector<std::string>{"dude", "wall"}));
    left = ParticlesOf(ps);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NEAR(left[0].remainingLifetime, 10.0f - 2.0f / 60.0f - 2.5f, 1e-4f)
        << "a quarter of its start lifetime lost";

    // The particle still rests inside the wall and is hit again on this step, so the total loss
    // grows to 5 seconds although no message is sent.
    ps.collision.sendCollisionMessages = false;
    world.Step();
    EXPECT_EQ(Recorder(ps).hits.size(), 2u) << "no message without sendCollisionMessages";
    EXPECT_NEAR(ParticlesOf(ps).at(0).remainingLifetime, 10.0f - 3.0f / 60.0f - 5.0f, 1e-4f) << "still hit";

    // From here on the particle only ages: one more sixtieth of a second goes and the loss stays
    // at 5.
    ps.collision.enabled = false;
    world.Step();
    EXPECT_NEAR(ParticlesOf(ps).at(0).remainingLifetime, 10.0f - 4.0f / 60.0f - 5.0f, 1e-4f) << "no collisions";
}

TEST_F(ParticleCollisionTest, CollidersOfOtherScenesTriggersAndObjectsOnTheirWayOutAreNotHit) {
    // It runs on the same loop and its sphere sits at the origin on the tappable layer, exactly
    // where the first particle is, so the scene is the one thing that keeps them apart.
    Scene loading(world.loop, "Loading");  // another scene loaded beside the game's
    GameObject& elsewhere = loading.CreateGameObject("elsewhere");
    elsewhere.SetLayer(Tappable);
    elsewhere.AddComponent<SphereCollider>();
    AddCollider<SphereCollider>("trigger", {3.0f, 0.0f, 0.0f}).SetIsTrigger(true);
    SphereCollider& going = AddCollider<SphereCollider>("going", {6.0f, 0.0f, 0.0f});
    AddCollider<SphereCollider>("dude", {9.0f, 0.0f, 0.0f});
    ParticleSystem& ps = AddEmitter("explosion");
    ps.collision.lifetimeLoss = 0.5f;
    // Neighbours are 3 apart and contact needs 0.7, so each particle can meet just the one
    // collider placed on it.
    const std::vector<Particle> four = {At({0.0f, 0.0f, 0.0f}), At({3.0f, 0.0f, 0.0f}), At({6.0f, 0.0f, 0.0f}),
                                        At({9.0f, 0.0f, 0.0f})};
    ps.SetParticles(four);
    // Called before the step, so the collider is still in place while the particles move and must
    // be passed over because it is marked to go.
    GameObject::Destroy(going.gameObject());  // goes at the end of this frame
    world.Step();
    EXPECT_EQ(Recorder(ps).hits, std::vector<std::string>{"dude"});
    const std::vector<Particle> left = ParticlesOf(ps);
    ASSERT_EQ(left.size(), 4u);
    // The particles come back in the order they were set, which lets an index name the collider
    // each one rested on.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(left[i].remainingLifetime, 10.0f - 1.0f / 60.0f, 1e-4f) << "particle " << i << " was not hit";
    }
    EXPECT_NEAR(left[3].remainingLifetime, 10.0f - 1.0f / 60.0f - 5.0f, 1e-4f) << "the dude's was";
}

TEST_F(ParticleCollisionTest, EachLiveComponentGetsOneMessagePerColliderEachFrameAfterEverySystemStepped) {
    AddCollider<SphereCollider>("a", {0.0f, 0.0f, 0.0f});
    SphereCollider& b = AddCollider<SphereCollider>("b", {3.0f, 0.0f, 0.0f});
    // A recorder on the struck object, there to show that messages go to the emitter's side alone.
    b.gameObject().AddComponent<HitRecorder>();
    ParticleSystem& first = AddEmitter("first");
    auto& second = first.gameObject().AddComponent<HitRecorder>();
    auto& off = first.gameObject().AddComponent<HitRecorder>();
    // The emitter's object now has three recorders: the one from AddEmitter, a second enabled one,
    // and this one, which must stay silent.
    off.SetEnabled(false);
    // Five particles on a, two on b.
    std::vector<Particle> particles;
    // Spread over x 0 to 0.2, so all five lie inside the same sphere.
    for (int i = 0; i < 5; ++i) {
        particles.push_back(At({0.05f * static_cast<float>(i), 0.0f, 0.0f}));
    }
    particles.push_back(At({3.0f, 0.1f, 0.0f}));
    particles.push_back(At({3.0f, -0.1f, 0.0f}));
    first.SetParticles(particles);
    // Enabled after the first, so it steps after it: the first's messages must wait for it.
    ParticleSystem& later = AddEmitter("later");
    // Three particles at time zero and no looping, so its count goes from 0 to 3 on its first step
    // and is not added to by a repeat.
    later.emission.bursts = {{0.0f, 3.0f}};
    later.main.loop = false;
    std::vector<int> laterCounts;
    // Notes the other system's count at the moment of delivery. A message sent during the first
    // system's own step would still see 0.
    Recorder(first).onHit = [&](GameObject&) { laterCounts.push_back(later.particleCount()); };
    later.Play();

    world.Step(3);
    // Seven contacts a frame shrink to two messages, one for each collider, and a particle that
    // stays in contact is reported again on the next frame.
    const std::vector<std::string> threeFrames = {"a", "b", "a", "b", "a", "b"};
    EXPECT_EQ(Recorder(first).hits, threeFrames);
    EXPECT_EQ(second.hits, threeFrames) << "every component of the emitter's object";
    EXPECT_TRUE(off.hits.empty()) << "a disabled component is left out";
    EXPECT_TRUE(b.gameObject().GetComponent<HitRecorder>()->hits.empty()) << "the collider's object is not told";
    ASSERT_FALSE(laterCounts.empty());
    EXPECT_EQ(laterCounts.front(), 3) << "delivered after the later system's step of the same frame";
}

TEST_F(ParticleCollisionTest, HandlersMayDeactivateAndDestroyWhileMessagesAreDelivered) {
    SphereCollider& target = AddCollider<SphereCollider>("target");
    ParticleSystem& first = AddEmitter("first");
    ParticleSystem& second = AddEmitter("second");
    const std::vector<Particle> one = {At({0.0f, 0.0f, 0.0f})};
    first.SetParticles(one);
    second.SetParticles(one);
    // Kept so that the handler can check that it is given the struck object itself, not just one
    // of the same name.
    GameObject* targetObject = &target.gameObject();
    // Both emitters touch the target on the same step, and the first one's message is delivered
    // first. The handler then switches off the second while its message is still waiting and
    // destroys the target both of them hit.
    Recorder(first).onHit = [&](GameObject& other) {
        EXPECT_EQ(&other, targetObject);
        second.gameObject().SetActive(false);
        GameObject::Destroy(other);
    };
    world.Step();
    EXPECT_EQ(Recorder(first).hits.size(), 1u);
    EXPECT_TRUE(Recorder(second).hits.empty()) << "its emitter was deactivated before its turn";
    // The target is gone by the end of the same step, so it is looked up by name instead of
    // through the earlier reference.
    EXPECT_EQ(world.scene.FindRoot("target"), nullptr);
    world.Step();
    EXPECT_EQ(Recorder(first).hits.size(), 1u) << "nothing left to hit";
    // Losing the collider does not take the particle that touched it.
    EXPECT_EQ(first.particleCount(), 1);
}

}  // namespace
