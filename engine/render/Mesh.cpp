/*
 * Stores a triangle mesh as parallel per-vertex arrays plus indices and blend shapes, and checks
 * each change against the vertex count. Positions must therefore be set first, since the other
 * setters measure their input by them. Checks run before anything is stored, so a rejected call
 * leaves the mesh as it was. Geometry changes end in Touch, which draws a new version number.
 * Blending only reads the mesh and writes into the caller's buffers, which the swap methods can
 * then trade into a mesh.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <stdexcept>

#include <glm/geometric.hpp>

namespace Engine {

namespace {

// One thread runs the engine, so a plain counter is enough.
uint64_t g_nextVersion = 1;

uint64_t NextVersion() {
    return g_nextVersion++;
}

}  // namespace

Mesh::VersionStamp::VersionStamp() : value(NextVersion()) {}
Mesh::VersionStamp::VersionStamp(const VersionStamp&) : value(NextVersion()) {}
// The source is bumped too, because its arrays have been moved out and its old number would still
// stand for the data it no longer holds.
Mesh::VersionStamp::VersionStamp(VersionStamp&& other) noexcept : value(NextVersion()) {
    other.Bump();
}
Mesh::VersionStamp& Mesh::VersionStamp::operator=(const VersionStamp&) {
    Bump();
    return *this;
}
Mesh::VersionStamp& Mesh::VersionStamp::operator=(VersionStamp&& other) noexcept {
    Bump();
    other.Bump();
    return *this;
}
void Mesh::VersionStamp::Bump() {
    value = NextVersion();
}

// A count of zero passes, which is how the setters accept an empty list to clear an attribute.
void Mesh::RequireVertexCount(size_t count, const char* what) const {
    if (count != 0 && count != _positions.size()) {
        throw std::invalid_argument("Mesh '" + _name + "': " + std::to_string(count) + " " + what + " for " +
                                    std::to_string(_positions.size()) + " vertices");
    }
}

void Mesh::SetPositions(std::vector<glm::vec3> positions) {
    // With an unchanged count everything else is kept, normals included, so a caller that bends
    // the surface has to refresh them itself, for instance with RecalculateNormals.
    if (positions.size() != _positions.size()) {
        _normals.clear();
        _uv.clear();
        _colors.clear();
        _indices.clear();
        _blendShapes.clear();
    }
    _positions = std::move(positions);
    if (_positions.empty()) {
        _bounds = {};
    } else {
        // Starting from a real vertex rather than the origin keeps the box tight: positions with x
        // from 5 to 6 would otherwise get a minimum x of 0.
        _bounds.min = _bounds.max = _positions.front();
        for (const glm::vec3& p : _positions) {
            _bounds.min = glm::min(_bounds.min, p);
            _bounds.max = glm::max(_bounds.max, p);
        }
    }
    Touch();
}

void Mesh::SetNormals(std::vector<glm::vec3> normals) {
    RequireVertexCount(normals.size(), "normals");
    _normals = std::move(normals);
    Touch();
}

void Mesh::SetUV(std::vector<glm::vec2> uv) {
    RequireVertexCount(uv.size(), "texture coordinates");
    _uv = std::move(uv);
    Touch();
}

void Mesh::SetColors(std::vector<Color> colors) {
    RequireVertexCount(colors.size(), "colours");
    _colors = std::move(colors);
    Touch();
}

void Mesh::SetIndices(std::vector<uint32_t> indices) {
    if (indices.size() % 3 != 0) {
        throw std::invalid_argument("Mesh '" + _name + "': " + std::to_string(indices.size()) +
                                    " indices is not a whole number of triangles");
    }
    // Indices are checked against the positions present now; a later SetPositions with another
    // count drops them, so they cannot point past the end.
    for (uint32_t i : indices) {
        if (i >= _positions.size()) {
            throw std::invalid_argument("Mesh '" + _name + "': index " + std::to_string(i) + " past the " +
                                        std::to_string(_positions.size()) + " vertices");
        }
    }
    _indices = std::move(indices);
    Touch();
}

void Mesh::Clear() {
    // When the mesh has vertices, the empty list differs in count, so SetPositions drops the other
    // arrays and resets the bounds.
    SetPositions({});
}

// The returned index is also the shape's slot in the weights given to ApplyBlendShapes, and it
// holds until the shapes are cleared.
int Mesh::AddBlendShape(std::string name, std::vector<glm::vec3> deltaPositions,
                        std::vector<glm::vec3> deltaNormals) {
    if (name.empty()) {
        throw std::invalid_argument("Mesh '" + _name + "': a blend shape needs a name");
    }
    if (BlendShapeIndex(name) >= 0) {
        throw std::invalid_argument("Mesh '" + _name + "': blend shape '" + name + "' already exists");
    }
    if (deltaPositions.size() != _positions.size()) {
        throw std::invalid_argument("Mesh '" + _name + "': blend shape '" + name + "' has " +
                                    std::to_string(deltaPositions.size()) + " position deltas for " +
                                    std::to_string(_positions.size()) + " vertices");
    }
    RequireVertexCount(deltaNormals.size(), "normal deltas");
    _blendShapes.push_back({std::move(name), std::move(deltaPositions), std::move(deltaNormals)});
    Touch();
    return static_cast<int>(_blendShapes.size()) - 1;
}

int Mesh::BlendShapeIndex(const std::string& name) const {
    for (size_t i = 0; i < _blendShapes.size(); ++i) {
        if (_blendShapes[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Mesh::ClearBlendShapes() {
    _blendShapes.clear();
    Touch();
}

Mesh::Deformed Mesh::ApplyBlendShapes(std::span<const float> weights) const {
    Deformed out;
    ApplyBlendShapes(weights, out);
    return out;
}

void Mesh::ApplyBlendShapes(std::span<const float> weights, Deformed& out) const {
    if (weights.size() > _blendShapes.size()) {
        throw std::invalid_argument("Mesh '" + _name + "': " + std::to_string(weights.size()) +
                                    " blend weights for " + std::to_string(_blendShapes.size()) + " shapes");
    }
    // The output restarts from the base on each call, so results do not pile up from frame to
    // frame; assign reuses the capacity already there.
    out.positions.assign(_positions.begin(), _positions.end());
    out.normals.assign(_normals.begin(), _normals.end());
    bool normalsMoved = false;
    for (size_t s = 0; s < weights.size(); ++s) {
        // Weight 50 becomes 0.5, so a delta of 0.2 moves the vertex by 0.1; weight 150 overshoots
        // to 0.3.
        const float w = weights[s] / 100.0f;
        if (w == 0.0f) {
            continue;
        }
        const BlendShape& shape = _blendShapes[s];
        for (size_t v = 0; v < out.positions.size(); ++v) {
            out.positions[v] += w * shape.deltaPositions[v];
        }
        // Either list may be empty; when both are filled they have one entry per vertex, so one
        // index serves both.
        if (!shape.deltaNormals.empty() && !out.normals.empty()) {
            normalsMoved = true;
            for (size_t v = 0; v < out.normals.size(); ++v) {
                out.normals[v] += w * shape.deltaNormals[v];
            }
        }
    }
    // Without any normal deltas applied, the base normals are returned untouched, even if they are
    // not unit length.
    if (normalsMoved) {
        for (glm::vec3& n : out.normals) {
            const float length = glm::length(n);
            // Deltas can cancel a normal completely; it then stays zero instead of being divided
            // by zero.
            if (length > 0.0f) {
                n /= length;
            }
        }
    }
}

// The swapped-in positions become the base that ApplyBlendShapes reads, so blending the same mesh
// again would add the deltas on top of the deformed shape. Keep the rest pose in a separate mesh
// or buffer. The equal count keeps indices and shapes valid.
void Mesh::SwapPositions(std::vector<glm::vec3>& values) {
    if (values.size() != _positions.size()) {
        throw std::invalid_argument("Mesh '" + _name + "': " + std::to_string(values.size()) + " positions for " +
                                    std::to_string(_positions.size()) + " vertices");
    }
    _positions.swap(values);
    if (!_positions.empty()) {
        _bounds.min = _bounds.max = _positions.front();
        for (const glm::vec3& p : _positions) {
            _bounds.min = glm::min(_bounds.min, p);
            _bounds.max = glm::max(_bounds.max, p);
        }
    }
    Touch();
}

// If the mesh had no normals, `values` comes back empty and must be refilled before the next swap.
void Mesh::SwapNormals(std::vector<glm::vec3>& values) {
    if (values.size() != _positions.size()) {
        throw std::invalid_argument("Mesh '" + _name + "': " + std::to_string(values.size()) + " normals for " +
                                    std::to_string(_positions.size()) + " vertices");
    }
    _normals.swap(values);
    Touch();
}

void Mesh::RecalculateNormals() {
    std::vector<glm::vec3> normals(_positions.size(), glm::vec3(0.0f));
    // For a = (0,0,0), b = (0,1,0), c = (1,1,0) the cross product is (0,0,-1): the face points to
    // -Z, with length 1 for an area of 0.5.
    for (size_t t = 0; t + 2 < _indices.size(); t += 3) {
        const uint32_t a = _indices[t], b = _indices[t + 1], c = _indices[t + 2];
        // Clockwise from outside in a left-handed world: this cross product points outward, and its
        // length (twice the area) weights big faces more.
        const glm::vec3 face = glm::cross(_positions[b] - _positions[a], _positions[c] - _positions[a]);
        normals[a] += face;
        normals[b] += face;
        normals[c] += face;
    }
    for (glm::vec3& n : normals) {
        const float length = glm::length(n);
        // A vertex that no triangle uses, or whose faces cancel out, has no direction to normalise
        // and gets straight up.
        n = length > 0.0f ? n / length : glm::vec3(0.0f, 1.0f, 0.0f);
    }
    _normals = std::move(normals);
    Touch();
}

}  // namespace Engine
