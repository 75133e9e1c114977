#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/math/Color.h"
#include "engine/render/ShaderPass.h"

namespace Engine {

class MaterialPropertyBlock;
class Texture;

// A shader asset: one or more passes of GLSL ES 3.00 with their render state, read from
// `<search path>/<Name>.shader` (the format is described in ShaderSource.h). Every stage gets a prelude
// first: `#version 300 es`, highp precision, PD_VERTEX or PD_FRAGMENT, and in the vertex stage
// `vec4 pd_BlitVertex(out vec2 uv)`, which places the full-screen triangle (or a rectangle's quad) of a
// Blit. `#line` directives keep the driver's line numbers those of the .shader file.
//
// Properties are uniforms by name; a name resolves once to an id (PropertyToID). Global properties are
// seen by every draw whose material does not set the property itself.
class Shader {
public:
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // Where Find looks, normally `<assets>/shaders`.
    static void SetSearchPath(std::filesystem::path directory);
    static const std::filesystem::path& searchPath();

    // The shader of that name, loaded and compiled on first use and kept for the context's lifetime.
    // Throws ShaderError naming the path when the file is missing, or naming file and pass when it does not
    // compile. Needs a current graphics context.
    static Shader& Find(std::string_view name);
    // Lets the GL driver free what its shader compiler keeps between compiles (Mesa: the built-in
    // functions' library, a few MiB) until the next shader is compiled. For a quiet moment, once the
    // shaders in use are in; a later Find compiles as before, only slower once. Needs a current context
    // (without one it does nothing).
    static void ReleaseCompiler();
    // Loads a shader file outside the library (tools, tests). The name defaults to the file's stem.
    static std::unique_ptr<Shader> LoadFile(const std::filesystem::path& file, std::string name = {});

    static int PropertyToID(std::string_view name);
    static const std::string& PropertyName(int id);  // "" for an unknown id

    static void SetGlobalTexture(int id, Texture* texture);
    static void SetGlobalFloat(int id, float value);
    static void SetGlobalInt(int id, int value);
    static void SetGlobalVector(int id, const glm::vec4& value);
    static void SetGlobalColor(int id, const Color& value);
    static void SetGlobalMatrix(int id, const glm::mat4& value);
    static void SetGlobalTexture(std::string_view name, Texture* texture) {
        SetGlobalTexture(PropertyToID(name), texture);
    }
    static void SetGlobalFloat(std::string_view name, float value) {
        SetGlobalFloat(PropertyToID(name), value);
    }
    static void SetGlobalVector(std::string_view name, const glm::vec4& value) {
        SetGlobalVector(PropertyToID(name), value);
    }
    static void SetGlobalColor(std::string_view name, const Color& value) {
        SetGlobalColor(PropertyToID(name), value);
    }
    static void SetGlobalMatrix(std::string_view name, const glm::mat4& value) {
        SetGlobalMatrix(PropertyToID(name), value);
    }
    // Drops every global property (tests; a new scene).
    static void ClearGlobalProperties();
    static const MaterialPropertyBlock& globalProperties();

    const std::string& name() const { return _name; }
    const std::filesystem::path& file() const { return _file; }
    int passCount() const { return static_cast<int>(_passes.size()); }
    const ShaderPass& pass(int index) const { return _passes.at(static_cast<size_t>(index)); }
    // Index of the pass with that name, or -1.
    int FindPass(std::string_view passName) const;
    // Whether some pass uses the property (declared and active after the driver's optimisation).
    bool HasProperty(int id) const;

private:
    Shader(std::string name, std::filesystem::path file, std::vector<ShaderPass> passes);
    static std::unique_ptr<Shader> Compile(std::string_view text, std::string name,
                                           const std::filesystem::path& file);

    std::string _name;
    std::filesystem::path _file;
    std::vector<ShaderPass> _passes;
};

}  // namespace Engine
