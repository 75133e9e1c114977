#pragma once

#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/render/Color32.h"
#include "engine/render/RenderStats.h"

namespace Engine {

class Camera;
class Material;
class MaterialPropertyBlock;
class Mesh;
class RenderTexture;
class Texture;

// The view a mesh is drawn with (what pd_MatrixV, pd_MatrixP, pd_MatrixVP and pd_WorldSpaceCameraPos
// hold). Camera space is left-handed like the world: x right, y up, z forward.
struct CameraData {
    glm::mat4 view{1.0f};        // world to camera
    glm::mat4 projection{1.0f};  // camera to GL clip space
    glm::vec3 position{0.0f};    // in the world

    static CameraData From(const Camera& camera);
    // Pixels of a w x h target, origin bottom-left, z unused: screen-space sprites and text.
    static CameraData ScreenPixels(int width, int height);
    glm::mat4 viewProjection() const { return projection * view; }
};

// Immediate drawing on the current graphics context: render targets, clears, full-screen passes and meshes.
//
// Every call sets the GL state it needs (target, viewport, scissor, blend, depth, cull, program and
// textures), so nothing leaks from one draw into the next. Validation: a draw that would sample the
// texture it renders into is refused with a logged error (and counted in stats().skippedDraws).
class Graphics {
public:
    // Where draws and clears go: a render texture, or null for the context's default framebuffer.
    static void SetRenderTarget(RenderTexture* target);
    static RenderTexture* activeRenderTarget();
    static glm::ivec2 activeRenderTargetSize() { return TargetSize(activeRenderTarget()); }
    // Size of a target in pixels (null: the default framebuffer).
    static glm::ivec2 TargetSize(RenderTexture* target);

    // Clears the whole active target (the scissor does not apply): colour and, when the target has one,
    // depth. Integer targets take the colour's components as whole numbers.
    static void Clear(const Color& color, float depth = 1.0f);
    static void ClearColor(const Color& color);
    static void ClearDepth(float depth = 1.0f);

    // A full-screen pass: `material` (the plain copy "Hidden/Blit" when null) drawn over `target` (null:
    // the default framebuffer), with `source` as "_MainTex" and its size as "_MainTex_TexelSize" (these
    // two win over the material's own values). pass -1 draws every pass in order. The target stays active.
    static void Blit(Texture* source, RenderTexture* target, Material* material = nullptr, int pass = -1);
    // The same, limited to `pixelRect` of the target (pixels from the bottom-left; edges rounded outwards,
    // clipped to the target): a quad over just that rectangle, scissored to it. Pixels outside are left
    // as they were. Shader uv are those of the full-screen pass, so the inside matches it exactly.
    static void Blit(Texture* source, RenderTexture* target, Material* material, int pass,
                     const Rect& pixelRect);

    // Draws a mesh on the active target with one pass of `material` (-1: every pass in order), with
    // `properties` (may be null) winning over the material's values. A mesh's GPU copy is made on first
    // draw and re-sent when Mesh::version() changes.
    //
    // For .shader authors, what a mesh draw provides:
    //   layout(location = 0) in vec3 pd_Position;   layout(location = 1) in vec3 pd_Normal;
    //   layout(location = 2) in vec2 pd_UV;         layout(location = 3) in vec4 pd_Color;
    //   uniform mat4 pd_ObjectToWorld, pd_WorldToObject, pd_MatrixV, pd_MatrixP, pd_MatrixVP;
    //   uniform vec3 pd_WorldSpaceCameraPos;         uniform float pd_Time;   (Time::time(), seconds)
    // Missing attributes read as zero normals, zero uv and white. Front faces are the clockwise ones, as
    // Mesh lists them (a matrix that mirrors the mesh flips that), so "@cull back" hides the far side.
    //
    // A shader may take its object per instance instead (then RenderContext::DrawRenderers draws many
    // renderers of one mesh in one call; a single draw like this one sets them for its one object):
    //   layout(location = 4) in mat4 pd_InstanceObjectToWorld;   (the object's pd_ObjectToWorld)
    //   layout(location = 8) in mat3 pd_InstanceNormalMatrix;    (transpose(mat3(pd_WorldToObject)))
    //   layout(location = 11) in vec4 pd_InstanceColor;          (the "_Color" the draw would send)
    // Other locations for these names fail the shader's compilation.
    static void DrawMesh(const Mesh& mesh, const glm::mat4& objectToWorld, Material& material, int pass,
                         const CameraData& camera, const MaterialPropertyBlock* properties = nullptr);

    // Pixels of the given target (null: the default framebuffer), bottom row first; see
    // RenderTexture::ReadPixels for the value conventions.
    static std::vector<Color> ReadPixels(RenderTexture* target, const Rect& rect);
    static std::vector<Color32> ReadPixels32(RenderTexture* target, const Rect& rect);

    // Waits for the GPU to finish what was issued (benchmarks; a screenshot does this by reading).
    static void Finish();

    static const RenderStats& stats();
    static void ResetStats();
};

}  // namespace Engine
