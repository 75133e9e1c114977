/*
 * Checks the mesh container: how blend shapes deform a triangle, which input the setters refuse,
 * what a new vertex count drops, and how bounds, versions and recalculated normals follow the
 * data. The blend shape tests share a fixture that rebuilds its mesh for each test, while the
 * others build their own mesh by hand or through the factory. Positions go in first throughout,
 * because normals, colours, indices and shape deltas are checked against the vertex count.
 * Rejected input must surface as std::invalid_argument.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/render/Mesh.h"
#include "engine/render/MeshFactory.h"

using namespace Engine;

namespace {

constexpr float Tolerance = 1e-5f;

// Compares each component on its own, so a failure names the axis that is off. The checks are
// non-fatal, and callers that loop add a trace to tell which case failed.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, Tolerance);
    EXPECT_NEAR(actual.y, expected.y, Tolerance);
    EXPECT_NEAR(actual.z, expected.z, Tolerance);
}

// One triangle facing -Z (clockwise seen from a camera looking along +Z), with two blend shapes.
class BlendShapeTest : public ::testing::Test {
protected:
    // Positions must come first, since the later calls are checked against three vertices. Lift
    // changes the normal of vertex 0 alone and Push passes no normal deltas, so both forms of
    // AddBlendShape are in play.
    void SetUp() override {
        mesh.SetPositions({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
        mesh.SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
        mesh.SetIndices({0, 1, 2});
        mesh.AddBlendShape("Lift", {{0, 2, 0}, {0, 2, 0}, {0, 0, 0}}, {{0, 1, 0}, {0, 0, 0}, {0, 0, 0}});
        mesh.AddBlendShape("Push", {{1, 0, 0}, {0, 0, 0}, {0, 0, 4}});
    }

    Mesh mesh{"Triangle"};
};

}  // namespace

TEST_F(BlendShapeTest, WeightsBlendDeltasLinearlyFromZeroToHundred) {
    struct Case {
        std::vector<float> weights;
        std::vector<glm::vec3> positions;
    };
    // A weight of 100 adds the whole delta, and shapes add up. For {50, 100}, vertex 0 gets half
    // of Lift's (0, 2, 0) plus all of Push's (1, 0, 0), which gives (1, 1, 0). A list shorter than
    // the shapes leaves the rest at zero, as the empty list and {100} show.
    const std::vector<Case> cases = {
        {{}, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}},        {{0, 0}, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}},
        {{100}, {{0, 2, 0}, {0, 3, 0}, {1, 0, 0}}},     {{50}, {{0, 1, 0}, {0, 2, 0}, {1, 0, 0}}},
        {{50, 100}, {{1, 1, 0}, {0, 2, 0}, {1, 0, 4}}}, {{0, 25}, {{0.25f, 0, 0}, {0, 1, 0}, {1, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.weights));
        const Mesh::Deformed out = mesh.ApplyBlendShapes(c.weights);
        // Fatal, because the loop below indexes three positions.
        ASSERT_EQ(out.positions.size(), 3u);
        for (size_t v = 0; v < 3; ++v) {
            ExpectNear(out.positions[v], c.positions[v]);
        }
    }
    // The base stays as it was.
    ExpectNear(mesh.positions()[0], {0, 0, 0});
}

TEST_F(BlendShapeTest, NormalsBlendAndStayUnitLength) {
    const float full[] = {100};
    const float half[] = {50};
    // At full weight the sum is (0, 0, -1) + (0, 1, 0) = (0, 1, -1), with length 1.414, so the
    // result must be scaled back to length 1. At half weight the sum is (0, 0.5, -1).
    ExpectNear(mesh.ApplyBlendShapes(full).normals[0], glm::normalize(glm::vec3(0, 1, -1)));
    ExpectNear(mesh.ApplyBlendShapes(half).normals[0], glm::normalize(glm::vec3(0, 0.5f, -1)));
    ExpectNear(mesh.ApplyBlendShapes(full).normals[1], {0, 0, -1});
}

TEST_F(BlendShapeTest, BadShapesAndWeightsAreRejected) {
    // The four refusals are one delta for three vertices, a name already taken, an empty name, and
    // normal deltas that do not match the vertex count.
    EXPECT_THROW(mesh.AddBlendShape("Short", {{0, 1, 0}}), std::invalid_argument);
    EXPECT_THROW(mesh.AddBlendShape("Lift", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}), std::invalid_argument);
    EXPECT_THROW(mesh.AddBlendShape("", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}), std::invalid_argument);
    EXPECT_THROW(mesh.AddBlendShape("BadNormals", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{0, 0, 1}}),
                 std::invalid_argument);
    const float tooMany[] = {0, 0, 0};
    EXPECT_THROW(mesh.ApplyBlendShapes(tooMany), std::invalid_argument);
    // The failed calls must leave the mesh with just the two shapes from SetUp. Indices follow the
    // order of adding, so Push is 1, and an unknown name gives -1 instead of throwing.
    EXPECT_EQ(mesh.blendShapes().size(), 2u);
    EXPECT_EQ(mesh.BlendShapeIndex("Push"), 1);
    EXPECT_EQ(mesh.BlendShapeIndex("Missing"), -1);
}

TEST(MeshTest, AttributeCountsMustMatchTheVertices) {
    Mesh mesh("Strip");
    mesh.SetPositions({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}});
    EXPECT_THROW(mesh.SetNormals({{0, 0, -1}}), std::invalid_argument);
    EXPECT_THROW(mesh.SetUV({{0, 0}, {1, 1}}), std::invalid_argument);
    EXPECT_THROW(mesh.SetColors({Color::White()}), std::invalid_argument);
    EXPECT_THROW(mesh.SetIndices({0, 1}), std::invalid_argument);     // not whole triangles
    EXPECT_THROW(mesh.SetIndices({0, 1, 4}), std::invalid_argument);  // past the vertices
    mesh.SetColors({Color::White(), Color::Black(), Color::White(), Color::Black()});
    mesh.SetIndices({0, 1, 2, 2, 1, 3});
    EXPECT_TRUE(mesh.hasColors());
    EXPECT_EQ(mesh.triangleCount(), 2u);

    // Moving the same vertices keeps what describes them; a new vertex count drops it.
    mesh.SetPositions({{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}});
    EXPECT_EQ(mesh.triangleCount(), 2u);
    EXPECT_TRUE(mesh.hasColors());
    // Going from four vertices to three would leave four colours and an index 3 that points past
    // the end, so both have to go. The name does not depend on the vertices and stays.
    mesh.SetPositions({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    EXPECT_EQ(mesh.triangleCount(), 0u);
    EXPECT_FALSE(mesh.hasColors());
    EXPECT_TRUE(mesh.normals().empty());
    EXPECT_EQ(mesh.name(), "Strip");
}

TEST(MeshTest, BoundsFollowThePositions) {
    Mesh mesh;
    // A mesh without vertices reports a box of zero size at the origin, and Clear must bring that
    // state back.
    ExpectNear(mesh.bounds().size(), {0, 0, 0});
    mesh.SetPositions({{-1, 2, 0.5f}, {3, -4, 0.25f}, {0, 0, 2}});
    // Minimum and maximum are taken per axis, so a corner need not be a vertex: here x = -1 comes
    // from the first vertex and y = -4 from the second. The centre is their mean, for example
    // (0.25 + 2) / 2 = 1.125 in z.
    ExpectNear(mesh.bounds().min, {-1, -4, 0.25f});
    ExpectNear(mesh.bounds().max, {3, 2, 2});
    ExpectNear(mesh.bounds().center(), {1, -1, 1.125f});
    mesh.Clear();
    ExpectNear(mesh.bounds().max, {0, 0, 0});
}

TEST(MeshTest, VersionChangesWithEveryChangeAndIsNeverShared) {
    Mesh mesh = MeshFactory::Box({1, 1, 1});
    std::set<uint64_t> seen{mesh.version()};
    // insert reports false for a value already in the set, so this catches a return to any earlier
    // version and not just a repeat of the last one.
    auto changed = [&](const char* what) {
        EXPECT_TRUE(seen.insert(mesh.version()).second) << what << " kept version " << mesh.version();
    };
    // Handing back a copy of the data the mesh already holds must still count as a change, since
    // the version tracks the call and not a comparison of contents.
    mesh.SetPositions(std::vector<glm::vec3>(mesh.positions()));
    changed("SetPositions");
    mesh.SetNormals(std::vector<glm::vec3>(mesh.normals()));
    changed("SetNormals");
    mesh.SetUV(std::vector<glm::vec2>(mesh.uv()));
    changed("SetUV");
    mesh.SetColors(std::vector<Color>(mesh.vertexCount(), Color::White()));
    changed("SetColors");
    mesh.SetIndices(std::vector<uint32_t>(mesh.indices()));
    changed("SetIndices");
    mesh.RecalculateNormals();
    changed("RecalculateNormals");
    MeshFactory::AddSquashBlendShape(mesh, "Squash", 0.5f);
    changed("AddBlendShape");
    mesh.ClearBlendShapes();
    changed("ClearBlendShapes");

    // The name is not part of the geometry, so a rename must not make cached data stale.
    const uint64_t beforeRename = mesh.version();
    mesh.SetName("Crate");
    EXPECT_EQ(mesh.version(), beforeRename);

    // A copy, a fresh mesh and a moved-from mesh never show a version a cache may already hold.
    const Mesh copy = mesh;
    EXPECT_TRUE(seen.insert(copy.version()).second);
    const Mesh other = MeshFactory::Box({1, 1, 1});
    EXPECT_TRUE(seen.insert(other.version()).second);
    const Mesh moved = std::move(mesh);
    EXPECT_TRUE(seen.insert(moved.version()).second);
    EXPECT_TRUE(seen.insert(mesh.version()).second);  // NOLINT(bugprone-use-after-move): that is the point
}

TEST(MeshTest, RecalculatedNormalsMatchTheShapesOwn) {
    // Split vertices at the box's edges keep its faces flat; the sphere's shared ones come out smooth and
    // outward, which is only so when the winding rule and the cross product agree.
    for (Mesh mesh : {MeshFactory::Box({1, 2, 3}), MeshFactory::Sphere(1, 32, 16)}) {
        SCOPED_TRACE(mesh.name());
        // Copied before RecalculateNormals overwrites the normals it is compared with.
        const std::vector<glm::vec3> original = mesh.normals();
        mesh.RecalculateNormals();
        for (size_t v = 0; v < original.size(); ++v) {
            // Normals built from flat triangles only approximate a sphere's true ones, so the
            // check is on the angle: a dot product above 0.99 means less than about 8 degrees
            // apart.
            EXPECT_GT(glm::dot(mesh.normals()[v], original[v]), 0.99f) << "vertex " << v;
            EXPECT_NEAR(glm::length(mesh.normals()[v]), 1.0f, Tolerance);
        }
    }
}
