#pragma once

#include <cstdint>
#include <span>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/math/Color.h"
#include "engine/render/detail/GL.h"

namespace Engine {
class Material;
class MaterialPropertyBlock;
class Mesh;
struct CameraData;
}  // namespace Engine

namespace Engine::detail {

// One vertex as the GPU sees it. Attribute locations are fixed for every .shader file:
// 0 position (vec3), 1 normal (vec3), 2 uv (vec2), 3 colour (vec4). A mesh without normals, uv or
// colours uploads zero normals, zero uv and white.
struct MeshVertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f};
    glm::vec2 uv{0.0f};
    Color color = Color::White();
};

enum class VertexAttribute : GLuint { Position = 0, Normal = 1, UV = 2, Color = 3 };

// What a mesh shader may read per instance instead of uniforms, at fixed locations (see Graphics::DrawMesh):
// the object's matrix (4 columns), its normal matrix (3 columns), and the draw's "_Color".
enum class InstanceAttribute : GLuint { ObjectToWorld = 4, NormalMatrix = 8, Color = 11 };

// One instance as the instance buffer holds it.
struct InstanceData {
    glm::mat4 objectToWorld{1.0f};
    glm::mat3 normalMatrix{1.0f};  // transpose(inverse(mat3(objectToWorld)))
    glm::vec4 color{0.0f};

    static glm::mat3 NormalMatrixOf(const glm::mat4& objectToWorld);
};

// A vertex array with its vertex and index buffers (32-bit indices, triangles).
class GpuMesh {
public:
    GpuMesh() = default;
    ~GpuMesh();
    GpuMesh(const GpuMesh&) = delete;
    GpuMesh& operator=(const GpuMesh&) = delete;

    // Uploads the mesh when it changed since the last upload (Mesh::version()).
    void Sync(const Mesh& mesh);
    // Uploads these vertices and indices now (sprite batches: new data on every flush).
    void Upload(std::span<const MeshVertex> vertices, std::span<const uint32_t> indices, bool dynamic);
    // Replaces the vertices only, keeping the indices of the last Upload (streamed sprite quads).
    void UploadVertices(std::span<const MeshVertex> vertices);

    GLuint vertexArray() const { return _vertexArray; }
    int indexCount() const { return _indexCount; }

    // The shared upload of a mesh, made or refreshed now. Entries of meshes nobody draws any more are
    // dropped by TrimGpuMeshes.
    static GpuMesh& For(const Mesh& mesh);
    // Makes room for the mesh's upload when its renderer is built, so that its first draw (or one after
    // a trim) takes no heap. Uploads nothing: that waits for the draw, in the context drawn with.
    static void Prepare(const Mesh& mesh);
    // Deletes the GPU objects (in their own context only); the next Sync makes and fills new ones.
    void Release();

private:
    void EnsureObjects();

    GLuint _vertexArray = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    int _indexCount = 0;
    uint64_t _version = 0;  // of the mesh last uploaded; 0: none
    uint64_t _generation = 0;
};

// Frees the shared uploads not used during the last `idleTrims` calls (the pipeline calls it once a
// frame), so a mesh that was destroyed does not keep its buffers.
void TrimGpuMeshes(int idleTrims = 300);
int GpuMeshCacheSize();
// Frees every shared upload (the context is going away).
void ReleaseGpuMeshes();

// Graphics.cpp: draws the triangles of `mesh` with one pass of `material` on the active target, with the
// engine uniforms of `objectToWorld` and `camera`. Shared by Graphics::DrawMesh and SpriteBatch.
void DrawGpuMesh(const GpuMesh& mesh, const glm::mat4& objectToWorld, const Material& material, int pass,
                 const MaterialPropertyBlock* properties, const CameraData& camera);
// The same for `indexCount` indices from `firstIndex` on.
void DrawGpuMeshRange(const GpuMesh& mesh, int firstIndex, int indexCount, const glm::mat4& objectToWorld,
                      const Material& material, int pass, const MaterialPropertyBlock* properties,
                      const CameraData& camera);

// Graphics.cpp, instanced drawing. UploadInstances sends the instances of the coming draws in one go;
// DrawGpuMeshInstanced draws `count` copies of the mesh, instances first..first+count-1 of that upload,
// with one pass of `material` (whose program must be instanced()). `mirrored`: every instance's matrix
// mirrors the mesh (flips its winding).
void UploadInstances(std::span<const InstanceData> instances);
void DrawGpuMeshInstanced(const GpuMesh& mesh, bool mirrored, int first, int count, const Material& material,
                          int pass, const CameraData& camera);
// The "_Color" a draw of `material` with `properties` (may be null) sees: what an instance carries.
glm::vec4 DrawColor(const MaterialPropertyBlock* properties, const Material& material);

}  // namespace Engine::detail
