#include "engine/render/MeshFactory.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

namespace Engine {

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

// The orientation of a flat face seen from outside: `right` and `up` as a viewer facing it sees them.
// cross(up, right) == normal, which makes a grid quad (bottom-left, top-left, top-right), (bottom-left,
// top-right, bottom-right) clockwise from outside.
struct FaceFrame {
    glm::vec3 normal;
    glm::vec3 right;
    glm::vec3 up;
};

constexpr FaceFrame FrontFace{{0, 0, -1}, {1, 0, 0}, {0, 1, 0}};
constexpr FaceFrame TopFace{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
constexpr FaceFrame BoxFaces[6] = {
    FrontFace,
    {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    TopFace,
    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
};

// Half the extent of a box along an axis direction (a signed unit axis).
float HalfAlong(const glm::vec3& halfSize, const glm::vec3& axis) {
    return glm::dot(glm::abs(axis), halfSize);
}

struct Builder {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uv;
    std::vector<uint32_t> indices;

    uint32_t Vertex(const glm::vec3& p, const glm::vec3& n, const glm::vec2& t) {
        positions.push_back(p);
        normals.push_back(n);
        uv.push_back(t);
        return static_cast<uint32_t>(positions.size() - 1);
    }
    void Triangle(uint32_t a, uint32_t b, uint32_t c) { indices.insert(indices.end(), {a, b, c}); }

    // Triangles over a grid of rows x columns vertices starting at `first`, row-major; rows go up and
    // columns go right as seen from outside.
    void Grid(uint32_t first, int rows, int columns) {
        for (int i = 0; i + 1 < rows; ++i) {
            for (int j = 0; j + 1 < columns; ++j) {
                const uint32_t bl = first + static_cast<uint32_t>(i * columns + j);
                const uint32_t br = bl + 1;
                const uint32_t tl = bl + static_cast<uint32_t>(columns);
                const uint32_t tr = tl + 1;
                Triangle(bl, tl, tr);
                Triangle(bl, tr, br);
            }
        }
    }

    Mesh Build(const char* name) {
        Mesh mesh(name);
        mesh.SetPositions(std::move(positions));
        mesh.SetNormals(std::move(normals));
        mesh.SetUV(std::move(uv));
        mesh.SetIndices(std::move(indices));
        return mesh;
    }
};

void AddFlatFace(Builder& b, const FaceFrame& face, const glm::vec3& halfSize) {
    const glm::vec3 centre = face.normal * HalfAlong(halfSize, face.normal);
    const glm::vec3 right = face.right * HalfAlong(halfSize, face.right);
    const glm::vec3 up = face.up * HalfAlong(halfSize, face.up);
    const uint32_t first = b.Vertex(centre - right - up, face.normal, {0, 0});
    b.Vertex(centre + right - up, face.normal, {1, 0});
    b.Vertex(centre - right + up, face.normal, {0, 1});
    b.Vertex(centre + right + up, face.normal, {1, 1});
    b.Grid(first, 2, 2);
}

// One row of a surface of revolution around Y, listed from the bottom up.
struct ProfilePoint {
    float radius;  // 0 only for a pole, first or last
    float y;
    glm::vec2 normal;  // (radial, y)
    float v;
};

// Revolves `profile` around Y. Columns go around with increasing angle; u = 0 / 1 at +Z (the seam at
// the back), u = 0.5 at -Z (facing a default camera), so u grows to the right seen from outside. A pole
// gets one vertex per segment, at the segment's middle u, and one triangle per segment.
void Lathe(Builder& b, const std::vector<ProfilePoint>& profile, int segments) {
    std::vector<uint32_t> rowStart;
    for (const ProfilePoint& row : profile) {
        rowStart.push_back(static_cast<uint32_t>(b.positions.size()));
        if (row.radius == 0.0f) {
            const glm::vec3 normal(0.0f, row.normal.y > 0.0f ? 1.0f : -1.0f, 0.0f);
            for (int j = 0; j < segments; ++j) {
                b.Vertex({0.0f, row.y, 0.0f}, normal, {(j + 0.5f) / segments, row.v});
            }
            continue;
        }
        for (int j = 0; j <= segments; ++j) {
            const float angle = 2.0f * Pi * static_cast<float>(j % segments) / segments + Pi;
            const glm::vec3 out(std::sin(angle), 0.0f, -std::cos(angle));
            b.Vertex(out * row.radius + glm::vec3(0, row.y, 0),
                     glm::normalize(out * row.normal.x + glm::vec3(0, row.normal.y, 0)),
                     {static_cast<float>(j) / segments, row.v});
        }
    }
    for (size_t k = 0; k + 1 < profile.size(); ++k) {
        const uint32_t low = rowStart[k];
        const uint32_t high = rowStart[k + 1];
        const auto s = static_cast<uint32_t>(segments);
        for (uint32_t j = 0; j < s; ++j) {
            if (profile[k].radius == 0.0f) {
                b.Triangle(low + j, high + j, high + j + 1);
            } else if (profile[k + 1].radius == 0.0f) {
                b.Triangle(low + j, high + j, low + j + 1);
            } else {
                b.Triangle(low + j, high + j, high + j + 1);
                b.Triangle(low + j, high + j + 1, low + j + 1);
            }
        }
    }
}

// A flat disc closing a lathe at height y, facing up or down; planar UVs seen from outside.
void AddCap(Builder& b, float radius, float y, bool facingUp, int segments) {
    const glm::vec3 normal(0.0f, facingUp ? 1.0f : -1.0f, 0.0f);
    const float vSign = facingUp ? 1.0f : -1.0f;  // the bottom is seen from below: +Z is down in its picture
    const uint32_t centre = b.Vertex({0.0f, y, 0.0f}, normal, {0.5f, 0.5f});
    for (int j = 0; j < segments; ++j) {
        const float angle = 2.0f * Pi * static_cast<float>(j) / segments + Pi;
        const float x = std::sin(angle), z = -std::cos(angle);
        b.Vertex({x * radius, y, z * radius}, normal, {0.5f + 0.5f * x, 0.5f + 0.5f * vSign * z});
    }
    const auto s = static_cast<uint32_t>(segments);
    for (uint32_t j = 0; j < s; ++j) {
        const uint32_t rim = centre + 1 + j;
        const uint32_t next = centre + 1 + (j + 1) % s;
        // Increasing angle turns clockwise seen from below, anticlockwise seen from above.
        if (facingUp) {
            b.Triangle(centre, next, rim);
        } else {
            b.Triangle(centre, rim, next);
        }
    }
}

void RequirePositive(float value, const char* shape, const char* what) {
    if (!(value > 0.0f) || !std::isfinite(value)) {
        throw std::invalid_argument(std::string("MeshFactory::") + shape + ": " + what + " must be positive");
    }
}

void RequireAtLeast(int value, int minimum, const char* shape, const char* what) {
    if (value < minimum) {
        throw std::invalid_argument(std::string("MeshFactory::") + shape + ": " + what +
                                    " must be at least " + std::to_string(minimum));
    }
}

void RequirePositive(const glm::vec3& size, const char* shape) {
    RequirePositive(size.x, shape, "size.x");
    RequirePositive(size.y, shape, "size.y");
    RequirePositive(size.z, shape, "size.z");
}

// Grid coordinates across one side of a rounded box, from -half to +half: `segments` steps over each
// rounded margin, spaced so the normals turn by equal angles, and one step over the flat middle
// (none when the middle has no width).
std::vector<float> RoundedCoordinates(float half, float inner, float radius, int segments) {
    std::vector<float> coords;
    for (int k = 0; k <= segments; ++k) {
        coords.push_back(-(inner + radius * std::tan(Pi / 4 * static_cast<float>(segments - k) / segments)));
    }
    for (int k = inner > 0.0f ? 0 : 1; k <= segments; ++k) {
        coords.push_back(inner + radius * std::tan(Pi / 4 * static_cast<float>(k) / segments));
    }
    coords.front() = -half;
    coords.back() = half;
    return coords;
}

}  // namespace

Mesh MeshFactory::Box(const glm::vec3& size) {
    RequirePositive(size, "Box");
    Builder b;
    for (const FaceFrame& face : BoxFaces) {
        AddFlatFace(b, face, size * 0.5f);
    }
    return b.Build("Box");
}

Mesh MeshFactory::Sphere(float radius, int segments, int rings) {
    RequirePositive(radius, "Sphere", "radius");
    RequireAtLeast(segments, 3, "Sphere", "segments");
    RequireAtLeast(rings, 2, "Sphere", "rings");
    std::vector<ProfilePoint> profile;
    for (int k = 0; k <= rings; ++k) {
        const float polar = Pi * static_cast<float>(k) / rings;  // from the bottom pole
        const bool pole = k == 0 || k == rings;
        const glm::vec2 n(pole ? 0.0f : std::sin(polar), -std::cos(polar));
        profile.push_back({radius * n.x, radius * n.y, n, static_cast<float>(k) / rings});
    }
    Builder b;
    Lathe(b, profile, segments);
    return b.Build("Sphere");
}

Mesh MeshFactory::Capsule(float radius, float height, int segments, int rings) {
    RequirePositive(radius, "Capsule", "radius");
    RequireAtLeast(segments, 3, "Capsule", "segments");
    RequireAtLeast(rings, 1, "Capsule", "rings");
    if (!(height >= 0.0f) || !std::isfinite(height)) {
        throw std::invalid_argument("MeshFactory::Capsule: height must not be negative");
    }
    const float straight = std::max(height - 2.0f * radius, 0.0f);
    const float halfStraight = straight * 0.5f;
    const float quarter = Pi * 0.5f * radius;  // arc length of one quarter circle
    const float total = 2.0f * quarter + straight;
    std::vector<ProfilePoint> profile;
    for (int k = 0; k <= rings; ++k) {
        const float turn = Pi * 0.5f * static_cast<float>(k) / rings;
        const glm::vec2 n(k == 0 ? 0.0f : std::sin(turn), k == rings ? 0.0f : -std::cos(turn));
        profile.push_back({radius * n.x, -halfStraight + radius * n.y, n, radius * turn / total});
    }
    for (int k = straight > 0.0f ? 0 : 1; k <= rings; ++k) {
        const float turn = Pi * 0.5f * static_cast<float>(k) / rings;
        const glm::vec2 n(k == rings ? 0.0f : std::cos(turn), k == 0 ? 0.0f : std::sin(turn));
        profile.push_back(
            {radius * n.x, halfStraight + radius * n.y, n, (quarter + straight + radius * turn) / total});
    }
    Builder b;
    Lathe(b, profile, segments);
    return b.Build("Capsule");
}

Mesh MeshFactory::Cylinder(float radius, float height, int segments) {
    RequirePositive(radius, "Cylinder", "radius");
    RequirePositive(height, "Cylinder", "height");
    RequireAtLeast(segments, 3, "Cylinder", "segments");
    const float half = height * 0.5f;
    Builder b;
    Lathe(b, {{radius, -half, {1, 0}, 0.0f}, {radius, half, {1, 0}, 1.0f}}, segments);
    AddCap(b, radius, half, true, segments);
    AddCap(b, radius, -half, false, segments);
    return b.Build("Cylinder");
}

Mesh MeshFactory::Quad(float width, float height) {
    RequirePositive(width, "Quad", "width");
    RequirePositive(height, "Quad", "height");
    Builder b;
    AddFlatFace(b, FrontFace, {width * 0.5f, height * 0.5f, 0.0f});
    return b.Build("Quad");
}

Mesh MeshFactory::GroundQuad(float width, float depth) {
    RequirePositive(width, "GroundQuad", "width");
    RequirePositive(depth, "GroundQuad", "depth");
    Builder b;
    AddFlatFace(b, TopFace, {width * 0.5f, 0.0f, depth * 0.5f});
    return b.Build("GroundQuad");
}

Mesh MeshFactory::RoundedBox(const glm::vec3& size, float radius, int segments) {
    RequirePositive(size, "RoundedBox");
    RequireAtLeast(segments, 1, "RoundedBox", "segments");
    if (!(radius >= 0.0f) || !std::isfinite(radius)) {
        throw std::invalid_argument("MeshFactory::RoundedBox: radius must not be negative");
    }
    const glm::vec3 half = size * 0.5f;
    const float r = std::min({radius, half.x, half.y, half.z});
    if (r == 0.0f) {
        Mesh box = Box(size);
        box.SetName("RoundedBox");
        return box;
    }
    // Each face is a grid on the box's surface pushed onto the rounded surface: a point p maps to the
    // nearest point q of the inner box (shrunk by r) plus r along (p - q). Faces meet where their grids
    // meet, with equal positions and normals, so the rounding is smooth across them.
    const glm::vec3 inner = glm::max(half - glm::vec3(r), glm::vec3(0.0f));
    Builder b;
    for (const FaceFrame& face : BoxFaces) {
        const float halfRight = HalfAlong(half, face.right), halfUp = HalfAlong(half, face.up);
        const std::vector<float> across =
            RoundedCoordinates(halfRight, HalfAlong(inner, face.right), r, segments);
        const std::vector<float> upwards = RoundedCoordinates(halfUp, HalfAlong(inner, face.up), r, segments);
        const glm::vec3 centre = face.normal * HalfAlong(half, face.normal);
        const uint32_t first = static_cast<uint32_t>(b.positions.size());
        for (float v : upwards) {
            for (float u : across) {
                const glm::vec3 onBox = centre + face.right * u + face.up * v;
                const glm::vec3 core = glm::clamp(onBox, -inner, inner);
                const glm::vec3 normal = glm::normalize(onBox - core);
                b.Vertex(core + normal * r, normal,
                         {(u + halfRight) / (2 * halfRight), (v + halfUp) / (2 * halfUp)});
            }
        }
        b.Grid(first, static_cast<int>(upwards.size()), static_cast<int>(across.size()));
    }
    return b.Build("RoundedBox");
}

int MeshFactory::AddSquashBlendShape(Mesh& mesh, const std::string& name, float amount) {
    if (!(amount >= 0.0f && amount < 1.0f)) {
        throw std::invalid_argument("MeshFactory::AddSquashBlendShape: amount must be in 0..1 (below 1)");
    }
    const Mesh::Bounds bounds = mesh.bounds();
    const float height = bounds.size().y;
    if (!(height > 0.0f)) {
        throw std::invalid_argument("MeshFactory::AddSquashBlendShape: mesh '" + mesh.name() +
                                    "' has no height");
    }
    const float base = bounds.min.y;
    const glm::vec3 centre = bounds.center();
    const float keep = 1.0f - amount;
    // Sideways scale 1 + bulge * sin(pi * t) over the relative height t. With the mean of that scale
    // squared equal to 1 / keep, a body of constant cross-section keeps its volume.
    const float bulge = -4.0f / Pi + std::sqrt(16.0f / (Pi * Pi) + 2.0f * (1.0f / keep - 1.0f));

    const std::vector<glm::vec3>& positions = mesh.positions();
    const std::vector<glm::vec3>& normals = mesh.normals();
    std::vector<glm::vec3> deltaPositions(positions.size());
    std::vector<glm::vec3> deltaNormals(normals.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        const glm::vec3& p = positions[i];
        const float t = std::clamp((p.y - base) / height, 0.0f, 1.0f);
        const float scale = 1.0f + bulge * std::sin(Pi * t);
        const float dScaleDy = bulge * Pi * std::cos(Pi * t) / height;
        const float dx = p.x - centre.x, dz = p.z - centre.z;
        const glm::vec3 moved(centre.x + scale * dx, base + keep * (p.y - base), centre.z + scale * dz);
        deltaPositions[i] = moved - p;
        if (!normals.empty()) {
            // Normals move with the inverse transpose of the deformation's Jacobian.
            const glm::mat3 jacobian(glm::vec3(scale, 0, 0), glm::vec3(dScaleDy * dx, keep, dScaleDy * dz),
                                     glm::vec3(0, 0, scale));
            const glm::vec3 n = glm::normalize(glm::transpose(glm::inverse(jacobian)) * normals[i]);
            deltaNormals[i] = n - normals[i];
        }
    }
    return mesh.AddBlendShape(name, std::move(deltaPositions), std::move(deltaNormals));
}

}  // namespace Engine
