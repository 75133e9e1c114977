/*
 * Casts rays at spheres, capsules, boxes and planes and compares the reported object, distance,
 * point and normal with values worked out by hand. Each table row gets its own TestWorld, so
 * colliders from one row cannot be met by the next. Queries go through static Physics functions
 * that take no scene, so the live colliders and the setting for hitting triggers are shared by the
 * whole process. The remaining tests cover unnormalised directions, layer and trigger filters, the
 * enabled and active states, and refused shape values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/physics/SphereCollider.h"
#include "support/TestWorld.h"

using namespace Engine;

namespace {

// An absolute bound. Expected distances stay near 10 or below, where neighbouring floats are about
// 1e-6 apart, so this leaves room for rounding in the rotations yet still catches a wrong formula.
constexpr float Tolerance = 1e-4f;
// Also half the diagonal of a 2 by 2 square, which is how far a corner of the size 2 box reaches
// once it is turned 45 degrees.
const float Root2 = std::sqrt(2.0f);

// The object gets no parent, so its local scale is its whole scale. The scene holds the object;
// the returned reference is for adding a collider while that scene lives.
GameObject& Place(Scene& scene, const char* name, glm::vec3 position, glm::vec3 euler = {0, 0, 0},
                  glm::vec3 scale = {1, 1, 1}) {
    GameObject& go = scene.CreateGameObject(name);
    go.transform().SetPosition(position);
    go.transform().SetEulerAngles(euler);
    go.transform().SetLocalScale(scale);
    return go;
}

// The object keeps a scale of 1, so the radius is already in world units: a default ball at z = 5
// has its near surface at z = 4.
SphereCollider& Sphere(Scene& scene, const char* name, glm::vec3 position, float radius = 1.0f) {
    auto& s = Place(scene, name, position).AddComponent<SphereCollider>();
    s.SetRadius(radius);
    return s;
}

// Each axis has its own non-fatal check, so one failure does not hide the others, and the trace
// tells a wrong point from a wrong normal.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.x, expected.x, Tolerance);
    EXPECT_NEAR(actual.y, expected.y, Tolerance);
    EXPECT_NEAR(actual.z, expected.z, Tolerance);
}

// One row of the shape table. When hitObject is null the last three fields are not read, so such
// rows fill them with zeros.
struct ShapeCase {
    const char* name;
    // Runs inside the loop, on the row's own scene, and not while the table is being built.
    std::function<void(Scene&)> build;
    Ray ray;
    float maxDistance;
    const char* hitObject;  // null: a miss
    float distance;
    glm::vec3 point;
    glm::vec3 normal;
};

class RaycastTest : public ::testing::Test {
protected:
    // Runs after each test, even one that a failed ASSERT cut short, so a row that turned trigger
    // hits off cannot change the tests that follow.
    ~RaycastTest() override { Physics::SetQueriesHitTriggers(true); }
};

}  // namespace

TEST_F(RaycastTest, ShapesAreHitAtTheirExactSurface) {
    const Ray alongZ({0, 0, 0}, {0, 0, 1});
    const float inf = Physics::Infinity;
    const std::vector<ShapeCase> cases = {
        {"sphere, straight on",
         [](Scene& s) {
             Sphere(s, "ball", {0, 0, 5});
         },
         alongZ,
         inf,
         "ball",
         4,
         {0, 0, 4},
         {0, 0, -1}},
        {"sphere, off centre",
         [](Scene& s) {
             // An offset of 0.6 on a unit sphere leaves a depth of sqrt(1 - 0.36) = 0.8, so the
             // ray enters at z = 5 - 0.8 = 4.2 and the normal is (0.6, 0, -0.8).
             Sphere(s, "ball", {0, 0, 5});
         },
         Ray({0.6f, 0, 0}, {0, 0, 1}),
         inf,
         "ball",
         4.2f,
         {0.6f, 0, 4.2f},
         {0.6f, 0, -0.8f}},
        {"sphere radius grows with the largest scale axis",
         [](Scene& s) {
             // The axis is chosen by size without its sign: -3 counts as 3, the radius becomes 0.5
             // * 3 = 1.5 and the surface lies at 10 - 1.5 = 8.5.
             Place(s, "ball", {0, 0, 10}, {0, 0, 0}, {1, -3, 2})
                 .AddComponent<SphereCollider>()
                 .SetRadius(0.5f);
         },
         alongZ,
         inf,
         "ball",
         8.5f,
         {0, 0, 8.5f},
         {0, 0, -1}},
        {"sphere centre is in object space",
         [](Scene& s) {
             // The scale acts on both centre and radius: the centre lands at x = 2 and the radius
             // becomes 1, so a ray rising from y = -5 touches at y = -1 after 4 units.
             auto& c = Place(s, "ball", {0, 0, 0}, {0, 0, 0}, {2, 2, 2}).AddComponent<SphereCollider>();
             c.SetCenter({1, 0, 0});
             c.SetRadius(0.5f);
         },
         Ray({2, -5, 0}, {0, 1, 0}),
         inf,
         "ball",
         4,
         {2, -1, 0},
         {0, -1, 0}},
        {"capsule side",
         [](Scene& s) {
             // No direction is set, so the capsule stands along Y and this ray meets the straight
             // part at 5 - 0.5 = 4.5.
             auto& c = Place(s, "pill", {0, 0, 5}).AddComponent<CapsuleCollider>();
             c.SetRadius(0.5f);
             c.SetHeight(3);
         },
         alongZ,
         inf,
         "pill",
         4.5f,
         {0, 0, 4.5f},
         {0, 0, -1}},
        {"capsule tip",
         [](Scene& s) {
             // The height includes both round ends. A height of 3 puts the top at y = 1.5, which
             // is 3.5 below the start; were the ends added on top, the distance would be 3.
             auto& c = Place(s, "pill", {0, 0, 5}).AddComponent<CapsuleCollider>();
             c.SetRadius(0.5f);
             c.SetHeight(3);
         },
         Ray({0, 5, 5}, {0, -1, 0}),
         inf,
         "pill",
         3.5f,
         {0, 1.5f, 5},
         {0, 1, 0}},
        {"capsule end cap, off the axis",
         [](Scene& s) {
             // The upper cap is centred at y = 1.5 - 0.5 = 1. At y = 1.3 the ray passes 0.3 above
             // that, leaving a depth of sqrt(0.25 - 0.09) = 0.4, hence z = 4.6 and the normal (0,
             // 0.3, -0.4) / 0.5.
             auto& c = Place(s, "pill", {0, 0, 5}).AddComponent<CapsuleCollider>();
             c.SetRadius(0.5f);
             c.SetHeight(3);
         },
         Ray({0, 1.3f, 0}, {0, 0, 1}),
         inf,
         "pill",
         4.6f,
         {0, 1.3f, 4.6f},
         {0, 0.6f, -0.8f}},
        {"capsule along X, stretched by the scale on that axis",
         [](Scene& s) {
             // The height is left at its default. A tip at x = -2 under a scale of 2 rests on that
             // default being 2, so changing it breaks this row.
             auto& c = Place(s, "pill", {0, 0, 0}, {0, 0, 0}, {2, 1, 1}).AddComponent<CapsuleCollider>();
             c.SetDirection(CapsuleCollider::X);
         },
         Ray({-10, 0, 0}, {1, 0, 0}),
         inf,
         "pill",
         8,
         {-2, 0, 0},
         {-1, 0, 0}},
        {"capsule whose scaled radius outgrows its height is a sphere",
         [](Scene& s) {
             auto& c = Place(s, "pill", {0, 0, 0}, {0, 0, 0}, {1, 2, 1}).AddComponent<CapsuleCollider>();
             c.SetDirection(CapsuleCollider::X);
         },
         Ray({-10, 0, 0}, {1, 0, 0}),
         inf,
         "pill",
         9,
         {-1, 0, 0},
         {-1, 0, 0}},
        {"capsule turned with its object",
         [](Scene& s) {
             // A turn of 90 degrees about Z lays the capsule's Y axis along X, so half of the
             // height 4 reaches x = 2, which is 8 from the start.
             auto& c = Place(s, "pill", {0, 0, 0}, {0, 0, 90}).AddComponent<CapsuleCollider>();
             c.SetHeight(4);
         },
         Ray({10, 0, 0}, {-1, 0, 0}),
         inf,
         "pill",
         8,
         {2, 0, 0},
         {1, 0, 0}},
        {"box, straight on",
         [](Scene& s) {
             // SetSize takes full edge lengths: 2 means 1 to each side of the centre, so the near
             // face is at z = 4.
             Place(s, "crate", {0, 0, 5}).AddComponent<BoxCollider>().SetSize({2, 2, 2});
         },
         alongZ,
         inf,
         "crate",
         4,
         {0, 0, 4},
         {0, 0, -1}},
        {"box turned 45 degrees about Y",
         [](Scene& s) {
             // The nearest corner is at z = 5 - Root2. From there the face recedes one unit in z
             // for each unit in x, so at x = 0.5 the hit is 0.5 farther, at about 4.086.
             Place(s, "crate", {0, 0, 5}, {0, 45, 0}).AddComponent<BoxCollider>().SetSize({2, 2, 2});
         },
         Ray({0.5f, 0, 0}, {0, 0, 1}),
         inf,
         "crate",
         5.5f - Root2,
         {0.5f, 0, 5.5f - Root2},
         {1 / Root2, 0, -1 / Root2}},
        {"box turned and scaled: its long local X now lies along Z",
         [](Scene& s) {
             // The scale acts before the turn. The default edge of 1 becomes 2 along local X,
             // which then points along Z, giving a face at 5 - 1 = 4; in the other order it would
             // be 4.5.
             Place(s, "crate", {0, 0, 5}, {0, 90, 0}, {2, 1, 1}).AddComponent<BoxCollider>();
         },
         alongZ,
         inf,
         "crate",
         4,
         {0, 0, 4},
         {0, 0, -1}},
        {"box turned and scaled, seen from the side",
         [](Scene& s) {
             // Same box as in the row before, hit across its short side: the half width is 0.5, so
             // the face is at x = -0.5.
             Place(s, "crate", {0, 0, 5}, {0, 90, 0}, {2, 1, 1}).AddComponent<BoxCollider>();
         },
         Ray({-5, 0, 5}, {1, 0, 0}),
         inf,
         "crate",
         4.5f,
         {-0.5f, 0, 5},
         {-1, 0, 0}},
        {"box skewed by a turn under its parent's uneven scale",
         [](Scene& s) {
             // The parent stretches X after the child has turned, so the box becomes a skewed
             // shape that no single turn and scale can describe. The face obeys x / 2 + z = Root2
             // / 2, so at z = 0.2 it lies at x = Root2 - 0.4, and its normal is along (1, 0, 2).
             GameObject& parent = Place(s, "parent", {0, 0, 0}, {0, 0, 0}, {2, 1, 1});
             GameObject& child = s.CreateGameObject("crate", &parent.transform());
             child.transform().SetLocalEulerAngles({0, 45, 0});
             child.AddComponent<BoxCollider>();
         },
         // In box space the ray meets the local +Z face, whose world normal leans by the parent's scale.
         Ray({10, 0, 0.2f}, {-1, 0, 0}),
         inf,
         "crate",
         10.4f - Root2,
         {Root2 - 0.4f, 0, 0.2f},
         glm::vec3(1, 0, 2) / std::sqrt(5.0f)},
        {"box centre turns with its object",
         [](Scene& s) {
             // The turn about Y carries the centre offset from (0, 0, 3) to (3, 0, 0). The ray
             // runs along x = 3 and would miss if the offset stayed unturned.
             Place(s, "crate", {0, 0, 0}, {0, 90, 0}).AddComponent<BoxCollider>().SetCenter({0, 0, 3});
         },
         Ray({3, 0, -5}, {0, 0, 1}),
         inf,
         "crate",
         4.5f,
         {3, 0, -0.5f},
         {0, 0, -1}},
        {"ground plane from above",
         [](Scene& s) {
             // The direction (0, -1, 1) moves as far along Z as it falls. Dropping 4 units to y =
             // 1 therefore ends at z = 4, after a path of 4 * Root2.
             Place(s, "ground", {0, 1, 0}).AddComponent<PlaneCollider>();
         },
         Ray({0, 5, 0}, {0, -1, 1}),
         inf,
         "ground",
         4 * Root2,
         {0, 1, 4},
         {0, 1, 0}},
        {"ground plane from beneath is passed through",
         [](Scene& s) {
             // The plane has one solid side only: this ray crosses y = 1 but travels along the
             // normal, so it must report nothing.
             Place(s, "ground", {0, 1, 0}).AddComponent<PlaneCollider>();
         },
         Ray({0, -5, 0}, {0, 1, 0}),
         inf,
         nullptr,
         0,
         {},
         {}},
        {"ray passing beside a sphere",
         [](Scene& s) {
             // The ray passes 3 from the centre, well outside the radius of 1.
             Sphere(s, "ball", {3, 0, 5});
         },
         alongZ,
         inf,
         nullptr,
         0,
         {},
         {}},
        {"sphere behind the ray",
         [](Scene& s) {
             // The ray's line does cross this sphere, but only at negative distances, which must
             // not count.
             Sphere(s, "ball", {0, 0, -5});
         },
         alongZ,
         inf,
         nullptr,
         0,
         {},
         {}},
        {"sphere beyond the max distance",
         [](Scene& s) {
             // The limit applies to the distance of the surface, which is 4 here, so 3.9 falls
             // just short.
             Sphere(s, "ball", {0, 0, 5});
         },
         alongZ,
         3.9f,
         nullptr,
         0,
         {},
         {}},
        {"sphere exactly at the max distance",
         [](Scene& s) {
             // The limit is inclusive: a surface at 4 is still hit with a maximum of 4.
             Sphere(s, "ball", {0, 0, 5});
         },
         alongZ,
         4,
         "ball",
         4,
         {0, 0, 4},
         {0, 0, -1}},
        {"the nearest of several, whatever order they came in",
         [](Scene& s) {
             // The farthest is added first and the nearest last, so a query that stopped at the
             // first collider it found would report the wrong one. The surfaces lie at 9, 6.5 and
             // 4.
             Sphere(s, "far", {0, 0, 10});
             Place(s, "middle", {0, 0, 7}).AddComponent<BoxCollider>();
             Sphere(s, "near", {0, 0, 5});
         },
         alongZ,
         inf,
         "near",
         4,
         {0, 0, 4},
         {0, 0, -1}},
        {"a far collider is not hit through a near one that the max distance still reaches",
         [](Scene& s) {
             // Here the nearest comes first and both surfaces, at 4 and 9, lie within 20. Testing
             // each collider against the original limit alone and keeping the latest hit would
             // return the far one.
             Sphere(s, "near", {0, 0, 5});
             Sphere(s, "far", {0, 0, 10});
         },
         alongZ,
         20,
         "near",
         4,
         {0, 0, 4},
         {0, 0, -1}},
        // Starting inside a solid counts as touching it at once: distance 0, at the origin, facing back.
        {"ray starting inside a sphere",
         [](Scene& s) {
             Sphere(s, "ball", {0, 0, 0.5f});
         },
         alongZ,
         inf,
         "ball",
         0,
         {0, 0, 0},
         {0, 0, -1}},
        {"ray starting inside a capsule",
         [](Scene& s) {
             // The origin is 0.8 below the centre, so it lies near the capsule's lower end and not
             // in its middle.
             Place(s, "pill", {0, 0.8f, 0}).AddComponent<CapsuleCollider>();
         },
         alongZ,
         inf,
         "pill",
         0,
         {0, 0, 0},
         {0, 0, -1}},
        {"ray starting inside a turned box",
         [](Scene& s) {
             // The origin is 0.3 from the centre and the half edge is 0.5, so it is inside
             // whichever way the box is turned.
             Place(s, "crate", {0.3f, 0, 0}, {30, 20, 10}).AddComponent<BoxCollider>();
         },
         alongZ,
         inf,
         "crate",
         0,
         {0, 0, 0},
         {0, 0, -1}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row and destroyed at the end of the pass, which the collider count
        // after the loop relies on.
        TestWorld world;
        c.build(world.scene);
        RaycastHit hit;
        const bool found = Physics::Raycast(c.ray, hit, c.maxDistance, Physics::AllLayers);
        // Stops the whole test on a mismatch, because the checks below would read a hit that was
        // not filled in as expected.
        ASSERT_EQ(found, c.hitObject != nullptr);
        // The overload without a hit result must agree with the one that fills it in.
        EXPECT_EQ(Physics::Raycast(c.ray, c.maxDistance, Physics::AllLayers), found);
        if (!found) {
            continue;
        }
        ASSERT_NE(hit.gameObject, nullptr);
        EXPECT_EQ(hit.gameObject->name(), c.hitObject);
        EXPECT_EQ(&hit.collider->gameObject(), hit.gameObject);
        EXPECT_NEAR(hit.distance, c.distance, Tolerance);
        ExpectNear(hit.point, c.point, "point");
        ExpectNear(hit.normal, c.normal, "normal");
    }
    EXPECT_EQ(Physics::ColliderCount(), 0u);  // every world took its colliders with it
}

// Raycast has to cope with a direction whose length is not 1. With a length of 3, a distance
// counted in direction lengths would come out as 4 / 3 instead of 4.
TEST_F(RaycastTest, DistancesAreInWorldUnitsEvenForAnUnnormalisedDirection) {
    TestWorld world;
    Sphere(world.scene, "ball", {0, 0, 5});
    Ray ray;
    // Set through the field after default construction, so the length of 3 reaches the query as it
    // is.
    ray.direction = {0, 0, 3};
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_NEAR(hit.distance, 4, Tolerance);
    ExpectNear(hit.point, {0, 0, 4}, "point");
    // A zero direction has no line to follow and cannot be normalised; the query must answer with
    // a miss.
    ray.direction = {0, 0, 0};
    EXPECT_FALSE(Physics::Raycast(ray));
}

// Each row puts one sphere straight ahead, so the outcome depends on the filters alone: the layer
// must be in the mask, and a trigger must also be let through by the query's mode or, under
// UseGlobal, by the global setting.
TEST_F(RaycastTest, LayerMasksAndTriggerSettingsFilterColliders) {
    constexpr auto UseGlobal = QueryTriggerInteraction::UseGlobal;
    constexpr auto Ignore = QueryTriggerInteraction::Ignore;
    constexpr auto Collide = QueryTriggerInteraction::Collide;
    struct FilterCase {
        const char* name;
        int layer;
        bool trigger;
        bool globalHitsTriggers;
        // Bit n stands for layer n: 1 << 8 admits layer 8 alone and ~(1 << 8) admits the others.
        int mask;
        QueryTriggerInteraction query;
        bool hits;
    };
    // In the layer 31 row the bit is shifted as unsigned and then cast, since it is the sign bit
    // of the int mask. That mask is negative, so testing it with "greater than zero" would lose
    // the layer.
    const std::vector<FilterCase> cases = {
        {"layer 8 in the mask", 8, false, true, 1 << 8, UseGlobal, true},
        {"layer 8 masked out", 8, false, true, ~(1 << 8), UseGlobal, false},
        {"layer 31 in the mask", 31, false, true, static_cast<int>(1u << 31), UseGlobal, true},
        {"default layers see layer 0", 0, false, true, Physics::DefaultRaycastLayers, UseGlobal, true},
        {"default layers skip Ignore Raycast", Physics::IgnoreRaycastLayer, false, true,
         Physics::DefaultRaycastLayers, UseGlobal, false},
        {"all layers see Ignore Raycast", Physics::IgnoreRaycastLayer, false, true, Physics::AllLayers,
         UseGlobal, true},
        {"trigger, global on", 0, true, true, Physics::AllLayers, UseGlobal, true},
        {"trigger, global off", 0, true, false, Physics::AllLayers, UseGlobal, false},
        {"trigger, global off, query collides", 0, true, false, Physics::AllLayers, Collide, true},
        {"trigger, global on, query ignores", 0, true, true, Physics::AllLayers, Ignore, false},
        {"solid, query ignores triggers", 0, false, true, Physics::AllLayers, Ignore, true},
        {"a trigger on a masked-out layer is missed even when triggers count", 8, true, true, ~(1 << 8),
         Collide, false},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        SphereCollider& s = Sphere(world.scene, "ball", {0, 0, 5});
        s.gameObject().SetLayer(c.layer);
        s.SetIsTrigger(c.trigger);
        // Set for every row, as the setting outlives the row's world.
        Physics::SetQueriesHitTriggers(c.globalHitsTriggers);
        EXPECT_EQ(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), Physics::Infinity, c.mask, c.query), c.hits);
    }
}

TEST_F(RaycastTest, AnIgnoredTriggerLetsTheRayOnToWhatIsBehind) {
    TestWorld world;
    // The zone's surface is at 2 and the wall's at 7, so the wall can be reported only if the
    // ignored trigger is skipped during the search and not thrown out after the nearest was
    // picked.
    Sphere(world.scene, "zone", {0, 0, 3}).SetIsTrigger(true);
    Sphere(world.scene, "wall", {0, 0, 8});
    const Ray ray({0, 0, 0}, {0, 0, 1});
    RaycastHit hit;
    ASSERT_TRUE(
        Physics::Raycast(ray, hit, Physics::Infinity, Physics::AllLayers, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.gameObject->name(), "wall");
    // Without an explicit mode the trigger counts again, and the nearer zone replaces the wall in
    // the same hit object.
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_EQ(hit.gameObject->name(), "zone");
}

TEST_F(RaycastTest, OnlyEnabledCollidersOnActiveObjectsAreHit) {
    TestWorld world;
    const Ray ray({0, 0, 0}, {0, 0, 1});
    GameObject& parent = world.scene.CreateGameObject("parent");
    GameObject& child = world.scene.CreateGameObject("child", &parent.transform());
    child.transform().SetPosition({0, 0, 5});
    auto& collider = child.AddComponent<SphereCollider>();
    EXPECT_TRUE(Physics::Raycast(ray));

    // Only the parent is switched off; the collider sits on the child, so activity has to be taken
    // from the whole chain of parents.
    parent.SetActive(false);
    EXPECT_FALSE(Physics::Raycast(ray));
    parent.SetActive(true);
    EXPECT_TRUE(Physics::Raycast(ray));

    collider.SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast(ray));
    collider.SetEnabled(true);
    EXPECT_TRUE(Physics::Raycast(ray));

    // An object created inactive never joins until activated.
    GameObject& hidden = world.scene.CreateGameObject("hidden", nullptr, false);
    // Placed at z = 2, nearer than the child at 5, so it would win the next query if it had
    // joined.
    hidden.transform().SetPosition({0, 0, 2});
    hidden.AddComponent<SphereCollider>();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_EQ(hit.gameObject, &child);

    GameObject::Destroy(child);
    // The step lets the destruction take effect before the checks.
    world.Step();
    EXPECT_FALSE(Physics::Raycast(ray));
    // The hidden object still exists here, so a count of zero also shows that its collider was
    // never registered.
    EXPECT_EQ(Physics::ColliderCount(), 0u);
}

// Each collider is added before its setter throws. Negative sizes give invalid_argument, while a
// direction outside the axis numbers 0 to 2 gives out_of_range, tested one step past either end.
TEST_F(RaycastTest, ShapeSettersRefuseImpossibleValues) {
    TestWorld world;
    GameObject& go = world.scene.CreateGameObject("shapes");
    EXPECT_THROW(go.AddComponent<SphereCollider>().SetRadius(-0.1f), std::invalid_argument);
    auto& capsule = go.AddComponent<CapsuleCollider>();
    EXPECT_THROW(capsule.SetRadius(-1), std::invalid_argument);
    EXPECT_THROW(capsule.SetHeight(-1), std::invalid_argument);
    EXPECT_THROW(capsule.SetDirection(3), std::out_of_range);
    EXPECT_THROW(capsule.SetDirection(-1), std::out_of_range);
    EXPECT_THROW(go.AddComponent<BoxCollider>().SetSize({1, -1, 1}), std::invalid_argument);
}
