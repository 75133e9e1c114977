#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/math/Color.h"

namespace Engine {

// A named set of per-vertex offsets that can be blended onto a mesh (a squash, a smile). Both lists have
// one entry per vertex of the mesh; empty normal deltas mean the normals do not change.
struct BlendShape {
    std::string name;
    std::vector<glm::vec3> deltaPositions;
    std::vector<glm::vec3> deltaNormals;
};

// Triangle mesh data on the CPU: what the GL side uploads, and what tests and tools read.
//
// Conventions (the GL side must follow them):
// - The world is left-handed: +X right, +Y up, +Z forward (away from a camera with no rotation).
// - Triangles are listed CLOCKWISE as seen from outside, i.e. from the side their normals point to.
//   Equivalently, with the usual component formula, cross(b - a, c - a) points OUTWARD. The camera's
//   left-handed projection does not mirror x or y, so front faces stay clockwise in window space:
//   draw with glFrontFace(GL_CW) and glCullFace(GL_BACK). (A pass that flips y when rendering into a
//   texture flips the winding too.)
// - Texture coordinates have (0, 0) at the bottom-left of the picture, like Texture2D.
// - Colours are optional: empty, or one per vertex.
//
// Changing positions to a different vertex count drops everything that described the old vertices
// (normals, uv, colours, indices, blend shapes); the other setters check their counts and throw
// std::invalid_argument on a mismatch, so a mesh is never half-consistent.
class Mesh {
public:
    // Axis-aligned bounds of the positions (both corners at the origin for an empty mesh).
    struct Bounds {
        glm::vec3 min{0.0f};
        glm::vec3 max{0.0f};
        glm::vec3 center() const { return (min + max) * 0.5f; }
        glm::vec3 size() const { return max - min; }
        glm::vec3 extents() const { return (max - min) * 0.5f; }
    };

    // Positions and normals after blending, for CPU use (tests, picking, tools).
    struct Deformed {
        std::vector<glm::vec3> positions;
        std::vector<glm::vec3> normals;
    };

    Mesh() = default;
    explicit Mesh(std::string name) : _name(std::move(name)) {}

    // Renaming does not change version(): nothing the GPU holds depends on the name.
    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    const std::vector<glm::vec3>& positions() const { return _positions; }
    const std::vector<glm::vec3>& normals() const { return _normals; }
    const std::vector<glm::vec2>& uv() const { return _uv; }
    const std::vector<Color>& colors() const { return _colors; }
    const std::vector<uint32_t>& indices() const { return _indices; }
    const std::vector<BlendShape>& blendShapes() const { return _blendShapes; }

    size_t vertexCount() const { return _positions.size(); }
    size_t triangleCount() const { return _indices.size() / 3; }
    bool hasColors() const { return !_colors.empty(); }

    void SetPositions(std::vector<glm::vec3> positions);
    // Each of these takes either nothing (clears the attribute) or exactly vertexCount() entries.
    void SetNormals(std::vector<glm::vec3> normals);
    void SetUV(std::vector<glm::vec2> uv);
    void SetColors(std::vector<Color> colors);
    // Three indices per triangle, each below vertexCount(); throws std::invalid_argument otherwise.
    void SetIndices(std::vector<uint32_t> indices);
    // Drops every attribute, index and blend shape; keeps the name.
    void Clear();

    // Throws std::invalid_argument for a duplicate or empty name or a count that is not vertexCount()
    // (empty normal deltas are allowed). Returns the shape's index.
    int AddBlendShape(std::string name, std::vector<glm::vec3> deltaPositions,
                      std::vector<glm::vec3> deltaNormals = {});
    int BlendShapeIndex(const std::string& name) const;  // -1 when absent
    void ClearBlendShapes();

    // Positions and normals with the shapes applied: base + sum(weight / 100 * delta). Weights are per
    // shape in blendShapes() order, 0..100 by convention (not clamped); missing trailing weights count
    // as 0 and extra weights throw std::invalid_argument. Blended normals are renormalised.
    Deformed ApplyBlendShapes(std::span<const float> weights) const;
    // The same into `out`, reusing its storage: no allocation once it has held this mesh's vertices.
    void ApplyBlendShapes(std::span<const float> weights, Deformed& out) const;
    // Trade the positions (normals) for `values`, which must hold vertexCount() entries (throws
    // std::invalid_argument otherwise): a mesh deformed every frame cycles two buffers, allocating nothing.
    void SwapPositions(std::vector<glm::vec3>& values);
    void SwapNormals(std::vector<glm::vec3>& values);

    // Smooth normals from the triangles: each vertex gets the area-weighted sum of the faces that use it,
    // so hard edges stay hard where the vertices are split.
    void RecalculateNormals();

    const Bounds& bounds() const { return _bounds; }

    // Changes on every change to geometry, attributes or blend shapes so a GPU cache knows to re-upload.
    // Values are unique across all meshes, and copying or moving gives both sides fresh values, so a
    // cache keyed by (mesh address, version) is never fooled by a reused address or a moved-from mesh.
    uint64_t version() const { return _version.value; }

private:
    // A number drawn from one process-wide counter; copies and moves draw new ones.
    struct VersionStamp {
        uint64_t value;
        VersionStamp();
        VersionStamp(const VersionStamp&);
        VersionStamp(VersionStamp&& other) noexcept;
        VersionStamp& operator=(const VersionStamp&);
        VersionStamp& operator=(VersionStamp&& other) noexcept;
        void Bump();
    };

    void Touch() { _version.Bump(); }
    void RequireVertexCount(size_t count, const char* what) const;

    std::string _name;
    std::vector<glm::vec3> _positions;
    std::vector<glm::vec3> _normals;
    std::vector<glm::vec2> _uv;
    std::vector<Color> _colors;
    std::vector<uint32_t> _indices;
    std::vector<BlendShape> _blendShapes;
    Bounds _bounds;
    VersionStamp _version;
};

}  // namespace Engine
