/*
 * Keeps meshes in GL buffers and shares one upload per Mesh through a cache. For finds or makes
 * the entry, stamps it with the trim clock and syncs it, which uploads only when the mesh version
 * or the context has changed. TrimGpuMeshes advances that clock and moves idle entries, emptied of
 * GL objects, to a spare list that later entries draw from. The cache, clock, spares and scratch
 * are shared without a lock, so calls must not overlap.
 */
#include "engine/render/detail/GpuMesh.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/render/GraphicsError.h"
#include "engine/render/Mesh.h"

namespace Engine::detail {

namespace {

struct CacheEntry {
    std::unique_ptr<GpuMesh> mesh;
    uint64_t lastUsed = 0;
};

// Keyed by address; Mesh::version() is unique across meshes, so a new mesh at a reused address is
// uploaded afresh rather than drawn with the old one's buffers.
using Cache = std::unordered_map<const Mesh*, CacheEntry>;
Cache g_cache;
// Entries trimmed from the cache, their GPU objects deleted, kept with their nodes: a mesh drawn again (or
// first drawn) after a trim takes one over without the heap. Room for every node made, so that a trim
// never allocates either.
std::vector<Cache::node_type> g_spareEntries;
// Counts trims and never goes back, so an entry's lastUsed cannot exceed it and the unsigned age
// in TrimGpuMeshes does not wrap.
uint64_t g_trimClock = 0;
std::vector<MeshVertex> g_scratch;  // reused between uploads

// Records the current GL_ARRAY_BUFFER in the current vertex array, so both must be bound first.
void SetAttribute(VertexAttribute attribute, GLint size, size_t offset) {
    auto location = static_cast<GLuint>(attribute);
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offset));
}

}  // namespace

GpuMesh::~GpuMesh() { Release(); }

void GpuMesh::Release() {
    // Another context may use the same numbers for its own objects; there the names are only
    // forgotten, not deleted.
    if (_generation != 0 && _generation == CurrentContextGeneration()) {
        glDeleteVertexArrays(1, &_vertexArray);
        GLuint buffers[2] = {_vertexBuffer, _indexBuffer};
        glDeleteBuffers(2, buffers);
    }
    _vertexArray = 0;
    _vertexBuffer = 0;
    _indexBuffer = 0;
    _indexCount = 0;
    _version = 0;
    _generation = 0;
}

void GpuMesh::EnsureObjects() {
    uint64_t generation = CurrentContextGeneration();
    if (generation == 0) {
        throw GraphicsError("mesh upload: no graphics context is current");
    }
    if (_generation == generation) {
        return;
    }
    // Names from an older context mean nothing in this one.
    glGenVertexArrays(1, &_vertexArray);
    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    _vertexBuffer = buffers[0];
    _indexBuffer = buffers[1];
    _generation = generation;
    // The new buffers are empty, so the version is cleared to make Sync fill them.
    _version = 0;

    glBindVertexArray(_vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    SetAttribute(VertexAttribute::Position, 3, offsetof(MeshVertex, position));
    SetAttribute(VertexAttribute::Normal, 3, offsetof(MeshVertex, normal));
    SetAttribute(VertexAttribute::UV, 2, offsetof(MeshVertex, uv));
    SetAttribute(VertexAttribute::Color, 4, offsetof(MeshVertex, color));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);  // part of the vertex array's state
    glBindVertexArray(0);
}

void GpuMesh::Upload(std::span<const MeshVertex> vertices, std::span<const uint32_t> indices, bool dynamic) {
    EnsureObjects();
    GLenum usage = dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size_bytes()), vertices.data(), usage);
    // Binding the vertex array brings back its index buffer, the target of the next call.
    glBindVertexArray(_vertexArray);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size_bytes()), indices.data(),
                 usage);
    glBindVertexArray(0);
    _indexCount = static_cast<int>(indices.size());
}

void GpuMesh::UploadVertices(std::span<const MeshVertex> vertices) {
    EnsureObjects();
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size_bytes()), vertices.data(),
                 GL_STREAM_DRAW);
}

void GpuMesh::Sync(const Mesh& mesh) {
    if (_generation == CurrentContextGeneration() && _version == mesh.version()) {
        return;
    }
    const size_t n = mesh.vertexCount();
    g_scratch.assign(n, MeshVertex{});
    const auto& positions = mesh.positions();
    const auto& normals = mesh.normals();
    const auto& uv = mesh.uv();
    const auto& colors = mesh.colors();
    for (size_t i = 0; i < n; ++i) {
        MeshVertex& v = g_scratch[i];
        v.position = positions[i];
        // An optional stream is empty or must hold n entries; an empty one leaves the MeshVertex
        // default.
        if (!normals.empty()) {
            v.normal = normals[i];
        }
        if (!uv.empty()) {
            v.uv = uv[i];
        }
        if (!colors.empty()) {
            v.color = colors[i];
        }
    }
    Upload(g_scratch, mesh.indices(), false);
    _version = mesh.version();
}

namespace {

CacheEntry& EntryFor(const Mesh& mesh) {
    auto it = g_cache.find(&mesh);
    if (it != g_cache.end()) {
        return it->second;
    }
    if (!g_spareEntries.empty()) {
        Cache::node_type node = std::move(g_spareEntries.back());
        g_spareEntries.pop_back();
        // Release left version and generation at 0, so the reused GpuMesh uploads in full at its
        // next Sync; lastUsed is stale until the caller stamps it.
        node.key() = &mesh;
        return g_cache.insert(std::move(node)).position->second;
    }
    CacheEntry& entry = g_cache.emplace(&mesh, CacheEntry{std::make_unique<GpuMesh>(), g_trimClock}).first->second;
    // No spares are left on this path, so the sum equals the nodes in existence: with 5 cached
    // meshes, trimming all 5 needs no growth.
    g_spareEntries.reserve(g_cache.size() + g_spareEntries.size());
    return entry;
}

}  // namespace

// The reference serves this mesh until its entry is trimmed; after that the same GpuMesh may be
// given to another.
GpuMesh& GpuMesh::For(const Mesh& mesh) {
    CacheEntry& entry = EntryFor(mesh);
    entry.lastUsed = g_trimClock;
    entry.mesh->Sync(mesh);
    return *entry.mesh;
}

void GpuMesh::Prepare(const Mesh& mesh) { EntryFor(mesh).lastUsed = g_trimClock; }

void TrimGpuMeshes(int idleTrims) {
    ++g_trimClock;
    for (auto it = g_cache.begin(); it != g_cache.end();) {
        // With idleTrims 300, an entry last used at clock 10 stays at 310 (age 300) and goes at
        // 311.
        if (g_trimClock - it->second.lastUsed > static_cast<uint64_t>(idleTrims)) {
            it->second.mesh->Release();
            auto next = std::next(it);
            g_spareEntries.push_back(g_cache.extract(it));
            it = next;
        } else {
            ++it;
        }
    }
}

int GpuMeshCacheSize() {
    return static_cast<int>(g_cache.size());
}

// Run it while the context is still current: clearing destroys the cached GpuMesh objects, whose
// destructor deletes GL objects only then. The swaps give up capacity that clear would keep.
void ReleaseGpuMeshes() {
    g_cache.clear();
    std::vector<Cache::node_type>().swap(g_spareEntries);
    std::vector<MeshVertex>().swap(g_scratch);
}

}  // namespace Engine::detail
