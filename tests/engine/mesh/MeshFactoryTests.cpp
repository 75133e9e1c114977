/*
 * Tests for generated meshes: triangle counts, bounds, winding, normals, uv and a blend shape that
 * squashes a body. A table of shapes with their expected properties feeds the general tests, which
 * run the same checks over every entry, so a new shape is covered by adding a row. Vertices are
 * welded by position where the topology matters, because seams and hard edges keep several
 * vertices at one point. Later tests measure single shapes against their exact geometry, and the
 * squash tests compare the deformed mesh with its rest pose and with normals recalculated from its
 * triangles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Mesh.h"
#include "engine/render/MeshFactory.h"

using namespace Engine;

namespace {

// Absolute, in world units; it suits shapes about one unit in size and would be too strict for
// very large ones.
constexpr float Tolerance = 1e-4f;

// One row of the table: a built mesh and what the general tests expect of it. The two flags choose
// which checks apply, so a wrong flag either skips a check or demands the impossible.
struct ShapeCase {
    const char* name;
    Mesh mesh;
    size_t triangles;
    glm::vec3 min;
    glm::vec3 max;
    bool closed;  // a closed convex solid centred on the origin
    bool smooth;  // vertices at one position share one normal (no hard edges)
};

std::vector<ShapeCase> Shapes() {
    // Segment counts are multiples of 4 so the round shapes reach their full radius on both axes.
    std::vector<ShapeCase> shapes;
    // Six faces of two triangles. Each corner carries one normal per face, hence not smooth.
    shapes.push_back({"box", MeshFactory::Box(glm::vec3(1, 2, 3)), 12, glm::vec3(-0.5f, -1, -1.5f),
                      glm::vec3(0.5f, 1, 1.5f), true, false});
    // 8 rings of 16 quads would give 2 * 16 * 8 triangles, but the rings at the two poles have one
    // triangle per segment instead of two, which leaves 2 * 16 * 7 = 224.
    shapes.push_back({"sphere", MeshFactory::Sphere(0.5f, 16, 8), 2 * 16 * 7, glm::vec3(-0.5f),
                      glm::vec3(0.5f), true, true});
    // Two rings that both touch a pole: 8 triangles, an octahedron.
    shapes.push_back({"sphere, coarsest", MeshFactory::Sphere(1, 4, 2), 2 * 4 * 1, glm::vec3(-1),
                      glm::vec3(1), true, true});
    // Each cap has 12 * (2 * 4 - 1) = 84 triangles, its pole ring being single triangles, and the
    // straight side adds 24: 192 in all.
    shapes.push_back({"capsule", MeshFactory::Capsule(0.5f, 2, 12, 4), 4 * 12 * 4,
                      glm::vec3(-0.5f, -1, -0.5f), glm::vec3(0.5f, 1, 0.5f), true, true});
    // With no room for a straight side the capsule becomes a sphere: the 2 * 8 side triangles drop
    // out, leaving 80, and the height is the diameter 1, not the requested 0.4.
    shapes.push_back({"capsule, height below the diameter", MeshFactory::Capsule(0.5f, 0.4f, 8, 3),
                      4 * 8 * 3 - 2 * 8, glm::vec3(-0.5f), glm::vec3(0.5f), true, true});
    // 12 triangles for each cap fan and 24 for the side.
    shapes.push_back({"cylinder", MeshFactory::Cylinder(0.5f, 2, 12), 4 * 12, glm::vec3(-0.5f, -1, -0.5f),
                      glm::vec3(0.5f, 1, 0.5f), true, false});
    // Each face is a grid of 7 by 7 quads: 3 segments of rounding at either end and one flat strip
    // between them.
    shapes.push_back({"rounded box", MeshFactory::RoundedBox(glm::vec3(1, 1.5f, 2), 0.2f, 3), 12 * 7 * 7,
                      glm::vec3(-0.5f, -0.75f, -1), glm::vec3(0.5f, 0.75f, 1), true, true});
    // Radius limited to 0.5: no flat strip across x or z; 2 faces of 6x6 and 4 of 6x7 quads.
    shapes.push_back({"rounded box, radius past the thinnest side",
                      MeshFactory::RoundedBox(glm::vec3(1, 2, 1), 0.7f, 3), 2 * 2 * 36 + 4 * 2 * 42,
                      glm::vec3(-0.5f, -1, -0.5f), glm::vec3(0.5f, 1, 0.5f), true, true});
    // Without a radius the segment count of 4 has no effect: the result has the 12 triangles and
    // the hard edges of a plain box.
    shapes.push_back({"rounded box, no radius", MeshFactory::RoundedBox(glm::vec3(1, 1, 1), 0, 4), 12,
                      glm::vec3(-0.5f), glm::vec3(0.5f), true, false});
    // An open sheet has no inside, so the outward and watertight checks are skipped for it. It
    // counts as smooth because its vertices share one normal.
    shapes.push_back(
        {"quad", MeshFactory::Quad(2, 1), 2, glm::vec3(-1, -0.5f, 0), glm::vec3(1, 0.5f, 0), false, true});
    shapes.push_back({"ground quad", MeshFactory::GroundQuad(2, 3), 2, glm::vec3(-1, 0, -1.5f),
                      glm::vec3(1, 0, 1.5f), false, true});
    return shapes;
}

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = Tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Indices are stored flat, three per triangle: corner 1 of triangle 2 is index 7.
glm::vec3 Corner(const Mesh& m, size_t triangle, int k) {
    return m.positions()[m.indices()[triangle * 3 + k]];
}

// The face normal of a triangle by the winding rule: clockwise from outside in a left-handed world, so
// cross(b - a, c - a) points outward.
glm::vec3 WindingNormal(const Mesh& m, size_t t) {
    // Not normalised: the length is twice the triangle's area, which lets callers spot a
    // degenerate triangle.
    return glm::cross(Corner(m, t, 1) - Corner(m, t, 0), Corner(m, t, 2) - Corner(m, t, 0));
}

// Vertices welded by position (to 1e-4), so seams and poles count as one point.
std::vector<int> WeldedIds(const Mesh& m) {
    std::map<std::tuple<long, long, long>, int> ids;
    std::vector<int> out;
    for (const glm::vec3& p : m.positions()) {
        // Rounding to whole steps gives keys that compare exactly, so tiny differences from sine
        // and cosine vanish, and -0 and 0 fall on the same key.
        const auto key =
            std::make_tuple(std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f));
        // The size is read before the insertion, so new points are numbered 0, 1, 2 in order of
        // appearance; for a known key emplace changes nothing and returns the entry with its first
        // id.
        out.push_back(ids.emplace(key, static_cast<int>(ids.size())).first->second);
    }
    return out;
}

}  // namespace

TEST(MeshFactoryTest, ShapesAreWellFormed) {
    for (const ShapeCase& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        const Mesh& mesh = shape.mesh;
        const size_t n = mesh.vertexCount();
        // The sizes and indices are asserted, not just expected, because the loops below use them
        // to index the arrays.
        ASSERT_EQ(mesh.triangleCount(), shape.triangles);
        ASSERT_EQ(mesh.indices().size(), shape.triangles * 3);
        ASSERT_EQ(mesh.normals().size(), n);
        ASSERT_EQ(mesh.uv().size(), n);
        for (uint32_t i : mesh.indices()) {
            ASSERT_LT(i, n);
        }
        ExpectNear(mesh.bounds().min, shape.min);
        ExpectNear(mesh.bounds().max, shape.max);

        // A vertex that no triangle uses would not be drawn, yet it could still stretch the bounds
        // and hide a wrong size.
        std::vector<bool> used(n, false);
        for (uint32_t i : mesh.indices()) {
            used[i] = true;
        }
        for (size_t v = 0; v < n; ++v) {
            EXPECT_TRUE(used[v]) << "vertex " << v << " belongs to no triangle";
            EXPECT_NEAR(glm::length(mesh.normals()[v]), 1.0f, Tolerance) << "vertex " << v;
            const glm::vec2 uv = mesh.uv()[v];
            EXPECT_TRUE(uv.x >= -Tolerance && uv.x <= 1 + Tolerance && uv.y >= -Tolerance &&
                        uv.y <= 1 + Tolerance)
                << "vertex " << v << " uv " << uv.x << ", " << uv.y;
            if (shape.closed) {
                // On a convex solid around the origin an outward normal always leans the same way
                // as the position. This does not hold for open or off-centre shapes, hence the
                // flag.
                EXPECT_GT(glm::dot(mesh.normals()[v], mesh.positions()[v]), 0.0f)
                    << "vertex " << v << " points in";
            }
        }
    }
}

TEST(MeshFactoryTest, TrianglesAreClockwiseFromOutsideAndTexturesAreNotMirrored) {
    for (const ShapeCase& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        const Mesh& mesh = shape.mesh;
        for (size_t t = 0; t < mesh.triangleCount(); ++t) {
            const glm::vec3 face = WindingNormal(mesh, t);
            // Has to come before the normalize below, which would divide by zero for a triangle
            // without area.
            ASSERT_GT(glm::length(face), 1e-8f) << "triangle " << t << " is degenerate";
            for (int k = 0; k < 3; ++k) {
                const glm::vec3 normal = mesh.normals()[mesh.indices()[t * 3 + k]];
                // Smooth normals may tilt away from the flat face, so only the side is checked:
                // less than 90 degrees apart.
                ASSERT_GT(glm::dot(glm::normalize(face), normal), 0.0f)
                    << "triangle " << t << " corner " << k;
            }
            // Seen from outside u grows to the right and v upwards, so a clockwise triangle is clockwise in
            // uv space too: a negative signed area.
            const glm::vec2 a = mesh.uv()[mesh.indices()[t * 3]];
            const glm::vec2 b = mesh.uv()[mesh.indices()[t * 3 + 1]];
            const glm::vec2 c = mesh.uv()[mesh.indices()[t * 3 + 2]];
            // Twice the signed area. For (0, 0), (0, 1), (1, 1) it is 0 * 1 - 1 * 1 = -1,
            // clockwise; a triangle whose corners share a uv line gives 0 and fails as well.
            const float uvArea = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            ASSERT_LT(uvArea, 0.0f) << "triangle " << t << " is mirrored or collapsed in uv";
        }
    }
}

TEST(MeshFactoryTest, ClosedShapesAreWatertightAndConsistentlyWound) {
    // Every edge of a closed surface is shared by exactly two triangles that run along it in opposite
    // directions; a hole, a flipped triangle or a seam that does not meet shows here.
    for (const ShapeCase& shape : Shapes()) {
        // The outer edges of an open sheet belong to one triangle only and would be reported as
        // holes.
        if (!shape.closed) {
            continue;
        }
        SCOPED_TRACE(shape.name);
        const Mesh& mesh = shape.mesh;
        // Without welding, both sides of a uv seam would have different indices and a closed
        // surface would look cut open.
        const std::vector<int> id = WeldedIds(mesh);
        std::map<std::pair<int, int>, int> directed;
        for (size_t t = 0; t < mesh.triangleCount(); ++t) {
            for (int k = 0; k < 3; ++k) {
                const int from = id[mesh.indices()[t * 3 + k]];
                // The modulo closes the loop: the edges run 0-1, 1-2 and 2-0.
                const int to = id[mesh.indices()[t * 3 + (k + 1) % 3]];
                ++directed[{from, to}];
            }
        }
        for (const auto& [edge, count] : directed) {
            // A count of 2 means that a neighbour is flipped or that a third triangle hangs on the
            // edge. Together with the partner check below it leaves exactly two triangles per
            // edge.
            ASSERT_EQ(count, 1) << "edge " << edge.first << "-" << edge.second << " runs the same way twice";
            ASSERT_EQ(directed.count({edge.second, edge.first}), 1u)
                << "edge " << edge.first << "-" << edge.second << " has no partner";
        }
    }
}

TEST(MeshFactoryTest, NormalsAreSmoothOnCurvesAndSplitAtHardEdges) {
    for (const ShapeCase& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        const Mesh& mesh = shape.mesh;
        const std::vector<int> id = WeldedIds(mesh);
        std::map<int, std::vector<glm::vec3>> normalsAt;
        for (size_t v = 0; v < mesh.vertexCount(); ++v) {
            normalsAt[id[v]].push_back(mesh.normals()[v]);
        }
        bool anySplit = false;
        for (const auto& [point, normals] : normalsAt) {
            for (const glm::vec3& n : normals) {
                // The dot product of unit normals is the cosine of their angle, so this limit lets
                // them differ by about 0.8 degrees.
                if (glm::dot(n, normals.front()) < 1.0f - 1e-4f) {
                    anySplit = true;
                }
            }
        }
        // Works in both directions: a smooth shape must have no split point, and a hard-edged one
        // must have at least one.
        EXPECT_EQ(anySplit, !shape.smooth);
    }
}

TEST(MeshFactoryTest, QuadFacesACameraLookingAlongZ) {
    const Mesh quad = MeshFactory::Quad(2, 1);
    for (const glm::vec3& n : quad.normals()) {
        ExpectNear(n, {0, 0, -1});
    }
    // Through the camera's left-handed projection, from 5 units behind: front faces come out clockwise in
    // window space (x right, y up), which is what glFrontFace(GL_CW) culls by.
    const glm::mat4 viewProjection =
        glm::perspectiveLH_NO(glm::radians(60.0f), 1.0f, 0.3f, 100.0f) *
        glm::lookAtLH(glm::vec3(0, 0, -5), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
    for (size_t t = 0; t < quad.triangleCount(); ++t) {
        glm::vec2 ndc[3];
        for (int k = 0; k < 3; ++k) {
            const glm::vec4 clip = viewProjection * glm::vec4(Corner(quad, t, k), 1.0f);
            // The perspective divide; the winding has to be judged after it, in the coordinates
            // that are rasterised.
            ndc[k] = glm::vec2(clip) / clip.w;
        }
        // The same signed area as in the uv test, negative for a clockwise triangle with y up.
        const float area =
            (ndc[1].x - ndc[0].x) * (ndc[2].y - ndc[0].y) - (ndc[1].y - ndc[0].y) * (ndc[2].x - ndc[0].x);
        EXPECT_LT(area, 0.0f) << "triangle " << t;
    }
    // The picture is upright: uv (0, 0) at the bottom-left seen from the camera, (1, 1) top-right.
    for (size_t v = 0; v < quad.vertexCount(); ++v) {
        // The quad is 2 wide, so x from -1 to 1 maps to u from 0 to 1; it is 1 high, so v needs
        // only the shift.
        EXPECT_FLOAT_EQ(quad.uv()[v].x, quad.positions()[v].x / 2 + 0.5f);
        EXPECT_FLOAT_EQ(quad.uv()[v].y, quad.positions()[v].y + 0.5f);
    }
}

TEST(MeshFactoryTest, GroundQuadFacesUp) {
    const Mesh ground = MeshFactory::GroundQuad(2, 3);
    for (size_t v = 0; v < ground.vertexCount(); ++v) {
        ExpectNear(ground.normals()[v], {0, 1, 0});
        EXPECT_FLOAT_EQ(ground.uv()[v].x, ground.positions()[v].x / 2 + 0.5f);
        // On the ground v runs along z: over a depth of 3, z = -1.5 gives 0 and z = 1.5 gives 1.
        EXPECT_FLOAT_EQ(ground.uv()[v].y, ground.positions()[v].z / 3 + 0.5f);
    }
}

TEST(MeshFactoryTest, RoundSurfacesKeepTheirRadius) {
    // Segment counts that are not multiples of 4 are fine here, since each vertex is measured by
    // its own distance and not through the bounds.
    const Mesh sphere = MeshFactory::Sphere(0.75f, 10, 7);
    for (size_t v = 0; v < sphere.vertexCount(); ++v) {
        EXPECT_NEAR(glm::length(sphere.positions()[v]), 0.75f, Tolerance);
        ExpectNear(sphere.normals()[v], sphere.positions()[v] / 0.75f);
    }

    // Capsule: every point lies `radius` from the segment between the cap centres, normal along it.
    const float radius = 0.4f, height = 1.8f;
    const Mesh capsule = MeshFactory::Capsule(radius, height, 9, 3);
    // Half the distance between the cap centres: 0.9 - 0.4 = 0.5.
    const float ends = height / 2 - radius;
    for (size_t v = 0; v < capsule.vertexCount(); ++v) {
        const glm::vec3 p = capsule.positions()[v];
        // The nearest point of that segment. The top pole at y = 0.9 is clamped to 0.5 and so lies
        // 0.4 away; a point on the straight side keeps its own y.
        const glm::vec3 onAxis(0, std::clamp(p.y, -ends, ends), 0);
        EXPECT_NEAR(glm::length(p - onAxis), radius, Tolerance) << "vertex " << v;
        ExpectNear(capsule.normals()[v], (p - onAxis) / radius);
    }
    EXPECT_NEAR(capsule.bounds().size().y, height, Tolerance);

    // Rounded box: every point lies `radius` from the inner box, and flat faces are really flat.
    const glm::vec3 size(1.2f, 1.6f, 1.0f);
    const float round = 0.25f;
    const Mesh body = MeshFactory::RoundedBox(size, round, 4);
    // Half extents of the box that remains without the rounding: (0.35, 0.55, 0.25).
    const glm::vec3 inner = size * 0.5f - glm::vec3(round);
    int flat = 0;
    for (size_t v = 0; v < body.vertexCount(); ++v) {
        const glm::vec3 p = body.positions()[v];
        // Clamping each axis gives the nearest point of the inner box, whether p lies on a face, a
        // rounded edge or a corner: z = -0.5 becomes -0.25, one radius away.
        const glm::vec3 core = glm::clamp(p, -inner, inner);
        EXPECT_NEAR(glm::length(p - core), round, Tolerance) << "vertex " << v;
        ExpectNear(body.normals()[v], (p - core) / round);
        if (body.normals()[v].z < -1 + Tolerance) {
            EXPECT_NEAR(p.z, -size.z / 2, Tolerance);
            // Counted so that the flatness check cannot pass just because no vertex matched.
            ++flat;
        }
    }
    EXPECT_GE(flat, 4);  // the front's flat middle
}

TEST(MeshFactoryTest, CylinderHasFlatCapsAndUprightSides) {
    const Mesh cylinder = MeshFactory::Cylinder(0.5f, 2, 8);
    // The normal decides which part a vertex belongs to. Rim points exist in both a cap and the
    // side, so sorting by position would mix them up.
    int up = 0, down = 0, side = 0;
    for (size_t v = 0; v < cylinder.vertexCount(); ++v) {
        const glm::vec3 p = cylinder.positions()[v], n = cylinder.normals()[v];
        if (n.y > 0.999f) {
            EXPECT_NEAR(p.y, 1, Tolerance);
            ++up;
        } else if (n.y < -0.999f) {
            EXPECT_NEAR(p.y, -1, Tolerance);
            ++down;
        } else {
            EXPECT_NEAR(n.y, 0, Tolerance);
            // The side's normal points straight away from the axis, and dividing by the radius 0.5
            // gives it unit length.
            ExpectNear(n, glm::vec3(p.x, 0, p.z) / 0.5f);
            ++side;
        }
    }
    EXPECT_EQ(up, 9);  // centre and rim
    EXPECT_EQ(down, 9);
    // The seam repeats the first column so that u can end at 1, which makes 2 * (8 + 1).
    EXPECT_EQ(side, 18);  // two rows of 8 + the seam
}

TEST(MeshFactoryTest, BadArgumentsThrow) {
    // The calls are wrapped in lambdas so that they run inside EXPECT_THROW below and not while
    // this list is being built.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"box with no depth", [] { MeshFactory::Box(glm::vec3(1, 1, 0)); }},
        {"sphere with 2 segments", [] { MeshFactory::Sphere(1, 2, 4); }},
        {"sphere with 1 ring", [] { MeshFactory::Sphere(1, 8, 1); }},
        {"sphere with negative radius", [] { MeshFactory::Sphere(-1, 8, 4); }},
        {"capsule with no rings", [] { MeshFactory::Capsule(1, 3, 8, 0); }},
        {"capsule with negative height", [] { MeshFactory::Capsule(1, -3, 8, 2); }},
        {"cylinder with no height", [] { MeshFactory::Cylinder(1, 0, 8); }},
        {"quad with no width", [] { MeshFactory::Quad(0, 1); }},
        {"rounded box with negative radius", [] { MeshFactory::RoundedBox(glm::vec3(1), -0.1f, 2); }},
        {"rounded box with no segments", [] { MeshFactory::RoundedBox(glm::vec3(1), 0.1f, 0); }},
    };
    for (const auto& [name, make] : cases) {
        EXPECT_THROW(make(), std::invalid_argument) << name;
    }
}

// Helpers for the squash tests. It holds no shared mesh, because adding a blend shape changes the
// mesh and each test needs a fresh one.
class SquashTest : public ::testing::Test {
protected:
    // A character-like body standing on y = 0.
    static Mesh Body() {
        Mesh body = MeshFactory::Capsule(0.5f, 2.0f, 24, 8);
        std::vector<glm::vec3> raised = body.positions();
        // The capsule is 2 high and centred, so raising it by 1 makes it span y = 0 to 2. A shift
        // does not turn normals, so they still fit.
        for (glm::vec3& p : raised) {
            p.y += 1.0f;
        }
        body.SetPositions(std::move(raised));
        return body;
    }

    // Distance from the vertical axis, the direction in which a squash widens the body.
    static float Radial(const glm::vec3& p) { return std::hypot(p.x, p.z); }

    static float Volume(const std::vector<glm::vec3>& positions, const std::vector<uint32_t>& indices) {
        float volume = 0.0f;
        for (size_t t = 0; t < indices.size(); t += 3) {
            // Six times the signed volume of the tetrahedron between the origin and the triangle.
            // Over a closed, consistently wound surface the parts outside the body cancel out, so
            // the origin may lie anywhere.
            volume += glm::dot(positions[indices[t]],
                               glm::cross(positions[indices[t + 1]], positions[indices[t + 2]]));
        }
        return volume / 6.0f;
    }
};

TEST_F(SquashTest, LowersTheTopOntoTheBaseAndWidensTheMiddle) {
    Mesh body = Body();
    const int shape = MeshFactory::AddSquashBlendShape(body, "Squash", 0.6f);
    ASSERT_EQ(shape, 0);
    ASSERT_EQ(body.blendShapes()[0].name, "Squash");

    // One weight for each blend shape, with 100 as full strength, not 1.
    const float none[] = {0.0f};
    const float full[] = {100.0f};
    const Mesh::Deformed rest = body.ApplyBlendShapes(none);
    const Mesh::Deformed squashed = body.ApplyBlendShapes(full);
    // Exact equality on purpose: a weight of 0 must leave the positions untouched.
    EXPECT_EQ(rest.positions, body.positions());

    // Starting values far outside the body, so the first vertex replaces both.
    float top = -1e9f, bottom = 1e9f, widestAt = 0.0f, widest = 0.0f;
    for (const glm::vec3& p : squashed.positions) {
        top = std::max(top, p.y);
        bottom = std::min(bottom, p.y);
        if (Radial(p) > widest) {
            widest = Radial(p);
            widestAt = p.y;
        }
    }
    EXPECT_NEAR(bottom, 0.0f, Tolerance);  // still standing on its base
    // An amount of 0.6 takes away 60 percent of the height: 2 becomes 0.8.
    EXPECT_NEAR(top, 0.4f * 2.0f, Tolerance);
    // The middle half bulges most; the poles stay on the axis.
    EXPECT_GE(widestAt, 0.25f * top - Tolerance);
    EXPECT_LE(widestAt, 0.75f * top + Tolerance);
    for (size_t v = 0; v < rest.positions.size(); ++v) {
        const glm::vec3 before = rest.positions[v], after = squashed.positions[v];
        // Heights in the rest pose: this is the capsule's straight part, where every vertex is 0.5
        // from the axis, so the ratio has a real radius to work on.
        if (before.y >= 0.5f && before.y <= 1.5f) {
            EXPECT_GT(Radial(after), 1.3f * Radial(before)) << "vertex " << v;
        }
        // Points on the axis must stay there, or the copies of a pole vertex would drift apart and
        // open a hole.
        if (Radial(before) < Tolerance) {
            EXPECT_LT(Radial(after), Tolerance) << "vertex " << v;
        }
    }

    // It roughly keeps the body's volume rather than flattening it away.
    const float ratio = Volume(squashed.positions, body.indices()) / Volume(rest.positions, body.indices());
    // Lowering the body to 0.4 of its height without widening would give a ratio of 0.4, so the
    // bulge has to make up most of the loss.
    EXPECT_GT(ratio, 0.8f);
    EXPECT_LT(ratio, 1.25f);
}

TEST_F(SquashTest, NormalsFollowTheSquashedSurface) {
    // A finely divided sphere, so the triangles' own normals are a good reference everywhere.
    Mesh ball = MeshFactory::Sphere(1.0f, 48, 32);
    MeshFactory::AddSquashBlendShape(ball, "Squash", 0.5f);
    {
        const float weights[] = {100.0f};
        const Mesh::Deformed squashed = ball.ApplyBlendShapes(weights);
        Mesh reference;
        // Rebuilds the deformed surface with the same vertex order, so that index v means the same
        // vertex in both meshes.
        reference.SetPositions(squashed.positions);
        reference.SetIndices(ball.indices());
        reference.RecalculateNormals();
        // Seams and poles are split vertices, so the recalculated normals there see only one side;
        // elsewhere the blended normals match the deformed triangles closely.
        const std::vector<int> id = WeldedIds(reference);
        std::map<int, int> copies;
        for (int i : id) {
            // Counts the vertices at each welded point; a count of 1 marks a vertex with all its
            // triangles around it.
            ++copies[i];
        }
        for (size_t v = 0; v < squashed.normals.size(); ++v) {
            EXPECT_NEAR(glm::length(squashed.normals[v]), 1.0f, Tolerance);
            if (copies[id[v]] == 1) {
                // 0.99 allows about 8 degrees between the blended normal and the one from the flat
                // triangles.
                EXPECT_GT(glm::dot(squashed.normals[v], reference.normals()[v]), 0.99f) << "vertex " << v;
            }
        }
    }
}

TEST_F(SquashTest, RejectsAmountsThatWouldFlattenOrInvert) {
    Mesh body = Body();
    // At 1 no height would remain, and a negative amount would stretch the body instead of
    // squashing it.
    EXPECT_THROW(MeshFactory::AddSquashBlendShape(body, "Squash", 1.0f), std::invalid_argument);
    EXPECT_THROW(MeshFactory::AddSquashBlendShape(body, "Squash", -0.1f), std::invalid_argument);
    Mesh flat = MeshFactory::GroundQuad(1, 1);
    // A mesh without any height has nothing to squash, even with a valid amount.
    EXPECT_THROW(MeshFactory::AddSquashBlendShape(flat, "Squash", 0.5f), std::invalid_argument);
    // A rejected call must leave the mesh as it was, with no half-added shape.
    EXPECT_TRUE(body.blendShapes().empty());
}
