/*
 * Draws meshes and full-target or sub-rectangle blits through OpenGL, and clears and reads back
 * render targets. Blits and mesh draws both funnel into DrawPass, which resolves the active
 * target, binds textures, applies the pass's render state, sends uniforms, issues one draw call
 * and counts it. They share one global state object holding the active target, counters, reusable
 * property blocks and a few GL objects that are created on first use. Context() ties those objects
 * to the current context's generation and discards the names when it changes. Instanced draws read
 * from a ring buffer, so UploadInstances has to run before the DrawGpuMeshInstanced calls that use
 * its data.
 */
#include "engine/render/Graphics.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/GraphicsContext.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsError.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "engine/render/detail/ContextResources.h"
#include "engine/render/detail/GL.h"
#include "engine/render/detail/GpuMesh.h"
#include "engine/render/detail/GpuProgram.h"
#include "engine/render/detail/Readback.h"
#include "engine/scene/Transform.h"

namespace Engine {

namespace {

using detail::GpuProgram;

// The most texture units a pass may use (GLES 3 guarantees 16 per fragment stage).
constexpr int MaxUnits = 16;
// How many uploads of the largest size so far the instance ring holds: a frame makes two or three.
constexpr int RingUploads = 8;

struct GraphicsState {
    // Not owned, and null stands for the context's default framebuffer. The texture has to stay
    // alive for as long as it is the active target.
    RenderTexture* target = nullptr;
    RenderStats stats;
    // The context generation that the GL names below belong to; Context() compares it with the
    // current one.
    uint64_t generation = 0;
    GLuint vertexArray = 0;
    // The instances of the instanced draws, uploaded one after the other (UploadInstances) round a ring
    // that holds several frames of them: what is written over was drawn frames ago, so no draw waits for
    // it, and the storage is made once (fresh storage every frame costs the driver an allocation).
    GLuint instanceBuffer = 0;
    // Counted in instances, not bytes. Zero means the buffer has no storage yet, which makes the
    // next non-empty upload allocate some.
    int instanceCapacity = 0;
    int instanceNext = 0;  // where the next upload goes
    int instanceBase = 0;  // where the last one went
    std::unique_ptr<Material> blitMaterial;
    MaterialPropertyBlock blitProperties;    // reused: a blit's _MainTex and _MainTex_TexelSize
    MaterialPropertyBlock engineProperties;  // reused: a mesh draw's pd_* matrices, camera and time
};
GraphicsState g;

// Gives the current context, or throws when there is none. Code that uses the cached GL names goes
// through here first, because this is where names from an earlier context get dropped.
GraphicsContext& Context() {
    GraphicsContext* ctx = GraphicsContext::Current();
    if (ctx == nullptr) {
        throw GraphicsError("Graphics: no graphics context is current");
    }
    if (g.generation != ctx->generation()) {
        // A new context: names from an older one mean nothing here.
        g.vertexArray = 0;
        // The old names are forgotten without glDelete calls, since in the new context the same
        // numbers could belong to other objects. instanceNext may keep its old value: with a
        // capacity of 0 the next upload wraps to the start anyway.
        g.instanceBuffer = 0;
        g.instanceCapacity = 0;
        g.blitMaterial.reset();
        g.generation = ctx->generation();
    }
    return *ctx;
}

// The active target resolved to GL: framebuffer, size, format, depth.
struct TargetInfo {
    GLuint framebuffer = 0;
    int width = 0;
    int height = 0;
    TextureFormat format = TextureFormat::RGBA8;
    bool hasDepth = false;
};

// Turns null into the default framebuffer, which is described as RGBA8 with depth. It passes
// through Context(), so it also throws without a context and refreshes the cached names.
TargetInfo Resolve(RenderTexture* target) {
    GraphicsContext& ctx = Context();
    if (target != nullptr) {
        return {target->NativeFramebuffer(), target->width(), target->height(), target->format(),
                target->depth() > 0};
    }
    glm::ivec2 size = ctx.DefaultFramebufferSize();
    return {ctx.DefaultFramebuffer(), size.x, size.y, TextureFormat::RGBA8, true};
}

Material& BlitMaterial() {
    // Has to come before the null test: it drops a material made for an earlier context, so that a
    // new one is built below.
    Context();
    if (!g.blitMaterial) {
        g.blitMaterial = std::make_unique<Material>(Shader::Find("Hidden/Blit"));
    }
    return *g.blitMaterial;
}

int MainTexId() {
    return Material::MainTexId();
}
int MainTexTexelSizeId() {
    static const int id = Shader::PropertyToID("_MainTex_TexelSize");
    return id;
}

// The three ToGL overloads map engine enums to GL constants. The return after each switch is
// reached only by a value outside the enumerators, and picks a neutral setting: factor one, add,
// or always pass.
GLenum ToGL(BlendFactor f) {
    switch (f) {
        case BlendFactor::Zero:
            return GL_ZERO;
        case BlendFactor::One:
            return GL_ONE;
        case BlendFactor::SrcColor:
            return GL_SRC_COLOR;
        case BlendFactor::OneMinusSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::DstColor:
            return GL_DST_COLOR;
        case BlendFactor::OneMinusDstColor:
            return GL_ONE_MINUS_DST_COLOR;
        case BlendFactor::SrcAlpha:
            return GL_SRC_ALPHA;
        case BlendFactor::OneMinusSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::DstAlpha:
            return GL_DST_ALPHA;
        case BlendFactor::OneMinusDstAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
    }
    return GL_ONE;
}

GLenum ToGL(BlendOp op) {
    switch (op) {
        case BlendOp::Add:
            return GL_FUNC_ADD;
        case BlendOp::Subtract:
            return GL_FUNC_SUBTRACT;
        case BlendOp::ReverseSubtract:
            return GL_FUNC_REVERSE_SUBTRACT;
        case BlendOp::Min:
            return GL_MIN;
        case BlendOp::Max:
            return GL_MAX;
    }
    return GL_FUNC_ADD;
}

GLenum ToGL(CompareFunction f) {
    switch (f) {
        case CompareFunction::Never:
            return GL_NEVER;
        case CompareFunction::Less:
            return GL_LESS;
        case CompareFunction::Equal:
            return GL_EQUAL;
        case CompareFunction::LessEqual:
            return GL_LEQUAL;
        case CompareFunction::Greater:
            return GL_GREATER;
        case CompareFunction::NotEqual:
            return GL_NOTEQUAL;
        case CompareFunction::GreaterEqual:
            return GL_GEQUAL;
        case CompareFunction::Always:
            return GL_ALWAYS;
    }
    return GL_ALWAYS;
}

// Sets each piece of state both ways, on and off, so a pass never inherits blending, culling or
// masks from the pass drawn before it.
void ApplyState(const RenderState& s) {
    if (s.blend) {
        glEnable(GL_BLEND);
        // Colour and alpha have separate factors but share the one blend equation set on the next
        // line.
        glBlendFuncSeparate(ToGL(s.srcColor), ToGL(s.dstColor), ToGL(s.srcAlpha), ToGL(s.dstAlpha));
        glBlendEquation(ToGL(s.blendOp));
    } else {
        glDisable(GL_BLEND);
    }
    // The test stays enabled even for passes that want none, because GL writes no depth while it
    // is disabled. CompareFunction::Always gives the effect of no test and still lets depthWrite
    // work.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(ToGL(s.depthTest));
    glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
    if (s.cull == CullMode::Off) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(s.cull == CullMode::Back ? GL_BACK : GL_FRONT);
    }
    // Bits 1, 2, 4 and 8 stand for red, green, blue and alpha. A mask of 7 writes the colour and
    // leaves the target's alpha as it was.
    glColorMask((s.colorMask & 1) != 0, (s.colorMask & 2) != 0, (s.colorMask & 4) != 0,
                (s.colorMask & 8) != 0);
}

// The engine's own values (a mesh draw's pd_* uniforms) first, then the draw's, the material's, the globals.
const ShaderPropertyValue* Lookup(int id, const MaterialPropertyBlock* engine,
                                  const MaterialPropertyBlock* draw, const Material& material) {
    // The first block that has the id wins, so a value set for the draw hides the material's, and
    // that hides the global one. Blits pass no engine block. The result is null when nobody set
    // the property.
    if (engine != nullptr) {
        if (const ShaderPropertyValue* v = engine->Find(id)) {
            return v;
        }
    }
    if (draw != nullptr) {
        if (const ShaderPropertyValue* v = draw->Find(id)) {
            return v;
        }
    }
    if (const ShaderPropertyValue* v = material.properties().Find(id)) {
        return v;
    }
    return Shader::globalProperties().Find(id);
}

// Sends one non-sampler uniform; false when the value does not fit the uniform's type.
bool SetUniform(const GpuProgram::Uniform& u, const ShaderPropertyValue* v) {
    // The program must already be in use, as glUniform calls act on the current program. The value
    // may be null, for a property found in none of the blocks.
    GLint loc = u.location;
    switch (u.type) {
        case GL_FLOAT:
            if (auto f = AsFloat(v)) {
                glUniform1f(loc, *f);
                return true;
            }
            return false;
        case GL_FLOAT_VEC2:
        case GL_FLOAT_VEC3:
        case GL_FLOAT_VEC4:
            // Vector values have four components and the uniform takes as many as it needs: a vec2
            // gets x and y, and z and w are ignored.
            if (auto x = AsVector(v)) {
                if (u.type == GL_FLOAT_VEC2) {
                    glUniform2f(loc, x->x, x->y);
                } else if (u.type == GL_FLOAT_VEC3) {
                    glUniform3f(loc, x->x, x->y, x->z);
                } else {
                    glUniform4f(loc, x->x, x->y, x->z, x->w);
                }
                return true;
            }
            return false;
        case GL_INT:
        case GL_BOOL:
            if (auto i = AsInt(v)) {
                glUniform1i(loc, *i);
                return true;
            }
            return false;
        case GL_UNSIGNED_INT:
            if (auto i = AsInt(v)) {
                // The cast wraps negative numbers, so -1 arrives in the shader as 4294967295.
                glUniform1ui(loc, static_cast<GLuint>(*i));
                return true;
            }
            return false;
        case GL_INT_VEC4:
            if (auto x = AsVector(v)) {
                // Components are cut toward zero, not rounded: 2.9 becomes 2 and -2.9 becomes -2.
                glUniform4i(loc, static_cast<GLint>(x->x), static_cast<GLint>(x->y), static_cast<GLint>(x->z),
                            static_cast<GLint>(x->w));
                return true;
            }
            return false;
        case GL_UNSIGNED_INT_VEC4:
            if (auto x = AsVector(v)) {
                glUniform4ui(loc, static_cast<GLuint>(x->x), static_cast<GLuint>(x->y),
                             static_cast<GLuint>(x->z), static_cast<GLuint>(x->w));
                return true;
            }
            return false;
        case GL_FLOAT_MAT4:
            if (auto m = AsMatrix(v)) {
                // glm stores matrices column by column, which is the order GL expects, so no
                // transpose is asked for.
                glUniformMatrix4fv(loc, 1, GL_FALSE, &(*m)[0][0]);
                return true;
            }
            return false;
        case GL_FLOAT_MAT3:
            if (auto m = AsMatrix(v)) {
                // Keeps the upper-left 3x3 part, which drops the translation.
                glm::mat3 m3(*m);
                glUniformMatrix3fv(loc, 1, GL_FALSE, &m3[0][0]);
                return true;
            }
            return false;
        default:
            return false;
    }
}

// Names a pass for log and error messages. A pass without a name is shown by its index, as in
// "'Hidden/Blit' pass 0".
std::string PassLabel(const Material& m, int pass) {
    const std::string& passName = m.shader().pass(pass).name();
    return "'" + m.shader().name() + "' pass " + (passName.empty() ? std::to_string(pass) : passName);
}

// What a mesh draw adds to a pass: the triangles, and whether the object's matrix mirrors them. An
// instanced program takes `instanceCount` instances of the instance buffer from `firstInstance` on, or,
// with no instances, `objectToWorld` (and the draw's colour) as the values of its one instance.
struct MeshGeometry {
    // Both pointers are borrowed and need to stay valid only until DrawPass returns.
    const detail::GpuMesh* mesh = nullptr;
    bool mirrored = false;
    const glm::mat4* objectToWorld = nullptr;
    // An absolute position in the instance buffer, counted in instances; the offset of the last
    // upload is already added.
    int firstInstance = 0;
    int instanceCount = 0;
    // Counted in indices, not bytes or triangles.
    int firstIndex = 0;
    int indexCount = -1;  // -1: all of the mesh's
};

// A matrix attribute takes one location per column, so column 2 of a matrix sits two above the
// attribute's own location.
constexpr GLuint InstanceLocation(detail::InstanceAttribute attribute, int column = 0) {
    return static_cast<GLuint>(attribute) + static_cast<GLuint>(column);
}

// Points the per-instance attributes of the bound vertex array at the instance buffer from `first` on.
void BindInstanceArrays(int first) {
    using detail::InstanceAttribute;
    using detail::InstanceData;
    // glVertexAttribPointer records the buffer bound at the time of the call, so this bind has to
    // come first.
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceBuffer);
    // The start is built into the attribute pointers because glDrawElementsInstanced counts its
    // instances from 0. With first = 3, instance 0 of the draw reads the record 3 *
    // sizeof(InstanceData) bytes into the buffer.
    const size_t base = static_cast<size_t>(first) * sizeof(InstanceData);
    auto array = [&](GLuint location, GLint size, size_t offset) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<const void*>(base + offset));
        // A divisor of 1 moves to the next record once per instance instead of once per vertex.
        glVertexAttribDivisor(location, 1);
    };
    for (int c = 0; c < 4; ++c) {
        array(InstanceLocation(InstanceAttribute::ObjectToWorld, c), 4,
              offsetof(InstanceData, objectToWorld) + sizeof(glm::vec4) * static_cast<size_t>(c));
    }
    for (int c = 0; c < 3; ++c) {
        array(InstanceLocation(InstanceAttribute::NormalMatrix, c), 3,
              offsetof(InstanceData, normalMatrix) + sizeof(glm::vec3) * static_cast<size_t>(c));
    }
    array(InstanceLocation(InstanceAttribute::Color), 4, offsetof(InstanceData, color));
}

// Back to constant values, so plain draws of the same mesh read the values they set.
void UnbindInstanceArrays() {
    // Runs through every location from the first matrix column to the colour, so the enum has to
    // keep the normal matrix between those two. The mesh's vertex array must still be bound, since
    // the enabled flags are stored in it.
    for (GLuint location = InstanceLocation(detail::InstanceAttribute::ObjectToWorld);
         location <= InstanceLocation(detail::InstanceAttribute::Color); ++location) {
        glDisableVertexAttribArray(location);
    }
}

// The one instance of a plain draw, as constant attribute values.
void SetInstanceConstants(const glm::mat4& objectToWorld, const glm::vec4& color) {
    using detail::InstanceAttribute;
    // Worked out here the same way as for uploaded instances, so a shader sees the same normals
    // whether an object is drawn alone or in a batch.
    const glm::mat3 normal = detail::InstanceData::NormalMatrixOf(objectToWorld);
    for (int c = 0; c < 4; ++c) {
        glVertexAttrib4fv(InstanceLocation(InstanceAttribute::ObjectToWorld, c), &objectToWorld[c][0]);
    }
    for (int c = 0; c < 3; ++c) {
        glVertexAttrib3fv(InstanceLocation(InstanceAttribute::NormalMatrix, c), &normal[c][0]);
    }
    glVertexAttrib4fv(InstanceLocation(InstanceAttribute::Color), &color[0]);
}

// Draws one pass on the active target: a mesh when `geometry` is given, else the Blit geometry over the
// whole target or `region`.
void DrawPass(const Material& material, int passIndex, const MaterialPropertyBlock* engineProperties,
              const MaterialPropertyBlock* drawProperties, const detail::PixelRegion* region,
              const MeshGeometry* geometry) {
    // The pass index is used as it comes; BlitImpl and Graphics::DrawMesh check it before they get
    // here.
    const ShaderPass& pass = material.shader().pass(passIndex);
    const GpuProgram& program = pass.program();
    // Also checks the context, before any GL call is made or a cached name is used.
    TargetInfo target = Resolve(g.target);

    // Textures first: making one may bind other framebuffers, so the target is bound after.
    GLuint units[MaxUnits] = {};
    for (const GpuProgram::Uniform& u : program.uniforms()) {
        // A negative unit marks a uniform that is not a sampler; those are sent further down, once
        // the program is in use.
        if (u.unit < 0) {
            continue;
        }
        const ShaderPropertyValue* v = Lookup(u.propertyId, engineProperties, drawProperties, material);
        Texture* const* tp = v != nullptr ? std::get_if<Texture*>(v) : nullptr;
        Texture* texture = tp != nullptr ? *tp : nullptr;
        if (v != nullptr && tp == nullptr && !u.warned) {
            // The flag sits on the program's uniform, so a mismatch is logged once for the program
            // and not again on each draw or for each material.
            u.warned = true;
            Log::Warning("Graphics: " + PassLabel(material, passIndex) + ": property " +
                         Shader::PropertyName(u.propertyId) +
                         " is a texture in the shader but not in the material");
        }
        // GL leaves the result undefined when a draw samples the texture it renders into. The
        // default framebuffer is a null target and never matches here.
        if (texture != nullptr && texture == static_cast<Texture*>(g.target)) {
            Log::Error("Graphics: " + PassLabel(material, passIndex) + " samples '" + texture->name() +
                       "' as " + Shader::PropertyName(u.propertyId) +
                       " while rendering into it; draw skipped");
            // Leaves before the target is bound, so a skipped draw adds nothing to passes or
            // drawCalls. BlitImpl relies on that to tell whether anything was drawn.
            ++g.stats.skippedDraws;
            return;
        }
        if (u.unit < MaxUnits) {
            // A sampler without a texture gets the white one, so a shader that multiplies by it
            // keeps its other colours unchanged.
            units[u.unit] =
                texture != nullptr ? texture->NativeHandle() : Texture2D::whiteTexture().NativeHandle();
        }
    }

    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
    if (region != nullptr) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(region->x, region->y, region->width, region->height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    ApplyState(pass.state());
    // Meshes list front faces clockwise (see Mesh.h); the Blit triangle and quad are counter-clockwise.
    glFrontFace(geometry != nullptr && !geometry->mirrored ? GL_CW : GL_CCW);
    glUseProgram(program.id());
    for (int unit = 0; unit < MaxUnits; ++unit) {
        // Zero marks a unit this pass does not sample; its old binding is left alone.
        if (units[unit] != 0) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            glBindTexture(GL_TEXTURE_2D, units[unit]);
        }
    }
    glActiveTexture(GL_TEXTURE0);
    for (const GpuProgram::Uniform& u : program.uniforms()) {
        if (u.unit >= 0) {
            continue;
        }
        const ShaderPropertyValue* v = Lookup(u.propertyId, engineProperties, drawProperties, material);
        // Unset uniforms go back to zero, so no value lingers from an earlier material of the same shader.
        if (!SetUniform(u, v) && !u.warned) {
            // Shares its flag with the texture warning above, and each uniform takes only one of
            // the two paths, so it is reported at most once.
            u.warned = true;
            Log::Warning("Graphics: " + PassLabel(material, passIndex) + ": property " +
                         Shader::PropertyName(u.propertyId) +
                         " has a value of another type than the shader's");
            SetUniform(u, nullptr);
        }
    }

    if (geometry != nullptr) {
        glBindVertexArray(geometry->mesh->vertexArray());
        // -1 selects the whole mesh, while a range draw gives its own count.
        const GLsizei indices =
            geometry->indexCount < 0 ? geometry->mesh->indexCount() : geometry->indexCount;
        // With an index buffer bound, GL reads this pointer as a byte offset. Indices are 32-bit,
        // so a firstIndex of 36 gives 144.
        const void* firstIndex =
            reinterpret_cast<const void*>(static_cast<size_t>(geometry->firstIndex) * sizeof(uint32_t));
        if (geometry->instanceCount > 0) {
            BindInstanceArrays(geometry->firstInstance);
            glDrawElementsInstanced(GL_TRIANGLES, indices, GL_UNSIGNED_INT, firstIndex,
                                    geometry->instanceCount);
            // The arrays are switched off while the mesh's vertex array is still bound. Left on,
            // they would make a later plain draw of this mesh read the instance buffer instead of
            // its constants.
            UnbindInstanceArrays();
            g.stats.instances += geometry->instanceCount;
        } else {
            // A program that takes instances reads its matrix and colour from attributes even for
            // a single object, so they are supplied as constants. Other programs get the matrix
            // through the pd_* uniforms alone.
            if (program.instanced()) {
                const std::optional<glm::vec4> color =
                    AsVector(Lookup(Material::ColorId(), engineProperties, drawProperties, material));
                SetInstanceConstants(
                    geometry->objectToWorld != nullptr ? *geometry->objectToWorld : glm::mat4(1.0f),
                    color.value_or(glm::vec4(0.0f)));
            }
            glDrawElements(GL_TRIANGLES, indices, GL_UNSIGNED_INT, firstIndex);
            ++g.stats.instances;
        }
        // Unbound so that later buffer or attribute calls cannot change the mesh's own vertex
        // array.
        glBindVertexArray(0);
        ++g.stats.passes;
        ++g.stats.drawCalls;
        return;
    }
    // An array object with no attributes: core-profile GL refuses to draw without one bound, even
    // when the vertex shader builds its positions without any vertex input.
    if (g.vertexArray == 0) {
        glGenVertexArrays(1, &g.vertexArray);
    }
    glBindVertexArray(g.vertexArray);
    if (region == nullptr) {
        if (program.blitRectLocation() >= 0) {
            // The rectangle is given as min and max corners in fractions of the target. A single
            // triangle with legs of length 2 from the corner (0, 0) covers the whole 0..1 square,
            // with its long side touching (1, 1).
            glUniform4f(program.blitRectLocation(), 0.0f, 0.0f, 2.0f, 2.0f);
        }
        glDrawArrays(GL_TRIANGLES, 0, 3);
    } else {
        if (program.blitRectLocation() >= 0) {
            auto w = static_cast<float>(target.width);
            auto h = static_cast<float>(target.height);
            // Pixels become fractions of the target. A region at (64, 0) of 128 x 72 pixels on a
            // 256 x 144 target gives (0.25, 0, 0.75, 0.5).
            glUniform4f(program.blitRectLocation(), static_cast<float>(region->x) / w,
                        static_cast<float>(region->y) / h, static_cast<float>(region->x + region->width) / w,
                        static_cast<float>(region->y + region->height) / h);
        }
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    ++g.stats.passes;
    ++g.stats.drawCalls;
}

// A mesh draw's pd_* values.
MaterialPropertyBlock& EngineProperties(const glm::mat4& objectToWorld, const CameraData& camera) {
    // The name lookups run once, on the first call, and the ids are reused by later draws.
    static const int objectToWorldId = Shader::PropertyToID("pd_ObjectToWorld");
    static const int worldToObjectId = Shader::PropertyToID("pd_WorldToObject");
    static const int viewId = Shader::PropertyToID("pd_MatrixV");
    static const int projectionId = Shader::PropertyToID("pd_MatrixP");
    static const int viewProjectionId = Shader::PropertyToID("pd_MatrixVP");
    static const int cameraPositionId = Shader::PropertyToID("pd_WorldSpaceCameraPos");
    static const int timeId = Shader::PropertyToID("pd_Time");
    // One shared block is refilled by each call, so the returned reference holds this draw's
    // values only until the next call. Callers hand it to DrawPass straight away.
    MaterialPropertyBlock& e = g.engineProperties;
    e.Clear();
    e.SetMatrix(objectToWorldId, objectToWorld);
    // The object's matrix has to be invertible; a zero scale along an axis has no inverse.
    e.SetMatrix(worldToObjectId, glm::inverse(objectToWorld));
    e.SetMatrix(viewId, camera.view);
    e.SetMatrix(projectionId, camera.projection);
    e.SetMatrix(viewProjectionId, camera.viewProjection());
    e.SetVector(cameraPositionId, glm::vec4(camera.position, 1.0f));
    e.SetFloat(timeId, static_cast<float>(Time::time()));
    return e;
}

// A pass of -1 runs all passes in order, and a null material means the built-in blit. The target
// becomes the active one and stays so afterwards, even when the call returns early for a bad pass
// or an empty region.
void BlitImpl(Texture* source, RenderTexture* target, Material* material, int pass, const Rect* pixelRect) {
    Graphics::SetRenderTarget(target);
    Material& m = material != nullptr ? *material : BlitMaterial();
    if (pass < -1 || pass >= m.passCount()) {
        Log::Error("Graphics::Blit: shader '" + m.shader().name() + "' has no pass " + std::to_string(pass));
        return;
    }
    detail::PixelRegion region;
    if (pixelRect != nullptr) {
        glm::ivec2 size = Graphics::activeRenderTargetSize();
        // The clip needs the size of the new target, so it relies on SetRenderTarget having run
        // above.
        region = detail::ClipToTarget(*pixelRect, size.x, size.y);
        if (region.empty()) {
            return;
        }
    }
    // Emptied each time so that a blit without a source does not pick up the previous one.
    // _MainTex then comes from the material or the globals, or falls back to white.
    g.blitProperties.Clear();
    if (source != nullptr) {
        g.blitProperties.SetTexture(MainTexId(), source);
        g.blitProperties.SetVector(MainTexTexelSizeId(), source->texelSize());
    }
    int first = pass < 0 ? 0 : pass;
    int last = pass < 0 ? m.passCount() - 1 : pass;
    // A blit counts once however many passes it has, and not at all if every pass was skipped. Two
    // drawn passes add 2 to drawCalls and 1 to blits.
    int drawsBefore = g.stats.drawCalls;
    for (int p = first; p <= last; ++p) {
        DrawPass(m, p, nullptr, &g.blitProperties, pixelRect != nullptr ? &region : nullptr, nullptr);
    }
    if (g.stats.drawCalls != drawsBefore) {
        ++g.stats.blits;
    }
}

// A null pointer leaves that buffer untouched.
void ClearImpl(const Color* color, const float* depth) {
    TargetInfo target = Resolve(g.target);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    // Clears obey the scissor rectangle and the write masks, and an earlier pass may have left
    // them restricted. They are opened here and not restored, since DrawPass sets its own each
    // time.
    glDisable(GL_SCISSOR_TEST);
    if (color != nullptr) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        const Color& c = *color;
        // GL wants the clear call to match the kind of format. For integer formats the components
        // are taken as plain numbers, not scaled from 0..1, so 3.7 clears to 3.
        switch (KindOf(target.format)) {
            case FormatKind::UInt: {
                GLuint v[4] = {static_cast<GLuint>(c.r), static_cast<GLuint>(c.g), static_cast<GLuint>(c.b),
                               static_cast<GLuint>(c.a)};
                glClearBufferuiv(GL_COLOR, 0, v);
                break;
            }
            case FormatKind::SInt: {
                GLint v[4] = {static_cast<GLint>(c.r), static_cast<GLint>(c.g), static_cast<GLint>(c.b),
                              static_cast<GLint>(c.a)};
                glClearBufferiv(GL_COLOR, 0, v);
                break;
            }
            default: {
                GLfloat v[4] = {c.r, c.g, c.b, c.a};
                glClearBufferfv(GL_COLOR, 0, v);
                break;
            }
        }
    }
    if (depth != nullptr && target.hasDepth) {
        glDepthMask(GL_TRUE);
        glClearBufferfv(GL_DEPTH, 0, depth);
    }
    ++g.stats.clears;
}

}  // namespace

namespace detail {

// The inverse transpose keeps normals perpendicular to surfaces under uneven scale. A scale of (2,
// 1, 1) gives a diagonal of (0.5, 1, 1). Lengths are not preserved.
glm::mat3 InstanceData::NormalMatrixOf(const glm::mat4& objectToWorld) {
    // As a shader gets it from pd_WorldToObject: transpose(mat3(inverse(objectToWorld))).
    return glm::transpose(glm::mat3(glm::inverse(objectToWorld)));
}

// Finds the colour in the order a plain draw uses: the draw's block, the material, then the
// globals, with all zeros when none has it.
glm::vec4 DrawColor(const MaterialPropertyBlock* properties, const Material& material) {
    return AsVector(Lookup(Material::ColorId(), nullptr, properties, material)).value_or(glm::vec4(0.0f));
}

// Appends the instances to the ring and remembers where they start. The next upload moves that
// start, so the draws that use this data have to be issued before it.
void UploadInstances(std::span<const InstanceData> instances) {
    Context();
    if (g.instanceBuffer == 0) {
        glGenBuffers(1, &g.instanceBuffer);
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceBuffer);
    const auto count = static_cast<int>(instances.size());
    // An upload is never split across the end. Growth is considered only on a wrap: the first
    // upload of 100 makes room for 800, the ninth starts again at 0 in the same storage, and one
    // of 150 that no longer fits grows it to max(1200, 1600) = 1600.
    if (g.instanceNext + count > g.instanceCapacity) {
        g.instanceNext = 0;
        if (RingUploads * count > g.instanceCapacity) {
            g.instanceCapacity = std::max(RingUploads * count, 2 * g.instanceCapacity);
            // Replaces the storage and leaves it unfilled. GL keeps the old storage alive for
            // draws already issued from it.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.instanceCapacity * sizeof(InstanceData)),
                         nullptr, GL_DYNAMIC_DRAW);
        }
    }
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(g.instanceNext * sizeof(InstanceData)),
                    static_cast<GLsizeiptr>(instances.size_bytes()), instances.data());
    g.instanceBase = g.instanceNext;
    g.instanceNext += count;
}

// Draws part of the last upload: `first` counts from its start. Winding is fixed per draw call, so
// every instance of one call has to share the same `mirrored` value.
void DrawGpuMeshInstanced(const GpuMesh& mesh, bool mirrored, int first, int count, const Material& material,
                          int pass, const CameraData& camera) {
    if (mesh.indexCount() == 0 || count <= 0) {
        return;
    }
    if (!material.shader().pass(pass).program().instanced()) {
        throw GraphicsError("Graphics: " + PassLabel(material, pass) + " does not take instances");
    }
    // The uniform matrix is the identity because each instance brings its own through the
    // attributes.
    MaterialPropertyBlock& e = EngineProperties(glm::mat4(1.0f), camera);
    // With the last upload at 200 and first = 16, the draw starts at record 216 of the buffer.
    MeshGeometry geometry{&mesh, mirrored, nullptr, g.instanceBase + first, count};
    DrawPass(material, pass, &e, nullptr, nullptr, &geometry);
}

void DrawGpuMesh(const GpuMesh& mesh, const glm::mat4& objectToWorld, const Material& material, int pass,
                 const MaterialPropertyBlock* properties, const CameraData& camera) {
    if (mesh.indexCount() == 0) {
        return;
    }
    MaterialPropertyBlock& e = EngineProperties(objectToWorld, camera);
    // A negative determinant means the matrix mirrors the object, which reverses its triangles'
    // winding. A scale of (-1, 1, 1) gives -1, and DrawPass then swaps the front face so culling
    // still removes the back sides.
    MeshGeometry geometry{&mesh, glm::determinant(glm::mat3(objectToWorld)) < 0.0f, &objectToWorld};
    DrawPass(material, pass, &e, properties, nullptr, &geometry);
}

// Like DrawGpuMesh, but for a run of indices. The range is not checked against the mesh, so the
// caller has to keep it inside the index buffer.
void DrawGpuMeshRange(const GpuMesh& mesh, int firstIndex, int indexCount, const glm::mat4& objectToWorld,
                      const Material& material, int pass, const MaterialPropertyBlock* properties,
                      const CameraData& camera) {
    // This test also keeps a negative count from reaching DrawPass, where it would mean the whole
    // mesh.
    if (indexCount <= 0) {
        return;
    }
    MaterialPropertyBlock& e = EngineProperties(objectToWorld, camera);
    MeshGeometry geometry{&mesh, glm::determinant(glm::mat3(objectToWorld)) < 0.0f, &objectToWorld};
    geometry.firstIndex = firstIndex;
    geometry.indexCount = indexCount;
    DrawPass(material, pass, &e, properties, nullptr, &geometry);
}

// Frees the shared objects and can run without a current context, as it avoids Context(), which
// would throw. The counters are kept, and whatever is needed again is created on next use.
void ReleaseGraphicsState() {
    // The names are deleted only while the context that made them is current; in another one they
    // could refer to someone else's objects.
    if (g.generation == CurrentContextGeneration()) {
        if (g.vertexArray != 0) {
            glDeleteVertexArrays(1, &g.vertexArray);
        }
        if (g.instanceBuffer != 0) {
            glDeleteBuffers(1, &g.instanceBuffer);
        }
    }
    g.vertexArray = 0;
    g.instanceBuffer = 0;
    g.instanceCapacity = 0;
    g.blitMaterial.reset();
    g.blitProperties.Clear();
    g.engineProperties.Clear();
    g.target = nullptr;
    ReleaseGpuMeshes();
}

void ReleaseRenderResources() {
    // Materials refer to shaders and textures, so they go first.
    ReleaseGraphicsState();
    ReleaseTemporaryRenderTextures();
    ReleaseBuiltinTextures();
    ReleaseShaderLibrary();
    ForgetFormatSupport();
}

}  // namespace detail

// The braces fill the members by position: view, projection, then position.
CameraData CameraData::From(const Camera& camera) {
    return {camera.worldToCameraMatrix(), camera.projectionMatrix(), camera.transform().position()};
}

// A camera for drawing in pixels, with the origin at the bottom left and y up. For 800 x 600, the
// point (400, 300) lands in the centre of the screen and (0, 0) in the bottom-left corner.
CameraData CameraData::ScreenPixels(int width, int height) {
    return {glm::mat4(1.0f),
            glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1.0f, 1.0f),
            glm::vec3(0.0f)};
}

// Only records the choice and makes no GL call; the framebuffer is bound by the next draw or
// clear.
void Graphics::SetRenderTarget(RenderTexture* target) {
    g.target = target;
}
RenderTexture* Graphics::activeRenderTarget() {
    return g.target;
}

// Needs a current context only for a null target, whose size comes from the default framebuffer.
glm::ivec2 Graphics::TargetSize(RenderTexture* target) {
    if (target != nullptr) {
        return {target->width(), target->height()};
    }
    return Context().DefaultFramebufferSize();
}

// On a target without depth only the colour is cleared.
void Graphics::Clear(const Color& color, float depth) {
    ClearImpl(&color, &depth);
}
void Graphics::ClearColor(const Color& color) {
    ClearImpl(&color, nullptr);
}
void Graphics::ClearDepth(float depth) {
    ClearImpl(nullptr, &depth);
}

void Graphics::Blit(Texture* source, RenderTexture* target, Material* material, int pass) {
    BlitImpl(source, target, material, pass, nullptr);
}

void Graphics::Blit(Texture* source, RenderTexture* target, Material* material, int pass,
                    const Rect& pixelRect) {
    BlitImpl(source, target, material, pass, &pixelRect);
}

void Graphics::DrawMesh(const Mesh& mesh, const glm::mat4& objectToWorld, Material& material, int pass,
                        const CameraData& camera, const MaterialPropertyBlock* properties) {
    // Throws early when no context is current, before the mesh's GPU copy is fetched.
    Context();
    if (pass < -1 || pass >= material.passCount()) {
        Log::Error("Graphics::DrawMesh: shader '" + material.shader().name() + "' has no pass " +
                   std::to_string(pass));
        return;
    }
    const detail::GpuMesh& gpu = detail::GpuMesh::For(mesh);
    // A pass of -1 draws every pass in order, and any other valid number draws just that one.
    int first = pass < 0 ? 0 : pass;
    int last = pass < 0 ? material.passCount() - 1 : pass;
    for (int p = first; p <= last; ++p) {
        detail::DrawGpuMesh(gpu, objectToWorld, material, p, properties, camera);
    }
}

// Null reads the default framebuffer, not the active target. The rectangle is clipped to the
// framebuffer first, so the result can hold fewer pixels than were asked for.
std::vector<Color> Graphics::ReadPixels(RenderTexture* target, const Rect& rect) {
    if (target != nullptr) {
        return target->ReadPixels(rect);
    }
    TargetInfo info = Resolve(nullptr);
    std::vector<Color> out;
    detail::ReadFramebuffer(info.framebuffer, info.format,
                            detail::ClipToTarget(rect, info.width, info.height), out);
    return out;
}

std::vector<Color32> Graphics::ReadPixels32(RenderTexture* target, const Rect& rect) {
    if (target != nullptr) {
        return target->ReadPixels32(rect);
    }
    TargetInfo info = Resolve(nullptr);
    std::vector<Color32> out;
    detail::ReadFramebuffer32(info.framebuffer, info.format,
                              detail::ClipToTarget(rect, info.width, info.height), out);
    return out;
}

// Blocks until GL has completed all commands issued so far, which stalls the CPU.
void Graphics::Finish() {
    Context();
    glFinish();
}

// Refers to the live counters, which go on changing; copy the struct to keep a snapshot.
const RenderStats& Graphics::stats() {
    return g.stats;
}
void Graphics::ResetStats() {
    g.stats = {};
}

}  // namespace Engine
